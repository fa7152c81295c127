// The device information views, the machine data report and the detail test.
#include "tests/declare/fixture.h"
#include "tests/support/device.h"

#include "core/localconfig.h"
#include "core/windowregistry.h"
#include "declare/machinereport.h"
#include "declare/registerwindows.h"
#include "declare/tfrmccsj.h"
#include "declare/tfrmdata.h"
#include "declare/tfrmdataprint.h"
#include "declare/tfrmfpxx.h"
#include "declare/tfrmjqsjsz.h"
#include "declare/tfrmjqzj.h"
#include "declare/tfrmnsrxx.h"
#include "declare/tfrmsbsjxx.h"
#include "declare/tfrmszsmxx.h"
#include "declare/tfrmtest.h"
#include "device/commands.h"
#include "device/tfrmpackage.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// Whether the edit shows all of its text: with the cursor at the end nothing has scrolled away.
bool showsWhole(QLineEdit* e)
{
    // Both cursor positions are taken from the input-method cursor rectangle, and each is preceded
    // by a repaint so the rectangle follows the new position.
    e->setCursorPosition(0);
    e->repaint();
    const int start = e->inputMethodQuery(Qt::ImCursorRectangle).toRect().left();
    e->setCursorPosition(int(e->text().size()));
    e->repaint();
    const int end = e->inputMethodQuery(Qt::ImCursorRectangle).toRect().left();
    e->setCursorPosition(0);
    // If the text scrolled, the two cursor positions lie closer than the text's width. For
    // example, 160 px of text in a 120 px box gives about 120 < 160, which reports false.
    return end - start >= e->fontMetrics().horizontalAdvance(e->text());
}

// Provisioned values chosen to show their formatting. Office 0x0000010A shows as "266", 20240315
// as "2024-03-15", and single limit 1234567 as "12345.67".
class Views : public DeclareFixture {
protected:
    void SetUp() override
    {
        DeclareFixture::SetUp();
        makeDevice([](emu::Provision& p) {
            p.taxOffice = 0x0000010A;
            p.machineNo = "0000112233445566";
            p.productionDate = 20240315;
            p.singleLimit = 1234567;
        });
        Declare::registerWindows();
    }
};

TEST_F(Views, FactoryAndTaxpayerViewsFromTheMainWindowActions)
{
    // Each action name opens its view modally through the registry. The handler checks the fields
    // and rejects, so the action returns.
    onModal<TfrmCcsj>([](TfrmCcsj* w) {
        EXPECT_EQ(w->edtJqbh->text(), QStringLiteral("0000112233445566"));
        EXPECT_EQ(w->edtCcrq->text(), QStringLiteral("2024-03-15"));
        EXPECT_EQ(w->edtRjbbh->text(), QStringLiteral("NF-SW 3.07"));
        w->reject();
    });
    openRegisteredWindow(QStringLiteral("atjqccsj"), nullptr);
    // After the factory view, dm_ keeps the first 48 bytes of the factory information.
    EXPECT_EQ(dm_->FactoryInfo.size(), 48);

    // The taxpayer view shows the version held in dm_, so it is set before the view opens.
    dm_->SoftwareVersion = QStringLiteral("NF-SW 3.07");
    onModal<TfrmNsrxx>([](TfrmNsrxx* w) {
        EXPECT_EQ(w->edtNsrmc->text(), QStringLiteral("北京测试商贸有限公司"));
        EXPECT_EQ(w->edtZgfjdm->text(), QStringLiteral("266")); // bytes 00 00 01 0A
        EXPECT_EQ(w->edtSbfs->text(), QStringLiteral("用户卡"));
        EXPECT_EQ(w->edtFpxe->text(), QStringLiteral("12345.67"));
        EXPECT_EQ(w->edtKpjzrq->text(), QStringLiteral("2035-11-30"));
        EXPECT_EQ(w->edtSkkkl->echoMode(), QLineEdit::Password);
        EXPECT_EQ(w->edtRjbb->text(), QStringLiteral("NF-SW 3.07"));
        EXPECT_TRUE(w->edtKp->text().startsWith(QLatin1Char('V')));
        w->reject();
    });
    openRegisteredWindow(QStringLiteral("atYhxx"), nullptr);

    onModal<TfrmSzsmxx>([](TfrmSzsmxx* w) {
        // Two tax rows are provisioned. This checks the first row's five columns: index, code,
        // rate, name, English name.
        ASSERT_EQ(w->lvMain->topLevelItemCount(), 2);
        QStringList row;
        for (int c = 0; c < 5; ++c)
            row << w->lvMain->topLevelItem(0)->text(c);
        EXPECT_EQ(row, (QStringList{QStringLiteral("01"), QStringLiteral("01020304"), QStringLiteral("5%"),
                                    QStringLiteral("商业零售"), QStringLiteral("RETAIL")}));
        w->reject();
    });
    openRegisteredWindow(QStringLiteral("atSzsm"), nullptr);

    // A failed read opens no view.
    emu::Faults f;
    // With the read refused, the handler must not run, and the serial-read failure box is shown
    // instead.
    f.refuseCode = 102;
    setFaults(f);
    bool opened = false;
    onModal<TfrmCcsj>([&](TfrmCcsj* w) {
        opened = true;
        w->reject();
    });
    openRegisteredWindow(QStringLiteral("atjqccsj"), nullptr);
    EXPECT_FALSE(opened);
    EXPECT_EQ((*dialogs_)->lastText(), QStringLiteral("读串口失败!"));
}

