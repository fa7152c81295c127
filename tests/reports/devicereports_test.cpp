// Windows over the device's own records: daily trade (TfrmRjy) with its interval summary
// (TFrmRjyCx), the roll summary (TfrmDjfphz) with the usage summary (TFrmQjjyCx), and the
// printed-invoice query (TfrmJNFPCX).
#include "device/commands.h"
#include "device/devicenotifier.h"
#include "device/norfell/norfell.h"
#include "device/tfrmpackage.h"
#include "core/helpers/helpers.h"
#include "reports/devicerecords.h"
#include "reports/reportformat.h"
#include "reports/spreadsheet.h"
#include "reports/tfrmdjfphz.h"
#include "reports/tfrmfpmxcx.h"
#include "reports/tfrmfpmxprn.h"
#include "reports/tfrmjnfpcx.h"
#include "reports/tfrmqjjycx.h"
#include "reports/tfrmrjy.h"
#include "reports/tfrmreportpreview.h"
#include "reports/tfrmrjycx.h"
#include "reports/tfrmxsqd.h"
#include "reports/qjjycx.h"
#include "reports/tradesummary.h"
#include "tests/device_emulator/fixture.h"
#include "tests/reports/pdftools.h"
#include "tests/reports/reportsfixture.h"
#include "tests/reports/xlsxread.h"

#include <QDateEdit>
#include <QHeaderView>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QtEndian>
#include <QApplication>
#include <QTimer>

namespace {

// Builds a 64-byte day-trade record with all other bytes zero. It holds a BCD date at offset 0 and
// the normal, refund and void counts as little-endian 16-bit values at 4, 6 and 8. Then come six
// little-endian 32-bit fen amounts, one per tax kind: normal amounts from offset 16 and refund
// amounts from offset 40.
QByteArray dayTradeRecord(int yyyymmdd, int normal, int refund, int voided, std::array<quint32, 6> normalFen,
                          std::array<quint32, 6> refundFen)
{
    QByteArray r(64, '\0');
    DateToBcd(yyyymmdd, r.data());
    qToLittleEndian<quint16>(quint16(normal), r.data() + 4);
    qToLittleEndian<quint16>(quint16(refund), r.data() + 6);
    qToLittleEndian<quint16>(quint16(voided), r.data() + 8);
    for (int k = 0; k < 6; ++k) {
        qToLittleEndian<quint32>(normalFen[k], r.data() + 16 + 4 * k);
        qToLittleEndian<quint32>(refundFen[k], r.data() + 40 + 4 * k);
    }
    return r;
}

// Builds a 32-byte invoice record. It holds the packed time big-endian at 0, the number
// little-endian at 4, the kind byte at 8, the amount in fen at 12, two fixed big-endian words at
// 16 and 20, and the original invoice number at 24. invoiceRow prints the two words as 1234567890
// followed by 42 zero-padded to ten digits.
QByteArray invoiceRecord(quint32 packedTime, quint32 number, int kind, quint32 fen, quint32 refunded)
{
    QByteArray r(32, '\0');
    qToBigEndian<quint32>(packedTime, r.data());
    qToLittleEndian<quint32>(number, r.data() + 4);
    r[8] = char(kind);
    qToLittleEndian<quint32>(fen, r.data() + 12);
    qToBigEndian<quint32>(1234567890u, r.data() + 16);
    qToBigEndian<quint32>(42u, r.data() + 20);
    qToLittleEndian<quint32>(refunded, r.data() + 24);
    return r;
}

// Reads a cell's text from a window's model. Callers check rowCount before reading.
QString text(QStandardItemModel* m, int row, int column) { return m->item(row, column)->text(); }

} // namespace

class DeviceReportsTest : public ReportsFixture {
protected:
    // A device with two invoices issued and one refunded (1000 + 500 fen, refund 250 fen) on
    // 2025-06-15, connected.
    void provisionDevice()
    {
        // createDevice returns an empty string on success and the error text otherwise.
        ASSERT_EQ(TestSupport::createDevice(deviceStatePath(), fx::provision()), std::string());
        std::string err;
        auto dev = emu::Device::open(deviceStatePath().toStdString(), &err);
        ASSERT_TRUE(dev) << err;
        // The clock is set before issuing, so all three records fall on 2025-06-15.
        ASSERT_TRUE(dev->setClock(fx::localEpoch(2025, 6, 15), &err)) << err;
        uint8_t roll[20];
        // A roll is dispensed before any invoice is made.
        ASSERT_EQ(dev->dispense(roll), 0);
        uint8_t res[emu::kResultSize];
        const std::string a = fx::invoice({{1, 1000}});
        ASSERT_EQ(dev->makeInvoice(fx::u8(a), res), 0);
        // Keeps the number the device gave the first invoice; the refund below refers to it.
        firstNo = emu::getLE32(res);
        const std::string b = fx::invoice({{2, 500}});
        ASSERT_EQ(dev->makeInvoice(fx::u8(b), res), 0);
        const std::string c = fx::invoice({{1, 250}});
        ASSERT_EQ(dev->refundInvoice(firstNo, fx::u8(c), res), 0);
        // The direct emulator handle is dropped before the program connects through its own
        // command path.
        dev.reset();
        CConnectMachineData connect;
        ASSERT_EQ(runCommandSync(&connect), 0);
        // Clears the boxes shown while connecting, so each test counts only its own.
        boxes().clear();
    }
    void TearDown() override
    {
        DeviceMessageReceiver::unregisterAll();
        ReportsFixture::TearDown();
    }
    quint32 firstNo = 0;
};

