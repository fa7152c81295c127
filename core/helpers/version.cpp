/*
 * Gives the program's version as four dot-separated numbers, checking and padding a version text
 * to that shape.
 */
#include "core/helpers/helpers.h"

#include <QFileInfo>

#ifndef INVDESK_VERSION
#define INVDESK_VERSION ""
#endif

QString VersionTextFourParts(const QString& version)
{
    const QStringList parts = version.trimmed().split(QLatin1Char('.'));
    // Blank text or more than four parts fails at once.
    if (version.trimmed().isEmpty() || parts.size() > 4)
        return QStringLiteral("-1");
    QStringList out;
    for (const QString& p : parts) {
        bool ok = false;
        const uint v = p.toUInt(&ok);
        // Comparing the length with DigitsOnly rejects any part that holds a non-digit character.
        if (!ok || p.isEmpty() || v > 0xFFFF || p.size() != DigitsOnly(p).size())
            return QStringLiteral("-1");
        out.append(QString::number(v));
    }
    while (out.size() < 4)
        out.append(QStringLiteral("0"));
    return out.join(QLatin1Char('.'));
}

QString FileVersionText()
{
    return VersionTextFourParts(QString::fromLatin1(INVDESK_VERSION));
}

QString FileVersionText(const QString& fileName)
{
    // Backslashes become slashes first, so a Windows path yields its bare file name on every
    // platform.
    QString base = QFileInfo(QString(fileName).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
    if (base.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        base.chop(4);
    if (base.compare(QLatin1String("invdesk"), Qt::CaseInsensitive) != 0)
        return QString();
    return FileVersionText();
}