// The 16-digit machine number (and the other factory values) show whole whatever the font size.
TEST_F(Views, FactoryValuesShowWhole)
{
    // Reads the factory information straight from the device and keeps 48 bytes, as the action
    // does, so TfrmCcsj has values to show.
    CTaxEquipmentInfoUpData cmd;
    ASSERT_EQ(runCommandSync(&cmd), 0);
    dm_->FactoryInfo = cmd.FactoryInfo.bytes().left(48);
    const QFont original = QApplication::font();
    // Each size builds a fresh window under the changed application font. The original font is put
    // back after the loop.
    for (int size : {9, 10, 12, 14}) {
        QFont f = original;
        f.setPointSize(size);
        QApplication::setFont(f);
        TfrmCcsj w;
        w.show();
        // Events are processed so the shown window is laid out before the edits are measured.
        QCoreApplication::processEvents();
        for (QLineEdit* e : {w.edtJqbh, w.edtCcrq, w.edtYjbbh, w.edtRjbbh})
            EXPECT_TRUE(showsWhole(e)) << size << "pt " << e->objectName().toStdString() << " cut: "
                                       << e->text().toStdString();
    }
    QApplication::setFont(original);
}

TEST_F(Views, SelfTestOkAndError)
{
    TfrmJqzj w;
    // The click handler is called directly. Each part the self-test reports then reads "OK".
    w.bbtnZjClick();
    EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("机器自检成功!")});
    for (QLineEdit* e : {w.edtCpu, w.edtRam, w.edtRom, w.edtFlash, w.edtClock, w.edtTid, w.edtTsam, w.edtReliableTime})
        EXPECT_EQ(e->text(), QStringLiteral("OK")) << e->objectName().toStdString();

    // A clock the box cannot hold fails the clock test.
    std::string err;
    ASSERT_TRUE(box().setClock(4102444800LL + 86400, &err)) << err; // 2100-01-02
    // After the clock change, only the clock field turns to "ERROR" and the other parts still
    // report OK.
    w.bbtnZjClick();
    EXPECT_EQ(w.edtClock->text(), QStringLiteral("ERROR"));
    EXPECT_EQ(w.edtCpu->text(), QStringLiteral("OK"));
}

TEST_F(Views, DistributedRollsAndCurrentNumber)
{
    issueInvoice(1000); // takes number 1 of the dispensed roll
    TfrmFPXX w;
    // One invoice was issued from the roll, so the current number is the next one, "00000002".
    w.bbtnOkClick();
    EXPECT_EQ(w.edtFphm->text(), QStringLiteral("00000002"));
    ASSERT_EQ(w.lvInvInfo->topLevelItemCount(), 1);
    QStringList row;
    for (int c = 0; c < 4; ++c)
        row << w.lvInvInfo->topLevelItem(0)->text(c);
    EXPECT_EQ(row, (QStringList{QStringLiteral("1"), QStringLiteral("01100000000000012345"), QStringLiteral("00000002"),
                                QStringLiteral("00000100")}));
    // The list is cleared before each search, so a repeat still gives one row instead of two.
    w.bbtnOkClick(); // a second search starts from an empty list
    EXPECT_EQ(w.lvInvInfo->topLevelItemCount(), 1);
}

