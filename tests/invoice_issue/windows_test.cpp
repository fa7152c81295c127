// Refund start, blank void and distribution windows, driven through their controls.
#include "tests/invoice_issue/issuefixture.h"
#include "invoice/invoicemodel.h"

#include "core/db/database.h"
#include "core/windowregistry.h"
#include "device/commands.h"
#include "invoice/tfrmfpff.h"
#include "invoice/tfrmfpkj.h"
#include "invoice/tfrmtpkp.h"
#include "tests/support/widgets.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>

namespace {

struct Opened {
    int mode = 0;
    bool deviceOnly = false;
    QString amount;
    QString code;
    QString number;
};

class WindowsTest : public IssueFixture {
protected:
    void SetUp() override
    {
        IssueFixture::SetUp();
        // Replaces the window behind "atZckp" with a recorder. Each request appends one Opened
        // built from the data module at that moment, so an empty list means the refund start
        // stopped before handing anything on.
        registerWindow(QStringLiteral("atZckp"), [this](QWidget*) {
            opened.append(Opened{dm_->FormMode, dm_->RefundedOnDeviceOnly, dm_->DeviceAmount.toString2(),
                                 dm_->RefundedInvoiceCode, dm_->RefundedInvoiceNo});
        });
    }
    // One entry per request of the "atZckp" window; each case clears it so the size counts only
    // its own requests.
    QList<Opened> opened;
};

} // namespace

