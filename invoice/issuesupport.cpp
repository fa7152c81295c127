#include "invoice/issuesupport.h"

#include "core/datamodule.h"
#include "core/db/database.h"
#include "core/dialogs/dialogservice.h"
#include "core/helpers/helpers.h"
#include "core/logging.h"
#include "device/commands.h"
#include "device/workers.h"

#include <QAbstractEventDispatcher>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QCoreApplication>
#include <QThread>

#include <mutex>
#include <thread>

namespace {

quint32 le32At(const QByteArray& b, int at)
{
    return quint32(uchar(b[at])) | (quint32(uchar(b[at + 1])) << 8) | (quint32(uchar(b[at + 2])) << 16)
        | (quint32(uchar(b[at + 3])) << 24);
}

DetailUploader& uploader()
{
    static DetailUploader u;
    return u;
}

} // namespace

void setDetailUploader(DetailUploader u) { uploader() = std::move(u); }

void SendInvoice(TDataModule1& dm, const DeviceRunner& run, QWidget* parent, const QByteArray& detail)
{
    if (!uploader().authenticate) {
        Log::error(QStringLiteral("real-time upload of invoice %1 not made: no network link").arg(dm.InvoiceNo));
        Dialogs::error(parent, kUploadUnavailableText);
        return;
    }
    if (!uploader().authenticate(dm, run)) {
        Dialogs::error(parent, QStringLiteral("网络身份认证失败!"));
        return;
    }
    QByteArray header = dm.IdentityBlock.left(24);
    header.append(QByteArray(24 - header.size(), '\0'));
    header.append(IntToBytesBE(1));

    CReportInvDetailToServerData report;
    report.DetailHeader = header;
    report.InvoiceDetail = detail;
    report.ServerSessionId = dm.ServerSessionId;
    report.SessionKey = dm.SessionKey;
    if (run(report) != 0)
        DialogService::instance().message(parent, Dialogs::kTitle, report.ErrorText, DialogIcon::None,
                                          {DialogButton::Ok});
    else
        Dialogs::info(parent, QStringLiteral("单独申报发票明细成功!"));

    // Disconnect.
    if (dm.SessionKey.size() < 16)
        return;
    CDisconnectFromServerData bye;
    bye.ServerSessionId = dm.ServerSessionId;
    bye.SessionKey = dm.SessionKey;
    if (run(bye) != 0)
        Dialogs::error(parent, bye.ErrorText);
}

namespace IssueSql {

void insertRow(const QString& table, const QVariantMap& values)
{
    QString realTable;
    for (const QString& t : Dialect::tables())
        if (t.compare(table, Qt::CaseInsensitive) == 0)
            realTable = t;
    if (realTable.isEmpty())
        throw DbError(QStringLiteral("表%1不存在").arg(table));
    const QStringList columns = Dialect::columns(realTable);
    QStringList names, holders;
    QVariantMap params;
    for (auto it = values.begin(); it != values.end(); ++it) {
        QString column;
        for (const QString& c : columns)
            if (c.compare(it.key(), Qt::CaseInsensitive) == 0)
                column = c;
        if (column.isEmpty()) {
            Log::error(QStringLiteral("%1 has no column %2; value not stored").arg(realTable, it.key()));
            continue;
        }
        const QString holder = QStringLiteral("p%1").arg(names.size());
        names << Dialect::quoteIdentifier(column);
        holders << QLatin1Char(':') + holder;
        params.insert(holder, it.value());
    }
    Db::exec(QStringLiteral("insert into %1 (%2) values (%3)")
                 .arg(Dialect::quoteIdentifier(realTable), names.join(QLatin1Char(',')), holders.join(QLatin1Char(','))),
             params);
}

} // namespace IssueSql

int runQuiet(CBaseData& command, QStringList* boxes)
{
    const CommandRow* row = findCommandRow(command.CommandName);
    if (!row || !row->isClass(command)) {
        command.ResultCode = -1;
        return -1;
    }
    std::mutex m;
    QStringList shown;
    BoxSink collect = [&](DialogIcon, const QString& text) {
        std::lock_guard<std::mutex> lock(m);
        shown << text;
    };
    CBaseData* current = &command;
    CurrentCommand = current;
    QAbstractEventDispatcher* dispatcher =
        QCoreApplication::instance() ? QAbstractEventDispatcher::instance(QThread::currentThread()) : nullptr;
    CommandDoneEvent.reset();
    std::thread worker([&] {
        runCommandWorker(*row, &current, collect);
        if (dispatcher)
            dispatcher->wakeUp();
    });
    if (dispatcher) {
        while (!CommandDoneEvent.tryWait())
            dispatcher->processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::ExcludeUserInputEvents);
    } else {
        CommandDoneEvent.wait();
    }
    worker.join();
    if (boxes)
        *boxes = shown;
    return command.ResultCode;
}

namespace IssueNumbering {

void logRoll(TDataModule1& dm, const QString& code, quint32 first, quint32 last)
{
    Db::exec(QStringLiteral("insert into fp_fpfs values(:nsrdjh,:fpdm,:qshm,:zzhm,:lgrq,:hmd,:czy)"),
             {{QStringLiteral("nsrdjh"), dm.TaxpayerId},
              {QStringLiteral("fpdm"), code},
              {QStringLiteral("qshm"), qint64(first)},
              {QStringLiteral("zzhm"), qint64(last)},
              {QStringLiteral("lgrq"), QDate::currentDate()},
              {QStringLiteral("hmd"), invoiceNoText(first) + QLatin1Char('-') + invoiceNoText(last)},
              {QStringLiteral("czy"), dm.OperatorName}});
}

int LoadDefaultInvoiceCode(TDataModule1& dm, const DeviceRunner& run, QWidget* parent, const QString& question)
{
    {
        CGetInvoiceCodeData code;
        if (run(code) == 0) {
            dm.InvoiceCode = BytesToHex(code.InvoiceCode.bytes(), 0, 20);
            return 0;
        }
    }
    if (!Dialogs::askYesNo(parent, question))
        return -1;
    CDispenseInvoiceData dispense;
    if (run(dispense) != 0)
        return -1;
    const QByteArray roll = dispense.Roll.bytes();
    logRoll(dm, BytesToHex(roll, 0, 20), le32At(roll, 12), le32At(roll, 16));
    CGetInvoiceCodeData again;
    if (run(again) != 0)
        return -1;
    dm.InvoiceCode = BytesToHex(again.InvoiceCode.bytes(), 0, 20);
    return 0;
}

int LoadDefaultFphm(TDataModule1& dm, const DeviceRunner& run)
{
    CCurrentInvoiceNumUpData cmd;
    if (run(cmd) != 0)
        return -1;
    dm.InvoiceNo = invoiceNoText(cmd.InvoiceNo);
    return 0;
}

int LoadDefaultJqsj(const DeviceRunner& run, QDateTime* out)
{
    CMachineDateUpData cmd;
    if (run(cmd) != 0)
        return -1;
    *out = BcdToDateTime(QByteArrayView(cmd.DateTime.data(), 7));
    return 0;
}

} // namespace IssueNumbering

void makeNumberField(QLineEdit* edit, int maxLength)
{
    edit->setMaxLength(maxLength);
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    QObject::connect(edit, &QLineEdit::editingFinished, edit, [edit] { formatNumberField(edit); });
}

void formatNumberField(QLineEdit* edit)
{
    const QString t = edit->text().trimmed();
    if (t.isEmpty())
        return;
    bool ok = false;
    const qint64 n = t.toLongLong(&ok);
    if (ok)
        edit->setText(invoiceNoText(n));
}