TEST_F(Views, DeclarationDataOfADate)
{
    // Amounts are in cents: 1250 + 750 = 2000, shown as "20.00" over 2 invoices.
    issueInvoice(1250);
    issueInvoice(750);
    TfrmSbsjxx w;
    EXPECT_EQ(w.dtpSbrq->date(), QDate::currentDate());
    w.bbtnOkClick();
    EXPECT_EQ(w.edtZcfpfs->text(), QStringLiteral("2"));
    EXPECT_EQ(w.edtZcfpje->text(), QStringLiteral("20.00"));
    EXPECT_EQ(w.edtSjjzrq->text(), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    // Six rate rows. The first, index "1", carries the whole 20.00.
    ASSERT_EQ(w.lvSzkpje->topLevelItemCount(), 6);
    EXPECT_EQ(w.lvSzkpje->topLevelItem(0)->text(0), QStringLiteral("1"));
    EXPECT_EQ(w.lvSzkpje->topLevelItem(0)->text(1), QStringLiteral("20.00"));
    EXPECT_EQ(w.memDzqm->toPlainText().size(), 256);
    EXPECT_EQ(w.edtMac->text().size(), 11); // "XX XX XX XX"
}

// With every section unchecked the report is refused and no print window opens. With all sections
// checked, the lines go to TfrmDataPrint, whose print button writes the PDF set in print/pdf.
TEST_F(Views, MachineDataReportRefusedWhenEmptyAndPrintedToPdf)
{
    TfrmData w;
    for (QCheckBox* c : w.findChildren<QCheckBox*>())
        c->setChecked(false);
    bool printShown = false;
    onModal<TfrmDataPrint>([&](TfrmDataPrint* p) {
        printShown = true;
        p->reject();
    });
    w.bbtnOk->click();
    EXPECT_FALSE(printShown);
    EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("请选择至少一项数据内容!")});
    // Otherwise the handler installed for the refused attempt would catch the print window meant
    // for the second attempt.
    clearModalHandlers(); // the refused report opened no window: its handler must not catch the next one

    // Every section, in its order.
    for (QCheckBox* c : w.findChildren<QCheckBox*>())
        c->setChecked(true);
    const QString pdf = root() + QStringLiteral("/report.pdf");
    LocalConfig::setValue(QStringLiteral("print/pdf"), pdf);
    QStringList lines;
    onModal<TfrmDataPrint>([&](TfrmDataPrint* p) {
        lines = p->lines();
        p->tlbbPrint->click();
        p->accept();
    });
    w.bbtnOk->click();
    ASSERT_GE(lines.size(), 20) << shownTexts().join(QStringLiteral(" / ")).toStdString();
    EXPECT_EQ(lines[0], QString());
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("当前机器时间：")));
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("当前PC时间：")));
    EXPECT_EQ(lines[5], QStringLiteral("税控器处于正常工作状态!"));
    EXPECT_EQ(lines[7], QStringLiteral("机器编号：0000112233445566"));
    EXPECT_TRUE(lines.contains(QStringLiteral("主管分局代码：266")));
    // The card password is masked as 16 asterisks, not shown.
    EXPECT_TRUE(lines.contains(QStringLiteral("税控卡口令：****************")));
    // The report ends with the last tax row, its columns padded to fixed widths.
    EXPECT_EQ(lines.last(), QStringLiteral("02       05060708    3%      服务业    SERVICE"));

    ASSERT_TRUE(QFile::exists(pdf));
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    // pdftotext is optional. Without it on the path, only the file's existence is checked.
    if (!pdftotext.isEmpty()) {
        QProcess p;
        p.start(pdftotext, {pdf, QStringLiteral("-")});
        ASSERT_TRUE(p.waitForFinished(20000));
        const QString text = QString::fromUtf8(p.readAllStandardOutput());
        EXPECT_TRUE(text.contains(MachineReport::kTitle)) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("机器编号：0000112233445566"))) << text.toStdString();
    }
}

