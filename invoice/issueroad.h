#pragma once
// The issue road: the device issues (or refunds) the invoice, the database stores exactly what
// the device returned, the printer prints it. IssueRoad holds the steps as plain operations on
// the data module and a command runner; runIssueRoad() is the print button's handler body and
// talks to the invoice window through IssueWindow.
//
// The invoice window implements IssueWindow (its template fields as Invoice::FormFields in
// creation order, the checks, the locking, PrintInvoice, the next invoice) and its print button
// handler is one line:
//     void TfrmZCKP::tlbbPrintClick() { runIssueRoad(*this, *DataModule1, issueRunner(this)); }
#include "invoice/invoicerecord.h"
#include "invoice/numbering.h"

#include <QByteArray>
#include <QString>

#include <functional>

class CBaseData;
class QWidget;
class TDataModule1;

using DeviceRunner = Invoice::DeviceRunner;

// The runner of the invoicing windows: the modal runner window, or the runner a test, tool or
// benchmark installs (the synchronous one).
DeviceRunner issueRunner(QWidget* parent);
void setIssueRunnerOverride(DeviceRunner runner);

// The kind's tables from the settings key "bdy" and the template's row count.
struct IssueTables {
    QString header;
    QString line;
    QString extra;
    int rowCount = 0;
    // "fp_ty|fp_itemsnew" style list of sys_bmzd (xm "bdy", bm = kind code).
    static IssueTables forKind(const QString& kindCode, int rowCount);
};

// Real-time sending of an invoice's detail (device read and server exchange) for invoice
// `number`, its records taken on message `message`; every outcome is shown to the user. The
// wiring installs the network subsystem's sender.
using RealTimeSender = std::function<void(QWidget* parent, quint32 number, unsigned int message)>;
void setRealTimeSender(RealTimeSender sender);
// With RealTimeInvoicing "1": sends, or says plainly that the upload could not be made.
void sendRealTime(const TDataModule1& dm, QWidget* parent, quint32 number, unsigned int message);

// Texts of the road.
inline const QString kNoPrinterText = QStringLiteral("您的机器未连接打印机!");
inline const QString kSaveFailedText = QStringLiteral("发票保存失败!错误原因:\r\n");
inline const QString kNextInvoiceText = QStringLiteral("保存成功!是否继续开下一张?");
inline const QString kRefundDoneText = QStringLiteral("开具红字发票成功,请妥善保管!");
// An issue whose printout did not happen (printer set-up cancelled, no layout, printer failure).
inline const QString kNotPrintedNextText =
    QStringLiteral("发票已开具并保存,但没有打印(可在发票列表中重打)!是否继续开下一张?");
inline const QString kRefundNotPrintedText =
    QStringLiteral("红字发票已开具并保存,但没有打印(可在发票列表中重打)!");
// A failure the road did not expect (database, network), by how far the invoice got; each is
// followed by the reason.
inline const QString kNotIssuedText = QStringLiteral("发票未开具!错误原因:\r\n");
inline const QString kIssuedNotStoredText = QStringLiteral("发票已在税控器开具,但未能保存!错误原因:\r\n");
inline const QString kStoredThenFailedText = QStringLiteral("发票已开具并保存,但后续处理出错!错误原因:\r\n");
inline const QString kUploadUnavailableText =
    QStringLiteral("发票明细未能实时上传:网络通讯功能尚未接入,请稍后通过网上抄报申报明细!");

class IssueRoad {
public:
    IssueRoad(TDataModule1& dm, DeviceRunner run, QWidget* parent = nullptr);

    // CSetSalerData with the operator's number: 0 or -1.
    int SetSky();
    // Waits while the event loop keeps running.
    static void Delay(int milliseconds);
    // CMakeInvoiceData with `record`; on success the result is kept.
    int MakeInvoice(const QByteArray& record);
    // CCancelInvoiceData for RefundedInvoiceNo with `record`.
    int CancelInvoice(const QByteArray& record);
    // DeviceAmount from the 1124 record of the issued number (outcome not checked).
    void readIssuedAmount();
    // Stores the invoice as the device returned it, in one transaction: 0 saved, 1 database
    // error (the message was shown). The fields get the issued values for the printout.
    int SaveInvoice(int mode, const IssueTables& tables, Invoice::FormFields& fields, const InvoiceRecord& record);

    // The result record of the last issue or refund (tests set it to store without a device).
    const InvoiceResult& result() const { return result_; }
    void setResult(const InvoiceResult& r) { result_ = r; }

private:
    TDataModule1& dm_;
    DeviceRunner run_;
    QWidget* parent_;
    InvoiceResult result_;
};

// What the road needs from the invoice window.
class IssueWindow {
public:
    virtual ~IssueWindow() = default;
    virtual QWidget* issueWidget() = 0;
    // The mode captured when the window opened.
    virtual int issueMode() const = 0;
    virtual int issueRowCount() const = 0;
    // Template-created edits, drop-downs, memos and date fields in creation order.
    virtual Invoice::FormFields issueFields() const = 0;
    // Writes the texts back (same order as issueFields()).
    virtual void setIssueFields(const Invoice::FormFields& fields) = 0;
    // Header checks then row checks; false after the check's message.
    virtual bool checkBeforeIssue() = 0;
    // Enables or disables the print button and every field.
    virtual void lockInvoice(bool enabled) = 0;
    // Prints the invoice; false when nothing was printed (set-up cancelled, no layout, failure).
    virtual bool printInvoice() = 0;
    virtual void refreshNumberLabels() = 0;
    // The invoice is issued and stored: the form now shows it until the next one is prepared.
    virtual void invoiceStored() {}
    // Code, number and date for the next invoice, reset, tables, defaults, copy of the previous
    // invoice, focus on the payer. False when the window had to close.
    virtual bool startNextInvoice() = 0;
    virtual void closeInvoiceWindow() = 0;
};

// The print button (tlbbPrintClick): the whole road. Never throws: an unexpected failure is
// shown with how far the invoice got, and the window is left where the user can go on (fields
// enabled when nothing was issued; the issued invoice on show otherwise).
void runIssueRoad(IssueWindow& window, TDataModule1& dm, const DeviceRunner& run);
