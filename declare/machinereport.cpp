/*
 * Assembles and paints the machine data report. build walks the chosen Contents in a fixed order:
 * machine time, PC time, working state, factory record, taxpayer record, then the tax item table.
 * For each one it runs the device command through the caller's Run and adds the section, followed
 * by a blank line, only when the command returns 0. RecordText turns the record bytes into text.
 * draw then prints the title and the lines on whatever device the painter targets.
 */
#include "declare/machinereport.h"

#include "core/helpers/helpers.h"
#include "declare/recordtext.h"
#include "device/commands.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

namespace MachineReport {

QString statusLine(int status)
{
    // Device states 1 to 4 each have their own line. Any other value, including 0, gives the
    // unknown-state line.
    switch (status) {
    case 1: return QStringLiteral("税控器处于未初始化状态");
    case 2: return QStringLiteral("税控器处于发票用完状态!");
    case 3: return QStringLiteral("税控器处于锁机状态!");
    case 4: return QStringLiteral("税控器处于正常工作状态!");
    default: return QStringLiteral("机器状态未知!");
    }
}

QStringList build(const Contents& c, const Run& run, const QDateTime& pcTime)
{
    const QString stamp = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    // The leading empty string is the blank first line that hasContent looks past.
    QStringList lines{QString()};
    if (c.machineTime) {
        CMachineDateUpData cmd;
        // When the read fails, the whole section is dropped, including its blank separator line.
        if (run(cmd) == 0)
            lines << QStringLiteral("当前机器时间：") +
                         BcdToDateTime(QByteArrayView(cmd.DateTime.data(), 7)).toString(stamp)
                  << QString();
    }
    // The PC time needs no device call, so this section appears whenever it is chosen.
    if (c.pcTime)
        lines << QStringLiteral("当前PC时间：") + pcTime.toString(stamp) << QString();
    if (c.status) {
        CMachineStatusUpData cmd;
        if (run(cmd) == 0)
            lines << statusLine(cmd.Status) << QString();
    }
    if (c.factory) {
        CTaxEquipmentInfoUpData cmd;
        if (run(cmd) == 0) {
            // RecordText::factory pads a short record, so a truncated FactoryInfo still gives all
            // four lines.
            const RecordText::Factory f = RecordText::factory(cmd.FactoryInfo.bytes());
            lines << QStringLiteral("机器编号：") + f.machineNo << QStringLiteral("出厂日期：") + f.productionDate
                  << QStringLiteral("硬件版本号：") + f.hardwareVersion
                  << QStringLiteral("软件版本号：") + f.softwareVersion << QString();
        }
    }
    if (c.user) {
        CUserInfoUpData cmd;
        if (run(cmd) == 0) {
            // Thirteen lines follow. The declaration method is chosen as text from the userCard
            // flag.
            const RecordText::User u = RecordText::user(cmd.UserInfo.bytes());
            lines << QStringLiteral("税控卡编号：") + u.cardNo
                  // The card password is a secret: the report shows asterisks only.
                  << QStringLiteral("税控卡口令：") + RecordText::masked(u.cardPassword)
                  << QStringLiteral("应用启用日期：") + u.startDate << QStringLiteral("应用有效日期：") + u.expiryDate
                  << QStringLiteral("纳税人名称：") + u.name << QStringLiteral("纳税人编码：") + u.code
                  << QStringLiteral("纳税人识别号：") + u.id << QStringLiteral("主管分局代码：") + u.taxOffice
                  << QStringLiteral("开票截止日期：") + u.deadline
                  << (u.userCard ? QStringLiteral("申报方式：用户卡") : QStringLiteral("申报方式：其他"))
                  << QStringLiteral("发票开具限额：") + u.singleLimit
                  << QStringLiteral("开票累计金额限额：") + u.monthLimit
                  << QStringLiteral("退票累计金额限额：") + u.refundLimit << QString();
        }
    }
    if (c.taxItems) {
        CTaxInfoUpData cmd;
        if (run(cmd) == 0) {
            // The table area has two bytes before the first 48-byte item, hence mid(2). taxItems
            // also caps the count at the whole items present and skips slots with index 0.
            const QByteArray area = cmd.TaxInfo.bytes();
            lines << QStringLiteral("索引号    税种代码    税率    项目中文名    项目英文名");
            // The gaps of 7, 4, 6 and 4 spaces are fixed rather than computed from value widths,
            // so the columns line up only while values keep the same lengths.
            for (const RecordText::TaxItem& t : RecordText::taxItems(cmd.count(), area.mid(2)))
                lines << t.indexText + QString(7, QLatin1Char(' ')) + t.code + QString(4, QLatin1Char(' ')) + t.rate +
                             QString(6, QLatin1Char(' ')) + t.nameCn + QString(4, QLatin1Char(' ')) + t.nameEn;
        }
    }
    return lines;
}

void draw(QPainter& painter, const QPoint& origin, const QStringList& lines, const QFont& base)
{
    // Both fonts are copies of base, so they keep its family and change only size and weight.
    QFont title = base;
    title.setPointSize(12);
    title.setBold(true);
    painter.setFont(title);
    // The metrics are taken for the painter's device, so the ascent and height are in the same
    // units as the draw positions.
    QFontMetrics tm(title, painter.device());
    // drawText takes the baseline, so adding the ascent puts the top of the title 10 units below
    // origin.
    painter.drawText(origin + QPoint(50, 10 + tm.ascent()), kTitle);

    QFont body = base;
    body.setPointSize(10);
    body.setBold(false);
    painter.setFont(body);
    QFontMetrics bm(body, painter.device());
    // Body lines start 30 units below origin, and each step is the line height plus 5: with a
    // height of 16, the tops fall at 30, 51 and 72.
    int y = origin.y() + 30;
    for (const QString& line : lines) {
        painter.drawText(QPoint(origin.x() + 50, y + bm.ascent()), line);
        y += bm.height() + 5;
    }
}

} // namespace MachineReport