TEST_F(Views, MachineDataReportPrintedIntoAConfiguredFolder)
{
    // A folder as the PDF output (as invoices and the demonstration use it): a file named after
    // the report inside it, not a failure on the folder itself.
    for (const QString& target : {root() + QStringLiteral("/pdf"), root() + QStringLiteral("/new-pdf/")}) {
        SCOPED_TRACE(target.toStdString());
        // Recorded dialogs are cleared per target, so only boxes from this print are checked, and
        // each must be of kind "printer".
        dialogs_->service().clear();
        QDir().mkpath(root() + QStringLiteral("/pdf"));
        LocalConfig::setValue(QStringLiteral("print/pdf"), target);
        TfrmDataPrint page({QStringLiteral("机器编号：0000112233445566")});
        page.tlbbPrint->click();
        for (const DialogRecord& r : dialogs_->service().shown)
            EXPECT_EQ(r.kind, QStringLiteral("printer")) << r.text.toStdString();
        const QFileInfoList files = QDir(target).entryInfoList({QStringLiteral("*.pdf")}, QDir::Files);
        ASSERT_EQ(files.size(), 1);
        // The PDF's name starts with the print window's title.
        EXPECT_TRUE(files[0].fileName().startsWith(page.windowTitle())) << files[0].fileName().toStdString();
        EXPECT_GT(files[0].size(), 0);
    }
}

TEST_F(Views, ReportSectionWhoseCommandFailsAddsNothing)
{
    int calls = 0;
    MachineReport::Contents c;
    // build gets its device runner and PC time from the caller. Here every read except the machine
    // state fails, so only the PC time line and the state line remain, each followed by a blank
    // line.
    const QStringList lines = MachineReport::build(
        c,
        [&](CBaseData& cmd) {
            ++calls;
            // Every device read fails except the state.
            if (cmd.CommandName != QStringLiteral("机器状态"))
                return cmd.ResultCode = -1;
            return runCommandSync(&cmd);
        },
        QDateTime(QDate(2026, 3, 1), QTime(9, 30, 0)));
    // Default contents still lead to five device reads in all.
    EXPECT_EQ(calls, 5);
    EXPECT_EQ(lines, (QStringList{QString(), QStringLiteral("当前PC时间：2026-03-01 09:30:00"), QString(),
                                  QStringLiteral("税控器处于正常工作状态!"), QString()}));
}

TEST_F(Views, DetailTestOfOneInvoice)
{
    issueInvoice(4321);
    TfrmTest w;
    // The detail test for invoice 1 gives three lines: issue date, number, and a tax code of 20
    // characters after its label.
    w.Edit1->setText(QStringLiteral("1"));
    w.Button1Click();
    const QStringList lines = w.Memo1->toPlainText().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 3) << w.Memo1->toPlainText().toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("开票日期:") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))));
    EXPECT_EQ(lines[1], QStringLiteral("发票号:00000001"));
    EXPECT_EQ(lines[2].size(), QStringLiteral("税控码:").size() + 20);

    w.Edit1->setText(QStringLiteral("77")); // never issued
    w.Button1Click();
    EXPECT_TRUE(w.Memo1->toPlainText().endsWith(QStringLiteral("无有效数据!")));
}

// Windows without a "取消" of their own in the text get one that closes them.
TEST_F(Views, MachineTimeAndDetailTestCanBeClosed)
{
    TfrmJqsjsz time;
    TfrmTest test;
    // The same checks run on both dialogs through their QDialog base.
    for (QDialog* w : {static_cast<QDialog*>(&time), static_cast<QDialog*>(&test)}) {
        w->show();
        QCoreApplication::processEvents();
        auto* close = w->findChild<QPushButton*>(QStringLiteral("bbtnCancel"));
        ASSERT_NE(close, nullptr) << w->objectName().toStdString();
        EXPECT_EQ(close->text(), QStringLiteral("取消(&C)"));
        close->click();
        EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
    }
    EXPECT_TRUE((*dialogs_)->shown.isEmpty()) << "closing sends nothing to the device";
}

} // namespace