// Parses each record kind without a device: a 64-byte day record, a 40-byte roll record and a
// 32-byte invoice record. Each is turned into the texts the windows show.
TEST(DeviceRecords, DayTradeAndRollAndInvoiceFields)
{
    const auto d = ReportRecords::parseDayTrade(
        dayTradeRecord(20250615, 3, 1, 2, {123456, 0, 0, 0, 0, 7}, {0, 0, 0, 0, 0, 4294967295u}));
    ASSERT_TRUE(d);
    // The first argument becomes the row number in column 0. The row has the five leading fields
    // and then six normal and six refund amounts.
    const QStringList row = ReportRecords::dayTradeRow(4, *d);
    ASSERT_EQ(row.size(), 17);
    EXPECT_EQ(row.mid(0, 5), (QStringList{"4", "2025-06-15", "3", "1", "2"}));
    // Amounts are in fen and printed with two decimals: 123456 fen gives 1234.56.
    EXPECT_EQ(row[5], QStringLiteral("1234.56")); // tax kind 1, normal
    EXPECT_EQ(row[10], QStringLiteral("0.07"));
    EXPECT_EQ(row[16], QStringLiteral("42949672.95")); // tax kind 6, refund, largest amount
    // A record one byte short of 64 is rejected.
    EXPECT_FALSE(ReportRecords::parseDayTrade(QByteArray(63, '\0')));

    // Roll record as built here: code bytes from offset 0, first and last numbers at 12 and 16,
    // count bytes at 20 to 22, two amounts at 24 and 28, and BCD dates at 32 and 36.
    QByteArray roll(40, '\0');
    const QByteArray code = QByteArray::fromHex("00000000144031900111");
    std::copy(code.begin(), code.end(), roll.begin());
    qToLittleEndian<quint32>(101, roll.data() + 12);
    qToLittleEndian<quint32>(200, roll.data() + 16);
    roll[20] = char(200);
    roll[21] = 1;
    roll[22] = 2;
    qToLittleEndian<quint32>(1000, roll.data() + 24);
    qToLittleEndian<quint32>(250, roll.data() + 28);
    DateToBcd(20250601, roll.data() + 32);
    DateToBcd(20250615, roll.data() + 36);
    const auto s = ReportRecords::parseRollSummary(roll);
    ASSERT_TRUE(s);
    // The ten code bytes come back as twenty hex digits.
    EXPECT_EQ(s->code, QStringLiteral("00000000144031900111"));
    EXPECT_EQ(s->first, 101u);
    EXPECT_EQ(s->last, 200u);
    EXPECT_EQ(s->normal, 200); // unsigned byte
    EXPECT_EQ(s->lastDate, QDate(2025, 6, 15));

    // 2025-06-15 10:30 packed, sent most significant byte first.
    const quint32 packed = (25u << 20) | (6u << 16) | (15u << 11) | (10u << 6) | 30u;
    // The packed value holds the year minus 2000 from bit 20, month from 16, day from 11, hour
    // from 6 and minutes in the low six bits, giving 2025-06-15 10:30:00. Numbers are padded to
    // eight digits, and 1050 fen prints as 10.50.
    const auto p = ReportRecords::parseInvoice(invoiceRecord(packed, 77, 2, 1050, 76));
    ASSERT_TRUE(p);
    EXPECT_EQ(ReportRecords::invoiceRow(3, *p),
              (QStringList{"3", "2025-06-15 10:30:00", "00000077", "退票", "10.50", "12345678900000000042", "00000076"}));
}

