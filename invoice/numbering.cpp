/*
 * Reads the current invoice code, the invoice number and the device date through a DeviceRunner.
 * The code and number are stored on the data module; the date is kept on the object. When no code
 * can be read, LoadDefaultInvoiceCode can dispense the next roll, log its range in fp_fpfs and
 * read the code again.
 */
#include "invoice/numbering.h"

#include "core/datamodule.h"
#include "core/db/database.h"
#include "core/dialogs/dialogservice.h"
#include "core/helpers/helpers.h"
#include "device/commands.h"
#include "device/records.h"
#include "device/tfrmpackage.h"
#include "invoice/invoicemodel.h"

#include <QDate>

namespace Invoice {

DeviceRunner windowRunner(QWidget* parent)
{
    return [parent](CBaseData& c) { return runCommand(&c, parent); };
}

InvoiceNumbering::InvoiceNumbering(TDataModule1& dm, DeviceRunner runner, QWidget* parent)
    : dm_(dm), run_(runner ? std::move(runner) : windowRunner(parent)), parent_(parent)
{
}

QString InvoiceNumbering::dispenseQuestion(Asker asker)
{
    return asker == Asker::InvoiceWindow ? QStringLiteral("是否自动从用户卡中，分发下一张发票并开具?")
                                         : QStringLiteral("是否自动从用户卡中，分发下一张发票并空白作废?");
}

bool InvoiceNumbering::readCode()
{
    CGetInvoiceCodeData cmd;
    if (run_(cmd) != 0)
        return false;
    // The code text is built from the first 10 bytes of the command's InvoiceCode.
    dm_.InvoiceCode = invoiceCodeFromBytes(QByteArrayView(reinterpret_cast<const char*>(cmd.InvoiceCode.data()), 10));
    return true;
}

int InvoiceNumbering::LoadDefaultInvoiceCode(Asker asker)
{
    if (readCode())
        return 0;
    // Declining leaves InvoiceCode as it was and returns -1.
    if (!Dialogs::askYesNo(parent_, dispenseQuestion(asker)))
        return -1;
    CDispenseInvoiceData dispense;
    if (run_(dispense) != 0)
        return -1;
    const QByteArray roll = dispense.Roll.bytes();
    // The roll holds the code in its first 10 bytes and the first and last numbers as
    // little-endian words at offsets 12 and 16.
    const QString code = invoiceCodeFromBytes(QByteArrayView(roll).first(10));
    const quint32 first = DeviceRecords::le32(roll, 12);
    const quint32 last = DeviceRecords::le32(roll, 16);
    logDistributedRoll(dm_.TaxpayerId, code, first, last, dm_.OperatorName);
    // Success depends on reading the code again after dispensing; a failed log insert throws
    // before this line.
    return readCode() ? 0 : -1;
}

int InvoiceNumbering::LoadDefaultFphm()
{
    CCurrentInvoiceNumUpData cmd;
    if (run_(cmd) != 0)
        return -1;
    dm_.InvoiceNo = invoiceNoText(cmd.InvoiceNo);
    return 0;
}

int InvoiceNumbering::LoadDefaultJqsj()
{
    CMachineDateUpData cmd;
    if (run_(cmd) != 0)
        return -1;
    deviceDateTime_ = BcdToDateTime(QByteArrayView(reinterpret_cast<const char*>(cmd.DateTime.data()), 7));
    return 0;
}

void logDistributedRoll(const QString& taxpayerId, const QString& code20, quint32 first, quint32 last,
                        const QString& operatorName)
{
    // hmd joins both ends through invoiceNoText with "-", and lgrq is today's local date.
    Db::exec(QStringLiteral("insert into fp_fpfs values(:nsrdjh,:fpdm,:qshm,:zzhm,:lgrq,:hmd,:czy)"),
             {{QStringLiteral("nsrdjh"), taxpayerId},
              {QStringLiteral("fpdm"), code20},
              {QStringLiteral("qshm"), qint64(first)},
              {QStringLiteral("zzhm"), qint64(last)},
              {QStringLiteral("lgrq"), QDate::currentDate()},
              {QStringLiteral("hmd"), invoiceNoText(first) + QStringLiteral("-") + invoiceNoText(last)},
              {QStringLiteral("czy"), operatorName}});
}

} // namespace Invoice