TEST_F(WindowsTest, RefundStartRefusesIncompleteInputAndKeepsIt)
{
    // Each case leaves exactly one of code, number and confirmation empty or mismatched, and
    // expects that one message alone.
    struct Case {
        const char* code;
        const char* number;
        const char* confirm;
        QString message;
    };
    const Case cases[] = {
        {"", "1", "1", QStringLiteral("请输入原发票代码!")},
        {"110000000000", "", "1", QStringLiteral("请输入原发票号码!")},
        {"110000000000", "1", "", QStringLiteral("请再次输入原发票号码!")},
        {"110000000000", "1", "2", QStringLiteral("两次输入的原发票号码不一致!")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        // Cleared per case so texts() holds only the messages of this window.
        dialogs_->service().clear();
        TfrmTpkp w;
        w.edtFpdm->setText(QString::fromLatin1(c.code));
        w.edtFphm->setText(QString::fromLatin1(c.number));
        w.edtConfirm->setText(QString::fromLatin1(c.confirm));
        w.bbtnOkClick();
        EXPECT_EQ(dialogs_->service().texts(), QStringList{c.message});
        // The typed code stays in its field after a refusal, so the operator can correct it rather
        // than retype it.
        EXPECT_EQ(w.edtFpdm->text(), QString::fromLatin1(c.code));
    }
    // Eleven digits are refused after the confirmation; 88 and 0088 are the same number.
    dialogs_->service().clear();
    // One Yes answers the question about the padded number. The code length is checked only after
    // that question, so both texts appear.
    dialogs_->service().buttonAnswers = {DialogButton::Yes};
    TfrmTpkp w;
    w.edtFpdm->setText(QStringLiteral("11000000000"));
    w.edtFphm->setText(QStringLiteral("88"));
    // "88" and "0088" both pad to the eight-digit 00000088 shown in the question, so they pass the
    // equality check.
    w.edtConfirm->setText(QStringLiteral("0088"));
    w.bbtnOkClick();
    EXPECT_EQ(dialogs_->service().texts(),
              (QStringList{QStringLiteral("票号:00000088,是否继续?"), QStringLiteral("请填写至少12位的发票代码!")}));
    // No refused input ever reaches the registered window.
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(WindowsTest, RefundStartChoosesTheModeFromDeviceAndRegister)
{
    // issueSimple returns the number it issued; this one sits both on the device and in fp_zb.
    const quint32 stored = issueSimple();
    // Issued on the device but lost by the database.
    const quint32 lost = issueSimple();
    // Deleting its fp_zb row leaves the second invoice on the device only.
    Db::exec(QStringLiteral("delete from fp_zb where fphm=:n"), {{QStringLiteral("n"), qint64(lost)}});

    struct Case {
        quint32 number;
        bool oldRed;
        int mode;
        bool deviceOnly;
        QString amount;
    };
    // Each case gives a number, the state of CheckBox1 and the expected mode and device-only flag.
    // An empty amount means the amount is not checked.
    const Case cases[] = {
        {stored, false, 4, false, QString()},
        {lost, false, 5, true, QStringLiteral("10.00")},
        {190, false, 5, false, QString()}, // unknown to the device, after a refund that compared
        {stored, true, 5, false, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        opened.clear();
        // Reset so an amount seen in a case was read during that case.
        dm_->DeviceAmount = Money();
        // Two Yes answers are queued for the window's confirmation questions.
        dialogs_->service().buttonAnswers = {DialogButton::Yes, DialogButton::Yes};
        TfrmTpkp w;
        // Only the last 12 characters of kCode are typed, yet the code handed on is compared with
        // the whole kCode.
        w.edtFpdm->setText(kCode.right(12));
        w.edtFphm->setText(QString::number(c.number));
        w.edtConfirm->setText(QString::number(c.number));
        w.CheckBox1->setChecked(c.oldRed);
        w.bbtnOkClick();
        ASSERT_EQ(opened.size(), 1);
        EXPECT_EQ(opened[0].mode, c.mode);
        EXPECT_EQ(opened[0].deviceOnly, c.deviceOnly);
        EXPECT_EQ(opened[0].code, kCode);
        // The number is handed on in invoiceNoText form, not as typed.
        EXPECT_EQ(opened[0].number, Invoice::invoiceNoText(c.number));
        // Only the device-only case checks the amount, which comes from the device's record (10.00
        // here).
        if (!c.amount.isEmpty()) {
            EXPECT_EQ(opened[0].amount, c.amount);
        }
        // After a refund starts, the number field and the checkbox are reset for the next entry.
        EXPECT_TRUE(w.edtFphm->text().isEmpty());
        EXPECT_FALSE(w.CheckBox1->isChecked());
    }
}

namespace {
// Runs the failing-read cases once for each engine from TestSupport::engines().
class RefundStartEngines : public WindowsTest, public ::testing::WithParamInterface<DbEngine> {
protected:
    // Makes the fixture build its database on the engine of the current parameter.
    DbEngine engine() const override { return GetParam(); }
    // Opens the emulator's state at statePath() and writes the faults into it, so that the command
    // run after this call meets them. An ASSERT failure here leaves only this helper, not the
    // test.
    void faultNext(const emu::Faults& f)
    {
        std::string err;
        auto dev = emu::Device::open(statePath().toStdString(), &err);
        ASSERT_TRUE(dev) << err;
        ASSERT_TRUE(dev->setFaults(f, &err)) << err;
    }
};
} // namespace

TEST_P(RefundStartEngines, AReadThatFailsDecidesNothing)
{
    const quint32 stored = issueSimple();
    // Issued on the device, lost by the database: the refund must be checked against its amount.
    const quint32 lost = issueSimple(2);
    Db::exec(QStringLiteral("delete from fp_zb where fphm=:n"), {{QStringLiteral("n"), qint64(lost)}});

    // The three failures, in the order the window meets them: the existence query, then the amount
    // query refused or left unanswered.
    enum class Fault { ExistenceReadFails, AmountRefused, AmountNotSent };
    struct Case {
        const char* what;
        quint32 number;
        Fault fault;
        QString message;
    };
    const Case cases[] = {
        {"the link fails while asking whether the device holds the invoice", stored, Fault::ExistenceReadFails,
         QStringLiteral("无法确认原发票是否在税控器中:读串口失败!")},
        {"the device refuses to send the invoice's record", lost, Fault::AmountRefused, QStringLiteral("此发票无相关数据!")},
        {"no record arrives", lost, Fault::AmountNotSent, QStringLiteral("未能从税控器读取原发票的金额,请重试!")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        opened.clear();
        dialogs_->service().clear();
        dialogs_->service().buttonAnswers = {DialogButton::Yes};
        // A nonzero amount from earlier must not be taken as the amount of this refund.
        dm_->DeviceAmount = Money::fromYuan(10); // left over from an earlier refund
        // Wraps run(cmd): it writes the case's fault just before the matching command, then passes
        // every command on to the device.
        DeviceRunner runner = [&](CBaseData& cmd) {
            if (dynamic_cast<CInvoiceByNumData*>(&cmd) && c.fault == Fault::ExistenceReadFails) {
                emu::Faults f;
                f.readFail = 1;
                faultNext(f);
            }
            if (dynamic_cast<CInvoiceUpByNumData*>(&cmd)) {
                // Returns 0 as a successful run would, but the command never reaches the device,
                // so it carries no record.
                if (c.fault == Fault::AmountNotSent)
                    return 0;
                if (c.fault == Fault::AmountRefused) {
                    emu::Faults f;
                    f.refuseCode = 44;
                    faultNext(f);
                }
            }
            return run(cmd);
        };
        // The window sends all its device commands through this runner.
        TfrmTpkp w(nullptr, runner);
        w.edtFpdm->setText(kCode.right(12));
        w.edtFphm->setText(QString::number(c.number));
        w.edtConfirm->setText(QString::number(c.number));
        w.bbtnOkClick();
        EXPECT_TRUE(opened.isEmpty()); // no refund is keyed in on a guess
        EXPECT_EQ(dialogs_->service().lastText(), c.message);
        // Each failure is shown as an error, not as a question or notice.
        EXPECT_EQ(dialogs_->service().shown.last().icon, DialogIcon::Error);
        EXPECT_EQ(w.edtFphm->text(), Invoice::invoiceNoText(c.number)); // kept to try again
    }
}

// Names each instance after its engine, so the engine shows in the test name.
INSTANTIATE_TEST_SUITE_P(Engines, RefundStartEngines, ::testing::ValuesIn(TestSupport::engines()),
                         [](const auto& info) { return std::string(TestSupport::engineName(info.param)); });

TEST_F(WindowsTest, BlankVoidStoresOneVoidRowAndAWholeRollUntilNo)
{
    dialogs_->service().buttonAnswers = {DialogButton::Yes};
    {
        // Scoped so the window is destroyed before the table is read.
        TfrmFpkj w;
        ASSERT_TRUE(w.FormCreate());
        const QString number = w.edtFphm->text();
        // FormCreate fills the number field from the device; on a fresh roll this is 1.
        EXPECT_EQ(number, Invoice::invoiceNoText(1));
        // 0 means the one number was voided; the whole-roll run below returns -1 when the operator
        // stops it.
        EXPECT_EQ(w.UpdateZffp(), 0);
        EXPECT_EQ(dialogs_->service().texts(),
                  (QStringList{QStringLiteral("发票号码为:00000001\r\n确认作废吗?"), QStringLiteral("发票作废成功!")}));
    }
    // Exactly one fp_zb row is written per voided number.
    QSqlQuery row = Db::exec(QStringLiteral("select * from fp_zb"));
    ASSERT_TRUE(row.next());
    EXPECT_EQ(row.value("fphm").toLongLong(), 1);
    EXPECT_EQ(row.value("fpbz").toString(), QStringLiteral("3"));
    EXPECT_EQ(Money::fromVariant(row.value("kpje")).toString2(), QStringLiteral("0.00"));
    EXPECT_EQ(row.value("yfphm").toLongLong(), 0);
    EXPECT_EQ(row.value("skm").toString(), QString());
    EXPECT_EQ(row.value("jqbh").toString(), dm_->MachineNo);
    // The machine number is stored whole at 16 characters.
    EXPECT_EQ(row.value("jqbh").toString().size(), 16);

    // Whole roll: one confirmation per number until the operator says No.
    dialogs_->service().clear();
    // Yes, Yes, No: numbers 2 and 3 are voided, and the question for 4 is answered No, which ends
    // the loop with -1.
    dialogs_->service().buttonAnswers = {DialogButton::Yes, DialogButton::Yes, DialogButton::No};
    TfrmFpkj w;
    ASSERT_TRUE(w.FormCreate());
    w.cbxTotal->setChecked(true);
    EXPECT_EQ(w.UpdateZffp(), -1);
    EXPECT_EQ(dialogs_->service().texts(),
              (QStringList{QStringLiteral("发票号码为:00000002\r\n确认作废吗?"), QStringLiteral("发票号码为:00000003\r\n确认作废吗?"),
                           QStringLiteral("发票号码为:00000004\r\n确认作废吗?")}));
    // Rows 2 and 3 join row 1 with the same values; number 4 is not stored.
    EXPECT_EQ(registerRows(), (QStringList{QStringLiteral("1:3:0.00"), QStringLiteral("2:3:0.00"), QStringLiteral("3:3:0.00")}));
}

TEST_F(WindowsTest, BlankVoidStopsBeforeTheDeviceOnAnotherCard)
{
    // A card number that differs from the device's makes the window refuse before any void
    // command.
    dm_->CardNo = QStringLiteral("0000000000000000");
    dialogs_->service().buttonAnswers = {DialogButton::Yes};
    TfrmFpkj w;
    ASSERT_TRUE(w.FormCreate());
    EXPECT_EQ(w.UpdateZffp(), -1);
    EXPECT_EQ(dialogs_->service().texts(), QStringList{QStringLiteral("税控卡编号不符!请重新联机后再试!")});
    // Asking the device for its current number shows that number 1 is still unused.
    CCurrentInvoiceNumUpData current;
    ASSERT_EQ(run(current), 0);
    EXPECT_EQ(current.InvoiceNo, 1u); // not voided
    EXPECT_TRUE(registerRows().isEmpty());
}

// Turns off the fixture's dispensing at start, so each distribution in the test is done through
// the window.
class DistributionTest : public IssueFixture {
protected:
    bool dispenseAtStart() const override { return false; }
};

TEST_F(DistributionTest, ByNumberAndToMemoryAreLoggedAndAMissingNumberRunsNothing)
{
    TfrmFpff w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("发票分发"));
    // The default option keeps the start number field disabled; only the by-number option enables
    // it.
    EXPECT_TRUE(w.rbSkk->isChecked());
    EXPECT_FALSE(w.edtQsh->isEnabled());

    // By number with the last number missing: no device command.
    w.rbSkkfph->click();
    EXPECT_TRUE(w.edtQsh->isEnabled());
    w.edtQsh->setText(QStringLiteral("1"));
    dialogs_->service().buttonAnswers = {DialogButton::Yes};
    // The confirmation comes first, and the missing end number is reported after it, so no device
    // command runs.
    w.tlbbFfClick();
    EXPECT_EQ(dialogs_->service().texts(),
              (QStringList{QStringLiteral("是否确认要分发发票操作?"), QStringLiteral("请填写发票卷终止号!")}));

    // By number: logged.
    w.edtZzh->setText(QStringLiteral("100"));
    dialogs_->service().clear();
    dialogs_->service().buttonAnswers = {DialogButton::Yes};
    w.tlbbFfClick();
    EXPECT_EQ(dialogs_->service().lastText(), QStringLiteral("分发发票成功!"));
    // After success the start number is rewritten in its eight-digit form.
    EXPECT_EQ(w.edtQsh->text(), QStringLiteral("00000001"));
    // Columns checked: 0 a running number, 1 the code, 2 and 3 start and end, 5 the range as
    // start-end, 6 the operator.
    auto* model = w.dbgMain->model();
    ASSERT_EQ(model->rowCount(), 1);
    EXPECT_EQ(model->index(0, 0).data().toString(), QStringLiteral("1"));
    EXPECT_EQ(model->index(0, 1).data().toString(), kCode);
    EXPECT_EQ(model->index(0, 2).data().toString(), QStringLiteral("00000001"));
    EXPECT_EQ(model->index(0, 3).data().toString(), QStringLiteral("00000100"));
    EXPECT_EQ(model->index(0, 5).data().toString(), QStringLiteral("00000001-00000100"));
    EXPECT_EQ(model->index(0, 6).data().toString(), QStringLiteral("张三"));

    // Whole codes and ranges: the columns are as wide as their texts.
    for (int column : {1, 5})
        EXPECT_GE(w.dbgMain->columnWidth(column), w.dbgMain->fontMetrics().horizontalAdvance(model->index(0, column).data().toString()))
            << column;

    // To memory: shown and logged.
    w.rbMemory->click();
    EXPECT_FALSE(w.edtQsh->isEnabled());
    dialogs_->service().clear();
    dialogs_->service().buttonAnswers = {DialogButton::Yes};
    w.tlbbFfClick();
    EXPECT_EQ(dialogs_->service().lastText(), QStringLiteral("分发发票成功!"));
    EXPECT_EQ(w.edtFpdm->text(), kCode);
    // The next range, 101 to 200, is shown in the read-only fields.
    EXPECT_EQ(w.edtQshShow->text(), QStringLiteral("00000101"));
    EXPECT_EQ(w.edtZzhShow->text(), QStringLiteral("00000200"));
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->index(1, 5).data().toString(), QStringLiteral("00000101-00000200"));

    // A refusal logs nothing: the user card is empty now.
    w.rbSkk->click();
    dialogs_->service().clear();
    dialogs_->service().buttonAnswers = {DialogButton::Yes};
    w.tlbbFfClick();
    // Any message except the success text counts; the row count then shows that nothing was
    // logged.
    EXPECT_NE(dialogs_->service().lastText(), QStringLiteral("分发发票成功!"));
    EXPECT_EQ(model->rowCount(), 2);
}