TEST_F(DeviceReportsTest, DailyTradeListsTheDeviceDaysAndSummarises)
{
    provisionDevice();
    TfrmRjy w;
    // The end date cannot be edited. Setting a start date fills it with the last day of that
    // month, 2025-06-30 for 2025-06-01.
    EXPECT_FALSE(w.dtpZzrq->isEnabled());
    w.dtpQsrq->setDate(QDate(2025, 6, 1));
    EXPECT_EQ(w.dtpZzrq->date(), QDate(2025, 6, 30));
    // Queries the connected device. Its one trading day has two normal invoices and one refund.
    w.bbtnFindClick();
    ASSERT_EQ(w.list()->rowCount(), 1);
    EXPECT_EQ(text(w.list(), 0, 1), QStringLiteral("2025-06-15"));
    EXPECT_EQ(text(w.list(), 0, 2), QStringLiteral("2"));
    EXPECT_EQ(text(w.list(), 0, 3), QStringLiteral("1"));
    EXPECT_EQ(text(w.list(), 0, 5), QStringLiteral("10.00"));  // tax kind 1 normal
    EXPECT_EQ(text(w.list(), 0, 6), QStringLiteral("5.00"));   // tax kind 2 normal
    EXPECT_EQ(text(w.list(), 0, 11), QStringLiteral("2.50"));  // tax kind 1 refund
    // Label3 shows all invoices of the listed days: 2 normal + 1 refund + 0 void = 3.
    EXPECT_EQ(w.Label3->text(), QStringLiteral("3"));
    EXPECT_TRUE(w.bbtnPrint->isEnabled());
    // Turnover is normal minus refund: 15.00 - 2.50 = 12.50.
    EXPECT_EQ(w.totals().turnover().toString2(), QStringLiteral("12.50"));

    // The interval summary: one row, found again by the summary window through ReportDateRange.
    Db::exec(QStringLiteral("insert into fp_qjjycx(nsrdjh,fpdm) values('old','old')"));
    bool checked = false;
    // The summary window is modal, so its checks run from a zero-delay timer that fires inside the
    // print click's event loop.
    QTimer::singleShot(0, [&] {
        auto* cx = qobject_cast<TFrmRjyCx*>(QApplication::activeModalWidget());
        ASSERT_NE(cx, nullptr);
        EXPECT_EQ(cx->windowTitle(), QStringLiteral("区间交易查询[2025-06-01|2025-06-30]"));
        ASSERT_EQ(cx->model()->rowCount(), 1);
        const auto cellText = [&](int c) { return cx->model()->index(0, c).data().toString(); };
        EXPECT_EQ(cellText(0), QStringLiteral("2025-06-01"));
        EXPECT_EQ(cellText(1), QStringLiteral("2025-06-30"));
        EXPECT_EQ(cellText(2), QStringLiteral("2"));
        EXPECT_EQ(cellText(5), QStringLiteral("15.00"));
        EXPECT_EQ(cellText(6), QStringLiteral("2.50"));
        EXPECT_EQ(cellText(7), QStringLiteral("12.50"));
        // "打印报表": the taxpayer record is read from the device, then the report is shown.
        QTimer poll;
        QString printed;
        // Polls every 50 ms for the modal preview, prints its report to PDF and joins the page
        // texts with form feeds. It then closes the preview so that ToolButton2Click can return.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* preview = qobject_cast<TfrmReportPreview*>(QApplication::activeModalWidget());
            if (!preview)
                return;
            poll.stop();
            QTemporaryDir dir;
            const QString pdf = dir.filePath(QStringLiteral("interval.pdf"));
            EXPECT_TRUE(preview->report().printToPdf(pdf));
            printed = PdfTools::pageTexts(pdf).join(QChar(0x0c));
            preview->close();
        });
        poll.start(50);
        cx->ToolButton2Click();
        poll.stop();
        // After the taxpayer record is read, UserInfo holds 276 bytes; its first eight are printed
        // in upper-case hex as the card number.
        EXPECT_EQ(dm_->UserInfo.size(), 276);
        const QString t = PdfTools::squeeze(printed);
        for (const QString& s : {QStringLiteral("区间交易统计表"), QStringLiteral("开票日期：2025-06-01至2025-06-30"),
                                 QStringLiteral("单位名称北京测试商贸有限公司"),
                                 QStringLiteral("纳税人识别号") + dm_->TaxpayerId,
                                 QStringLiteral("税控卡编号") + QString::fromLatin1(dm_->UserInfo.left(8).toHex().toUpper()),
                                 QStringLiteral("开票数"), QStringLiteral("实际营业额"), QStringLiteral("合计"),
                                 QStringLiteral("15.00"), QStringLiteral("页码1")})
            EXPECT_TRUE(t.contains(s)) << s.toStdString();
        checked = true;
        cx->reject();
    });
    w.bbtnPrintClick();
    EXPECT_TRUE(checked);
    EXPECT_EQ(count(QStringLiteral("fp_qjjycx")), 1);
    QSqlQuery q = Db::exec(QStringLiteral("select fpdm,fphmq,kcfp from fp_qjjycx"));
    ASSERT_TRUE(q.next());
    // The stored row has fifteen zeros as its code, and fphmq and kcfp are left null.
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("000000000000000"));
    EXPECT_TRUE(q.value(1).isNull());
    EXPECT_TRUE(q.value(2).isNull());

    // A range without trading days.
    w.dtpQsrq->setDate(QDate(2025, 1, 1));
    w.bbtnFindClick();
    EXPECT_EQ(w.list()->rowCount(), 0);
    EXPECT_FALSE(w.bbtnPrint->isEnabled());
    EXPECT_EQ(w.Label3->text(), QStringLiteral("0"));
}

// Records are passed straight to OnDayTradeDataUp without a device. The empty one is skipped, and
// each row keeps the index it was given, so the second row shows 3.
TEST_F(DeviceReportsTest, DailyTradeRecordsAndDateCheck)
{
    TfrmRjy w;
    w.OnDayTradeDataUp(1, dayTradeRecord(20250601, 1, 0, 0, {123456, 0, 0, 0, 0, 0}, {}));
    w.OnDayTradeDataUp(2, QByteArray()); // no record: ignored
    w.OnDayTradeDataUp(3, dayTradeRecord(20250602, 0, 2, 1, {}, {0, 100, 0, 0, 0, 0}));
    ASSERT_EQ(w.list()->rowCount(), 2);
    EXPECT_EQ(text(w.list(), 0, 5), QStringLiteral("1234.56"));
    EXPECT_EQ(text(w.list(), 1, 0), QStringLiteral("3"));
    // All counts: 1 + 2 + 1 = 4. The refund of 100 fen gives 1.00, and turnover is 1234.56 - 1.00
    // = 1233.56.
    EXPECT_EQ(w.totals().all, 4);
    EXPECT_EQ(w.totals().normalAmount.toString2(), QStringLiteral("1234.56"));
    EXPECT_EQ(w.totals().refundAmount.toString2(), QStringLiteral("1.00"));
    EXPECT_EQ(w.totals().turnover().toString2(), QStringLiteral("1233.56"));

    // A start date after the end date shows one error box and leaves the list as it was.
    w.dtpQsrq->setDate(QDate(2025, 6, 10));
    w.dtpZzrq->setDate(QDate(2025, 6, 1));
    w.bbtnFindClick();
    ASSERT_EQ(boxes().shown.size(), 1);
    EXPECT_EQ(boxes().shown[0].text, QStringLiteral("起始日期不能大于终止日期!"));
    EXPECT_EQ(w.list()->rowCount(), 2); // nothing ran
}

TEST_F(DeviceReportsTest, DailyTradeRecordsWithBadDatesAreReportedNotDated)
{
    // Dates that are not BCD dates (which the BCD helper would read as 2000-01-01).
    struct Case { const char* name; QByteArray date; const char* digits; };
    const Case cases[] = {{"month 13, day 99", QByteArray::fromHex("20251399"), "20251399"},
                          {"not decimal digits", QByteArray::fromHex("2A250615"), "2A250615"},
                          {"zero", QByteArray::fromHex("00000000"), "00000000"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes().clear();
        TfrmRjy w;
        QByteArray bad = dayTradeRecord(20250601, 2, 1, 0, {500, 0, 0, 0, 0, 0}, {100, 0, 0, 0, 0, 0});
        // The four date bytes of an otherwise valid record are replaced with the case's bytes.
        bad.replace(0, 4, c.date);
        w.OnDayTradeDataUp(1, dayTradeRecord(20250601, 1, 0, 0, {123456, 0, 0, 0, 0, 0}, {}));
        w.OnDayTradeDataUp(2, bad);
        // queryDone is where the undated record is reported, as one error box for the whole query.
        w.queryDone();
        // Listed as sent and counted, nothing lost; the record is named in an error.
        ASSERT_EQ(w.list()->rowCount(), 2);
        // The date column shows the four bytes as their raw hex digits.
        EXPECT_EQ(text(w.list(), 1, 1), QString::fromLatin1(c.digits));
        EXPECT_EQ(w.totals().all, 4);
        // The record's amounts still count: 123456 + 500 fen = 1239.56.
        EXPECT_EQ(w.totals().normalAmount.toString2(), QStringLiteral("1239.56"));
        ASSERT_EQ(boxes().shown.size(), 1);
        EXPECT_EQ(boxes().shown[0].icon, DialogIcon::Error);
        // The message names the record by its 1-based position, followed by its raw digits in
        // parentheses.
        EXPECT_TRUE(boxes().shown[0].text.contains(QStringLiteral("第2条(") + QString::fromLatin1(c.digits) + QLatin1Char(')')))
            << boxes().shown[0].text.toStdString();
        EXPECT_TRUE(w.bbtnPrint->isEnabled());
    }
    // Good records raise nothing.
    boxes().clear();
    TfrmRjy w;
    w.OnDayTradeDataUp(1, dayTradeRecord(20250601, 1, 0, 0, {}, {}));
    w.queryDone();
    EXPECT_TRUE(boxes().shown.isEmpty());
}

TEST_F(DeviceReportsTest, RollSummaryStoresTheRollAndOpensItsReports)
{
    provisionDevice();
    TfrmDjfphz w;
    // Finding a roll needs an invoice number first. The lookup then fills the roll's fields from
    // the device.
    w.bbtnFindClick();
    ASSERT_EQ(boxes().shown.size(), 1);
    EXPECT_EQ(boxes().shown[0].text, QStringLiteral("请填写发票号码!"));
    w.edtInvNum->setText(QString::number(firstNo));
    w.bbtnFindClick();
    // The typed number is rewritten in the padded form InvoiceNumberText gives.
    EXPECT_EQ(w.edtInvNum->text(), InvoiceNumberText(firstNo));
    EXPECT_EQ(w.edtCode->text(), QString::fromLatin1(fx::kCode));
    EXPECT_EQ(w.edtStartNum->text(), QStringLiteral("00000001"));
    EXPECT_EQ(w.edtEndNum->text(), QStringLiteral("00000100"));
    EXPECT_EQ(w.edtInvSum->text(), QStringLiteral("2"));
    EXPECT_EQ(w.edtCancelSum->text(), QStringLiteral("1"));
    // Issued 1000 + 500 fen = 15.00, refunded 250 fen = 2.50.
    EXPECT_EQ(w.edtInvMoney->text(), QStringLiteral("15.00"));
    EXPECT_EQ(w.edtCancelMoney->text(), QStringLiteral("2.50"));
    EXPECT_EQ(w.edtStartDate->text(), QStringLiteral("2025-06-15"));
    EXPECT_TRUE(w.bbtnPrint->isEnabled());
    EXPECT_TRUE(w.btnPrn->isEnabled());
    // The roll's first number is kept in the data module for the report headers.
    EXPECT_EQ(dm_->ReportFirstNo, QStringLiteral("00000001"));

    // Exactly one fp_qjjycx row holds the roll, with turnover 15.00 - 2.50 = 12.50 and the roll's
    // number range.
    QSqlQuery q = Db::exec(QStringLiteral("select fpdm,kjfs,tpfs,kjje,tpje,sjyyje,fphmq,fphmz from fp_qjjycx"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QString::fromLatin1(fx::kCode));
    EXPECT_EQ(Money::fromVariant(q.value(3)).toString2(), QStringLiteral("15.00"));
    EXPECT_EQ(Money::fromVariant(q.value(4)).toString2(), QStringLiteral("2.50"));
    EXPECT_EQ(Money::fromVariant(q.value(5)).toString2(), QStringLiteral("12.50"));
    EXPECT_EQ(q.value(6).toString(), QStringLiteral("00000001"));
    EXPECT_EQ(q.value(7).toString(), QStringLiteral("00000100"));
    EXPECT_FALSE(q.next());

    // "打印(&P)": the usage summary finds the row by its dates and prints its report.
    bool checked = false;
    // Same zero-delay pattern as the interval summary. Here the usage report is built straight
    // from the window's model and the data module's report fields, then printed to PDF.
    QTimer::singleShot(0, [&] {
        auto* cx = qobject_cast<TFrmQjjyCx*>(QApplication::activeModalWidget());
        ASSERT_NE(cx, nullptr);
        EXPECT_EQ(cx->windowTitle(), QStringLiteral("单卷发票使用汇总"));
        ASSERT_EQ(cx->model()->rowCount(), 1);
        EXPECT_EQ(cx->model()->index(0, 0).data().toString(), QString::fromLatin1(fx::kCode));
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("usage.pdf"));
        const Report::BandedReport r = TradeSummary::usageReport(cx->model(), dm_->ReportDateRange, dm_->TaxpayerName,
                                                                 dm_->TaxpayerId, dm_->ReportFirstNo, dm_->ReportLastNo);
        EXPECT_TRUE(r.printToPdf(pdf));
        const QStringList pages = PdfTools::pageTexts(pdf);
        ASSERT_EQ(pages.size(), 1);
        const QString t = PdfTools::squeeze(pages[0]);
        for (const QString& s : {QStringLiteral("发票使用汇总统计表"), QStringLiteral("开票日期：2025-06-15至2025-06-15"),
                                 QStringLiteral("单位名称北京测试商贸有限公司"), QStringLiteral("发票号码：00000001至00000100"),
                                 QStringLiteral("发票代码"), QStringLiteral("实际营业额"), QStringLiteral("合计"),
                                 QStringLiteral("12.50"), QStringLiteral("页码1")})
            EXPECT_TRUE(t.contains(s)) << s.toStdString();
        checked = true;
        cx->reject();
    });
    w.bbtnPrintClick();
    EXPECT_TRUE(checked);
    // The roll's first and last dates, joined by "|", are the range the usage summary looks the
    // row up by.
    EXPECT_EQ(dm_->ReportDateRange, QStringLiteral("2025-06-15|2025-06-15"));
}

TEST_F(DeviceReportsTest, RollLookupFromThePrintedInvoiceClosesOnADeviceError)
{
    provisionDevice();
    // Opened for an invoice number the device has no roll of: the window closes by itself.
    dm_->RollLookupNo = 150;
    TfrmDjfphz w;
    bool timedOut = false;
    // A 20-second timer rejects the window if it is still open, and timedOut marks that path so
    // the test can tell it apart from the window closing itself.
    QTimer::singleShot(20000, &w, [&] {
        timedOut = true;
        w.reject();
    });
    EXPECT_EQ(w.exec(), int(QDialog::Rejected));
    EXPECT_FALSE(timedOut);
    EXPECT_TRUE(w.openedWithLookup());
    EXPECT_EQ(w.edtInvNum->text(), QStringLiteral("00000150"));
    EXPECT_TRUE(w.edtCode->text().isEmpty());
    EXPECT_FALSE(w.bbtnPrint->isEnabled());
    EXPECT_FALSE(boxes().shown.isEmpty()); // the runner showed the device's error
}

TEST_F(DeviceReportsTest, PrintedInvoicesListColoursAndExport)
{
    TfrmJNFPCX w;
    // Search by number is the default. Choosing rbRq enables the day picker and disables the
    // start-number field.
    EXPECT_TRUE(w.rbHm->isChecked());
    EXPECT_FALSE(w.dtpKprq->isEnabled());
    w.rbRq->click();
    EXPECT_TRUE(w.dtpKprq->isEnabled());
    EXPECT_FALSE(w.edtQshm->isEnabled());

    const quint32 packed = (25u << 20) | (6u << 16) | (15u << 11) | (10u << 6);
    struct Case { int kind; const char* type; QColor font; QColor background; };
    // Type text and colours for each kind. The unknown kind 9 gets empty text, no foreground brush
    // and a white background.
    const Case cases[] = {{1, "正常票", QColor(0, 0, 255), QColor(255, 255, 128)},
                          {2, "退票", QColor(255, 0, 0), QColor(Qt::white)},
                          {3, "废票", QColor(255, 0, 255), QColor(255, 255, 128)},
                          {9, "", QColor(), QColor(Qt::white)}};
    for (int i = 0; i < 4; ++i)
        w.OnInvoiceDataUp(quintptr(i + 1), invoiceRecord(packed, quint32(10 + i), cases[i].kind, 100, 0));
    w.OnInvoiceDataUp(5, QByteArray());
    ASSERT_EQ(w.list()->rowCount(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(text(w.list(), i, 3), QString::fromUtf8(cases[i].type));
        const QVariant fg = w.list()->index(i, 3).data(Qt::ForegroundRole);
        // A missing foreground role compares as an invalid QColor, which matches the empty colour
        // expected for kind 9.
        EXPECT_EQ(fg.isValid() ? fg.value<QBrush>().color() : QColor(), cases[i].font);
        EXPECT_EQ(w.list()->index(i, 3).data(Qt::BackgroundRole).value<QBrush>().color(), cases[i].background);
    }

    QString opened;
    // Captures the exported path instead of opening the file. With the opener returning false, the
    // status bar is still expected to name the file.
    Spreadsheet::setOpener([&](const QString& f) { opened = f; return false; });
    w.bbtnPrintClick();
    Spreadsheet::setOpener({});
    ASSERT_FALSE(opened.isEmpty());
    EXPECT_TRUE(w.stbInfo->currentMessage().contains(opened));
    // The sheet is named after the grid, lvFp.
    EXPECT_TRUE(XlsxRead::part(opened, QStringLiteral("xl/workbook.xml")).contains(QStringLiteral("name=\"lvFp\"")));
    const QString strings = XlsxRead::part(opened, QStringLiteral("xl/sharedStrings.xml"));
    for (const char* s : {"编号", "税控码", "原发票号", "00000010", "正常票", "1.00", "2025-06-15 10:00:00"})
        EXPECT_TRUE(strings.contains(QString::fromUtf8(s))) << s;

    // The roll summary opens for the selected invoice.
    w.lvFp->setCurrentIndex(w.list()->index(2, 0));
    QTimer::singleShot(0, [] {
        if (auto* d = QApplication::activeModalWidget())
            d->close();
    });
    w.bbtnHzClick();
    EXPECT_EQ(dm_->RollLookupNo, 12);
}

TEST_F(DeviceReportsTest, PrintedInvoicesFromTheDevice)
{
    provisionDevice();
    TfrmJNFPCX w;
    // A number search needs a start number. The typed start is padded to eight digits, and the
    // list holds the two issued invoices and the refund.
    w.bbtnFindClick();
    ASSERT_EQ(boxes().shown.size(), 1);
    EXPECT_EQ(boxes().shown[0].text, QStringLiteral("请填写起始号码!"));
    w.edtQshm->setText(QStringLiteral("1"));
    w.edtZzhm->setText(QStringLiteral("3"));
    w.bbtnFindClick();
    EXPECT_EQ(w.edtQshm->text(), QStringLiteral("00000001"));
    ASSERT_EQ(w.list()->rowCount(), 3);
    EXPECT_EQ(text(w.list(), 0, 2), QStringLiteral("00000001"));
    EXPECT_EQ(text(w.list(), 0, 3), QStringLiteral("正常票"));
    EXPECT_EQ(text(w.list(), 0, 4), QStringLiteral("10.00"));
    EXPECT_EQ(text(w.list(), 2, 3), QStringLiteral("退票"));
    // The refund row names the original invoice 00000001 in column 6.
    EXPECT_EQ(text(w.list(), 2, 6), QStringLiteral("00000001"));

    // A search by the day 2025-06-15 finds the same three invoices.
    w.rbRq->click();
    w.dtpKprq->setDate(QDate(2025, 6, 15));
    w.bbtnFindClick();
    EXPECT_EQ(w.list()->rowCount(), 3);
}

TEST_F(DeviceReportsTest, ExportsAreNamedAfterTheWindowAndItsRange)
{
    provisionDevice();
    QString opened;
    // Here the opener returns true.
    Spreadsheet::setOpener([&](const QString& f) { opened = f; return true; });
    Qjjycx::Summary row;
    row.nsrdjh = dm_->TaxpayerId;
    row.from = QDate(2025, 6, 1);
    row.to = QDate(2025, 6, 30);
    row.fpdm = Qjjycx::kDayTradeCode;
    // One June summary row is stored, and ReportDateRange is set to its range, so both summary
    // windows have a row and a range for the file name.
    Qjjycx::replace(row);
    dm_->ReportDateRange = Qjjycx::dateRange(row.from, row.to);

    TfrmJNFPCX printed;
    struct Case { const char* name; std::function<void()> run; const char* prefix; };
    const Case cases[] = {
        {"interval summary", [] { TFrmRjyCx(nullptr).ToolButton1Click(); }, "区间交易查询_2025-06-01至2025-06-30_"},
        {"usage summary", [] { TFrmQjjyCx(nullptr).ToolButton1Click(); }, "单卷发票使用汇总_2025-06-01至2025-06-30_"},
        {"printed invoices by number", [&] {
             printed.edtQshm->setText(QStringLiteral("1"));
             printed.edtZzhm->setText(QStringLiteral("3"));
             printed.bbtnFindClick();
             printed.bbtnPrintClick();
         }, "发票打印数据查询_00000001至00000003_"},
        {"printed invoices by dates", [&] {
             // rbSjd searches a date range and rbRq a single day. Each prefix ends with the
             // searched range and an underscore.
             printed.rbSjd->click();
             printed.dtpQsrq->setDate(QDate(2025, 6, 1));
             printed.dtpZzrq->setDate(QDate(2025, 6, 15));
             printed.bbtnFindClick();
             printed.bbtnPrintClick();
         }, "发票打印数据查询_2025-06-01至2025-06-15_"},
        {"printed invoices of a day", [&] {
             printed.rbRq->click();
             printed.dtpKprq->setDate(QDate(2025, 6, 15));
             printed.bbtnFindClick();
             printed.bbtnPrintClick();
         }, "发票打印数据查询_2025-06-15_"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        opened.clear();
        c.run();
        EXPECT_TRUE(QFileInfo(opened).fileName().startsWith(QString::fromUtf8(c.prefix))) << opened.toStdString();
        EXPECT_TRUE(opened.endsWith(QStringLiteral(".xlsx")));
    }
    Spreadsheet::setOpener({});
}

namespace {
// Every visible column at least as wide as its title and the texts the view holds, and no
// room in the grid left unused; every date picker wide enough for its date.
void expectUncut(QWidget* window, QTableView* grid)
{
    // Shows the window at 1000 x 600 and lets events run, so layout and column sizing are done
    // before any width is read.
    window->resize(1000, 600);
    window->show();
    QApplication::processEvents();
    int sum = 0;
    for (int c = 0; c < grid->model()->columnCount(); ++c) {
        if (grid->isColumnHidden(c))
            continue;
        const QString title = grid->model()->headerData(c, Qt::Horizontal).toString();
        // A column needs the larger of its content hint and its header hint.
        const int needed = std::max(static_cast<const QAbstractItemView*>(grid)->sizeHintForColumn(c),
                                    grid->horizontalHeader()->sectionSizeHint(c));
        EXPECT_GE(grid->columnWidth(c), needed) << title.toStdString();
        sum += grid->columnWidth(c);
    }
    // The visible columns together must cover the viewport, allowing one pixel less.
    EXPECT_GE(sum, grid->viewport()->width() - 1);
    for (QDateEdit* d : window->findChildren<QDateEdit*>()) {
        const QLineEdit* e = d->findChild<QLineEdit*>();
        ASSERT_NE(e, nullptr);
        // The line edit's own margins (2 px each side) and its cursor.
        EXPECT_GE(e->contentsRect().width() - 5, e->fontMetrics().horizontalAdvance(d->text()))
            << d->objectName().toStdString();
    }
    window->hide();
}
} // namespace

TEST_F(DeviceReportsTest, GridsAndDatePickersShowTheirTextUncut)
{
    provisionDevice();
    // Long payer and item names and large amounts, stored three times under one code, give every
    // grid wide texts to fit.
    const QString payer = QStringLiteral("北京市海淀区中关村大街某某科技发展有限责任公司");
    for (int n = 1; n <= 3; ++n) {
        add({n, QDate(2025, 6, 15), QStringLiteral("1"), QStringLiteral("12345.67"), 0, payer});
        Db::exec(QStringLiteral("insert into fp_ty(nsrdjh,fphm,fpdm,kprq,fkhm,kpr) values(:i,:h,'01100000000000012345',:k,:f,'张三')"),
                 {{QStringLiteral("i"), dm_->TaxpayerId}, {QStringLiteral("h"), n},
                  {QStringLiteral("k"), QDateTime(QDate(2025, 6, 15), QTime(9, 30))}, {QStringLiteral("f"), payer}});
        Db::exec(QStringLiteral("insert into fp_itemsnew(id,nsrdjh,fpdm,fphm,sl,sm,dj,je,xmmc) "
                                "values(1,:i,'01100000000000012345',:h,'2',1,'150.00','300.00','不锈钢保温杯（大号）')"),
                 {{QStringLiteral("i"), dm_->TaxpayerId}, {QStringLiteral("h"), n}});
    }
    Qjjycx::Summary row;
    row.nsrdjh = dm_->TaxpayerId;
    row.from = QDate(2025, 6, 1);
    row.to = QDate(2025, 6, 30);
    row.fpdm = QStringLiteral("01100000000000012345");
    // A large issued amount widens the money columns of the summary grids.
    row.kjje = Money::parse(QStringLiteral("123456.78")).value();
    Qjjycx::replace(row);
    dm_->ReportDateRange = Qjjycx::dateRange(row.from, row.to);
    dm_->ReportFirstNo = QStringLiteral("00000001");
    dm_->ReportLastNo = QStringLiteral("00000003");

    struct Case { const char* name; std::function<void()> run; };
    const Case cases[] = {
        {"日交易数据查询", [] {
             TfrmRjy w;
             w.dtpQsrq->setDate(QDate(2025, 6, 1));
             w.bbtnFindClick();
             ASSERT_EQ(w.list()->rowCount(), 1);
             expectUncut(&w, w.lvRjy);
         }},
        {"日交易数据查询, records still arriving", [] {
             // Also checked while records are still arriving, before any query has finished.
             TfrmRjy w;
             w.OnDayTradeDataUp(1, dayTradeRecord(20250601, 1, 0, 0, {123456789, 0, 0, 0, 0, 0}, {}));
             expectUncut(&w, w.lvRjy);
         }},
        {"发票打印数据查询", [] {
             TfrmJNFPCX w;
             w.edtQshm->setText(QStringLiteral("1"));
             w.edtZzhm->setText(QStringLiteral("3"));
             w.bbtnFindClick();
             ASSERT_EQ(w.list()->rowCount(), 3);
             expectUncut(&w, w.lvFp);
         }},
        {"发票明细查询", [] {
             TfrmFpmxcx w;
             w.dtpQsrq->setDate(QDate(2025, 6, 1));
             w.tlbbFindClick();
             ASSERT_EQ(w.model()->rowCount(), 3);
             expectUncut(&w, w.dbgFpmx);
         }},
        {"发票明细报表", [] {
             TfrmFpmxprn w;
             ASSERT_EQ(w.model()->rowCount(), 3);
             expectUncut(&w, w.dbgFpmx);
         }},
        {"销售清单查询", [] {
             TfrmXsqd w;
             w.tlbbCxClick();
             ASSERT_EQ(w.model()->rowCount(), 3);
             expectUncut(&w, w.dbgResult);
         }},
        {"区间交易查询", [] {
             TFrmRjyCx w;
             ASSERT_EQ(w.model()->rowCount(), 1);
             expectUncut(&w, w.DBGrid1);
         }},
        {"单卷发票使用汇总", [] {
             TFrmQjjyCx w;
             ASSERT_EQ(w.model()->rowCount(), 1);
             expectUncut(&w, w.DBGrid1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.run();
    }
}
