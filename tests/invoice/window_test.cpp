// The invoice window driven as a user would: opened on the general kind against the emulated
// device, typed into, checked and reset; stored invoices shown again and copied.
#include "core/db/database.h"
#include "device/commands.h"
#include "device/norfell/norfell.h"
#include "device/tfrmpackage.h"
#include "core/windowregistry.h"
#include "invoice/registerwindows.h"
#include "invoice/tfrmzckp.h"
#include "tests/invoice/fixture.h"
#include "tests/support/device.h"
#include "tests/support/widgets.h"

#include <QFile>
#include <QScopeGuard>
#include <QAbstractItemView>
#include <QCompleter>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <memory>

using TestSupport::child;

namespace {
// Drives the invoice window TfrmZCKP through its named child widgets as a user would, against an
// emulated tax device that has a roll dispensed. Most tests set fields of dm_ before calling
// open(), because the window reads them while it is built. They then type into fields, set texts
// or call the window's exit handlers directly, and compare what it computes, shows or refuses.
// Questions and messages go to a scripted dialog service: its buttonAnswers list supplies each
// answer and its recorded texts are checked. The hooks setItemWindowOpener, setIssueRoad and
// registerWindow stand in for other windows, and the first two are reset at the end of the tests
// that install them.
class InvoiceWindow : public InvoiceFixture {
protected:
    void SetUp() override
    {
        // The fixture's own set-up runs first. dispenseRoll then gives the device a roll, so any
        // window opened later finds a number to issue (00001001 in the first test) instead of
        // asking to dispense, as the no-roll test does.
        InvoiceFixture::SetUp();
        dispenseRoll();
    }
    std::unique_ptr<TfrmZCKP> open()
    {
        // The window is built completely here, with no parent, and runs its device commands
        // through the fixture's runner(). Any dm_ setting that should take effect must be made
        // before this call. Each test's unique_ptr ends the window with its scope.
        auto frm = std::make_unique<TfrmZCKP>(nullptr, runner());
        return frm;
    }
    static QLineEdit* edit(TfrmZCKP& f, const QString& name) { return child<QLineEdit>(&f, name); }
    static QComboBox* combo(TfrmZCKP& f, const QString& name) { return child<QComboBox>(&f, name); }
    // Reads through the window's own field table rather than a widget type, so drop-downs and
    // edits are read alike. An unknown name yields a marker text, so the comparison fails with a
    // readable value instead of crashing.
    static QString text(TfrmZCKP& f, const QString& name)
    {
        const TfrmZCKP::Field* fld = f.fieldByName(name);
        return fld ? f.fieldText(*fld) : QStringLiteral("<missing>");
    }
    static QColor color(TfrmZCKP& f, const QString& name)
    {
        // Unlike text(), this dereferences the field without a check, so the name must exist in
        // the layout. Tests use it to see the blue reprint and red refund display.
        return f.fieldByName(name)->widget->palette().color(QPalette::Text);
    }
    // Focus comes first so the field's own key handling is in effect. keyClicks sends one key
    // press per character, so the key filters run; setText bypasses them.
    static void type(QWidget* w, const QString& keys)
    {
        w->setFocus();
        QTest::keyClicks(w, keys);
    }
    // khsbh stays null unless given. pyjm holds the initials that typed letters are matched
    // against, so zs finds ZSGS and ZSSD but not LW. khsbh is the value that fills the identity
    // field when this customer is chosen.
    static void addCustomer(int id, const QString& name, const QString& pyjm, const QVariant& khsbh = QVariant())
    {
        Db::exec("insert into dm_khxx(id,nsrdjh,khmc,pyjm,khsbh) values(:id,:n,:k,:p,:s)",
                 {{"id", id}, {"n", TestSupport::kTestTaxpayerId}, {"k", name}, {"p", pyjm}, {"s", khsbh}});
    }
    // Every message text recorded since the service was last cleared. An empty list means the
    // window neither asked nor reported anything.
    QStringList texts() const { return dialogs_->service().texts(); }
};
} // namespace

TEST_F(InvoiceWindow, OpensOnTheFormWithTheDevicesCodeNumberAndDefaults)
{
    dm_->Payee = QStringLiteral("李收款");
    addCustomer(1, QStringLiteral("张三公司"), "ZSGS");
    auto f = open();
    EXPECT_FALSE(f->closeRequested());
    EXPECT_EQ(f->windowTitle(), QStringLiteral("北京市国家税务局通用机打发票[填开]"));
    // Only the last 12 characters of the roll code are shown. The number is the first one of the
    // roll dispensed in SetUp, and the machine number field repeats it.
    EXPECT_EQ(text(*f, "发票代码"), kRollCode.right(12));
    EXPECT_EQ(text(*f, "发票号码"), "00001001");
    EXPECT_EQ(text(*f, "机打号码"), "00001001");
    EXPECT_EQ(text(*f, "开票日期"), f->deviceDateTime().date().toString("yyyy-MM-dd"));
    EXPECT_EQ(text(*f, "开票人"), dm_->OperatorName);
    EXPECT_EQ(text(*f, "收款人"), QStringLiteral("李收款"));
    EXPECT_EQ(text(*f, "收款单位名称"), dm_->TaxpayerName);
    EXPECT_EQ(text(*f, "收款方识别号"), dm_->TaxpayerId);
    EXPECT_EQ(f->rowCount(), 4);
    EXPECT_EQ(f->kindTables().header, "fp_ty");
    EXPECT_EQ(f->kindTables().line, "fp_itemsnew");
    // Eight industry choices with none preselected, which is why validation later asks for one
    // first.
    EXPECT_EQ(combo(*f, "行业分类")->count(), 8);
    EXPECT_EQ(combo(*f, "行业分类")->currentText(), "");
    EXPECT_EQ(combo(*f, "付款单位")->itemText(0), QStringLiteral("张三公司"));
    EXPECT_TRUE(f->findChild<QWidget*>("pnlImage"));
    QToolButton* print = child<QToolButton>(f.get(), "tlbbPrint");
    // Print starts disabled here, with a tooltip. In the print test, where an issue road is
    // installed before open(), it is enabled.
    EXPECT_FALSE(print->isEnabled());
    EXPECT_FALSE(print->toolTip().isEmpty());
    EXPECT_TRUE(dm_->PrintSetupFromInvoice);
    EXPECT_TRUE(texts().isEmpty()) << texts().join('|').toStdString();
}

TEST_F(InvoiceWindow, KindsAndMissingLayouts)
{
    // The purchase-voucher layout offers a single industry choice instead of eight.
    dm_->TemplateFile = "00001.xml";
    dm_->TemplateName = QStringLiteral("北京市国家税务局通用机打发票(收购凭证)");
    {
        auto f = open();
        const QComboBox* hylb = combo(*f, "行业分类");
        ASSERT_TRUE(hylb);
        EXPECT_EQ(hylb->count(), 1);
        EXPECT_EQ(hylb->itemText(0), QStringLiteral("收购业"));
    }
    // A layout file that does not exist is reported once, and the window is built without any
    // fields rather than failing.
    dm_->TemplateFile = "99999.xml";
    auto f = open();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("模板文件不存在!")});
    EXPECT_TRUE(f->fields().isEmpty());
}

TEST_F(InvoiceWindow, ClosesItselfWhenTheDeviceHasNoInvoiceAndDispensingIsDeclined)
{
    // A device without rolls behind the same port.
    DisconnectTaxEquipment();
    // Replaces the stored device state with a new provisioned one that has no roll, then
    // reconnects on the same port, so the next window finds no invoice to issue.
    QFile::remove(deviceStatePath());
    ASSERT_TRUE(TestSupport::createDevice(deviceStatePath(), TestSupport::testProvision()).empty());
    CConnectMachineData on;
    ASSERT_EQ(runCommandSync(&on), 0);
    // With the dispensing question answered No there is nothing to issue. The window asks to close
    // itself, and exec then returns Rejected without waiting for the user.
    dialogs_->service().buttonAnswers = {DialogButton::No};
    auto f = open();
    EXPECT_TRUE(f->closeRequested());
    EXPECT_EQ(f->exec(), QDialog::Rejected);
}

TEST_F(InvoiceWindow, LineComputationsTotalsAndCapitalText)
{
    // Each case opens a fresh window, types its steps in order, then checks the computed fields.
    // Whichever of price or amount is typed last drives the other.
    struct Step { const char* field; const char* typed; };
    struct Case {
        const char* what;
        QList<Step> steps;
        QList<QPair<QString, QString>> expect;
    };
    // Worked numbers: 3 × 2.50 gives 7.50. Quantity 3 with amount 10.00 gives the price 10.00 / 3
    // = 3.33. Rows 2 × 1.25 = 2.50 and 4 × 100 = 400.00 total 402.50. A lone point is no number,
    // so amount and total keep their .00 text.
    const QList<Case> cases = {
        {"3 x 2.50", {{"数量1", "3"}, {"单价1", "2.50"}},
         {{"金额1", "7.50"}, {"小写", "7.50"}, {"合计人民币", QStringLiteral("柒元伍角整")}}},
        {"price from the amount", {{"数量1", "3"}, {"金额1", "10.00"}},
         {{"单价1", "3.33"}, {"小写", "10.00"}, {"合计人民币", QStringLiteral("壹拾元整")}}},
        {"two rows", {{"数量1", "2"}, {"单价1", "1.25"}, {"数量2", "4"}, {"单价2", "100"}},
         {{"金额1", "2.50"}, {"金额2", "400.00"}, {"小写", "402.50"}, {"合计人民币", QStringLiteral("肆佰零贰元伍角整")}}},
        {"a lone point leaves the row alone", {{"数量1", "3"}, {"单价1", "."}},
         {{"金额1", ".00"}, {"小写", ".00"}}},
    };
    for (const Case& c : cases) {
        auto f = open();
        for (const Step& s : c.steps) {
            QLineEdit* e = edit(*f, QString::fromUtf8(s.field));
            // Price fields start with the zero text .00, and typed keys would otherwise be
            // inserted into it; the keyboard test shows 5 typed before that point giving 5.00.
            e->clear();
            type(e, QString::fromUtf8(s.typed));
        }
        for (const auto& [name, value] : c.expect)
            EXPECT_EQ(text(*f, name), value) << c.what << " " << name.toStdString();
        // None of these inputs may produce a message.
        EXPECT_TRUE(texts().isEmpty()) << c.what;
    }
}

TEST_F(InvoiceWindow, TypingPriceEqualToAmountOverQuantityKeepsTheAmount)
{
    // Quantity 3 and amount 10.00 give the price 3.33. Writing that same 3.33 back must not
    // recompute the amount as 3 × 3.33 = 9.99, so the entered 10.00 stays.
    auto f = open();
    QLineEdit* q = edit(*f, "数量1");
    QLineEdit* p = edit(*f, "单价1");
    QLineEdit* a = edit(*f, "金额1");
    type(q, "3");
    a->setText("10.00");
    EXPECT_EQ(p->text(), "3.33");
    p->setText("3.33");
    EXPECT_EQ(a->text(), "10.00");
    // Leaving an empty amount writes its zero form.
    a->clear();
    // The handler is called directly because the edit never held focus to lose. An empty amount
    // becomes 0.00, a different zero form from the .00 that reset writes.
    f->MyDotEditExit(static_cast<TMyEdit*>(a));
    EXPECT_EQ(a->text(), "0.00");
}

TEST_F(InvoiceWindow, KeyboardRulesOfAmountFields)
{
    struct Case {
        const char* field; const char* start; int caret; const char* keys; const char* result;
        // With selected 0 only the caret is placed. A positive count selects that many characters
        // starting at the caret.
        int selected = 0; // characters selected from the caret on (-1: all), which a typed key replaces
    };
    // Traced examples: with DotMax 2, typing 1.239 stops at 1.23. A point typed at the end of 12.3
    // cuts after the first point, leaving 12., and 4 then gives 12.4. In 12.34, caret 3 with two
    // characters selected, 5 replaces 34, giving 12.5.
    const Case cases[] = {
        {"单价1", "", 0, "12a.5", "12.5"},          // letters never reach the field
        {"单价1", "12.3", 4, ".4", "12.4"},         // a second point cuts after the first
        {"单价1", "", 0, "1.239", "1.23"},          // no more decimals than DotMax
        {"单价1", ".00", 0, "5", "5.00"},           // typing before the point of the zero text
        {"数量1", "", 0, "2.1234567", "2.1234567"}, // quantities keep seven decimals
        {"付款方个人身份证号或识别号", "", 0, "11x", "11x"}, // text fields take anything
        {"单价1", "25.50", 0, ".5", ".5", -1},      // the point replaces the selected text
        {"单价1", "25.50", 0, "xy.z", ".", -1},     // refused keys leave the selection alone
        {"单价1", "12.34", 3, "5", "12.5", 2},      // a selected decimal makes room for the typed one
        {"单价1", "12.34", 2, ".7", "12.7", 3},     // so does a selected point
    };
    for (const Case& c : cases) {
        // A fresh window for each case, so no earlier text or computed amount carries over.
        auto f = open();
        QLineEdit* e = edit(*f, QString::fromUtf8(c.field));
        e->setText(QString::fromUtf8(c.start));
        e->setFocus();
        // The caret or selection is set after setFocus and just before typing, so the keys act on
        // exactly that selection.
        if (c.selected < 0)
            e->selectAll();
        else if (c.selected > 0)
            e->setSelection(c.caret, c.selected);
        else
            e->setCursorPosition(c.caret);
        QTest::keyClicks(e, QString::fromUtf8(c.keys));
        EXPECT_EQ(e->text(), QString::fromUtf8(c.result)) << c.field << " " << c.start << " " << c.keys;
    }
}

TEST_F(InvoiceWindow, PayerByPinyinInitialsAndNewCustomers)
{
    addCustomer(1, QStringLiteral("张三公司"), "ZSGS", QStringLiteral("110101199001010011"));
    addCustomer(2, QStringLiteral("赵四商店"), "ZSSD");
    addCustomer(3, QStringLiteral("李五"), "LW");
    auto f = open();
    QComboBox* payer = combo(*f, "付款单位");
    type(payer->lineEdit(), "zs"); // the line edit holds the focus of an editable drop-down
    QApplication::processEvents();
    QStringList items;
    for (int i = 0; i < payer->count(); ++i)
        items << payer->itemText(i);
    // Only ZSGS and ZSSD begin with the typed letters, so LW is dropped. The typed text itself
    // stays in the edit, uppercased nowhere.
    EXPECT_EQ(items, (QStringList{QStringLiteral("张三公司"), QStringLiteral("赵四商店")}));
    EXPECT_EQ(payer->currentText(), "zs");

    // Choosing a known customer fills the identity number.
    payer->setEditText(QStringLiteral("张三公司"));
    EXPECT_EQ(text(*f, "付款方个人身份证号或识别号"), "110101199001010011");

    // With AutoSaveCustomer 0 the window asks and saves only on Yes; with 1 it saves without
    // asking. Each case uses a new name so an earlier save cannot make it known.
    struct Case { const char* autoSave; QList<DialogButton> answers; bool saved; int questions; };
    const Case cases[] = {
        {"0", {DialogButton::No}, false, 1},
        {"0", {DialogButton::Yes}, true, 1},
        {"1", {}, true, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        dm_->AutoSaveCustomer = QString::fromUtf8(c.autoSave);
        dialogs_->service().clear();
        dialogs_->service().buttonAnswers = c.answers;
        const QString name = QStringLiteral("新客户") + QString::number(++n);
        payer->setEditText(name);
        // Leaving the drop-down is simulated by calling its exit handler directly.
        f->MyComboBoxFkhmExit(static_cast<TMyComboBox*>(payer));
        QApplication::processEvents(); // asked once the leaving key or click is handled
        QSqlQuery q = Db::exec("select id,pyjm,gysbz,xssbz from dm_khxx where khmc=:k", {{"k", name}});
        EXPECT_EQ(q.next(), c.saved) << c.autoSave;
        if (c.saved) {
            // The saved customer gets an id above the three inserted here, and initials taken from
            // the name, so 新客户1 is stored with XKH1.
            EXPECT_GT(q.value(0).toInt(), 3);
            EXPECT_EQ(q.value(1).toString(), "XKH" + QString::number(n));
        }
        EXPECT_EQ(dialogs_->service().shown.size(), c.questions);
        if (c.questions) {
            EXPECT_EQ(dialogs_->service().shown.first().text, QStringLiteral("输入的客户信息是新，是否保存?"));
        }
    }
}

TEST_F(InvoiceWindow, ItemLookUpFillsTheRowAndNewItemsOpenTheItemWindow)
{
    // One item for the test taxpayer. The look-up fills price 2.5, shown as 2.50, a quantity of 1,
    // unit and spec, and so the amount 1 × 2.50 = 2.50, which is also the total.
    Db::exec("insert into dm_kpxm(nsrdjh,xmmc,dw,gg,dj) values(:n,:x,:d,:g,:p)",
             {{"n", TestSupport::kTestTaxpayerId}, {"x", QStringLiteral("办公用品")}, {"d", QStringLiteral("箱")},
              {"g", "A4"}, {"p", "2.5"}});
    auto f = open();
    QComboBox* item = combo(*f, "项目1");
    EXPECT_GE(item->findText(QStringLiteral("办公用品")), 0);
    item->setEditText(QStringLiteral("办公用品"));
    f->MyComboBoxXmzyExit(static_cast<TMyComboBox*>(item));
    EXPECT_EQ(text(*f, "单价1"), "2.50");
    EXPECT_EQ(text(*f, "数量1"), "1");
    EXPECT_EQ(text(*f, "单位1"), QStringLiteral("箱"));
    EXPECT_EQ(text(*f, "规格1"), "A4");
    EXPECT_EQ(text(*f, "金额1"), "2.50");
    EXPECT_EQ(text(*f, "小写"), "2.50");

    // A new name: the item window is opened with the name, in FormMode 0, and the row is filled
    // from what it saved; a cancelled item window empties the name.
    int opened = 0;
    // Stands in for the item window. It checks that it was asked in FormMode 0 with prefill on,
    // then saves 打印纸 with unit 包 and price 30, or marks any other name as cancelled.
    TfrmZCKP::setItemWindowOpener([&](QWidget*) {
        ++opened;
        EXPECT_EQ(dm_->FormMode, 0);
        EXPECT_TRUE(dm_->ItemPrefill);
        if (dm_->ItemName == QStringLiteral("打印纸"))
            Db::exec("insert into dm_kpxm(nsrdjh,xmmc,dw,dj) values(:n,:x,:d,:p)",
                     {{"n", TestSupport::kTestTaxpayerId}, {"x", dm_->ItemName}, {"d", QStringLiteral("包")}, {"p", "30"}});
        else
            dm_->ItemAddCancelled = 1;
    });
    dm_->AutoSaveItem = "1";
    QComboBox* item2 = combo(*f, "项目2");
    item2->setEditText(QStringLiteral("打印纸"));
    f->MyComboBoxXmzyExit(static_cast<TMyComboBox*>(item2));
    EXPECT_EQ(opened, 1);
    // Afterwards FormMode is left at 3 and prefill off. Row 2 is filled from the saved item, so
    // the total is 2.50 + 30.00 = 32.50.
    EXPECT_EQ(dm_->FormMode, 3);
    EXPECT_FALSE(dm_->ItemPrefill);
    EXPECT_EQ(text(*f, "单价2"), "30.00");
    EXPECT_EQ(text(*f, "单位2"), QStringLiteral("包"));
    EXPECT_EQ(text(*f, "小写"), "32.50");

    QComboBox* item3 = combo(*f, "项目3");
    item3->setEditText(QStringLiteral("不要了"));
    f->MyComboBoxXmzyExit(static_cast<TMyComboBox*>(item3));
    EXPECT_EQ(opened, 2);
    // A cancelled item window empties the item name of the row.
    EXPECT_EQ(item3->currentText(), "");

    // With AutoSaveItem 0 the window asks first. The answer No keeps the item window closed, so
    // the count stays at 2.
    dm_->AutoSaveItem = "0";
    dialogs_->service().buttonAnswers = {DialogButton::No};
    item3->setEditText(QStringLiteral("又一个"));
    f->MyComboBoxXmzyExit(static_cast<TMyComboBox*>(item3));
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(dialogs_->service().lastText(), QStringLiteral("输入的项目摘要信息是新，是否保存?"));
    // Clears the hook, whose lambda captures this test's locals, so later tests cannot call it.
    TfrmZCKP::setItemWindowOpener({});
}

TEST_F(InvoiceWindow, ValidationShowsItsMessageAndFocusesTheField)
{
    dm_->AutoSaveCustomer = "1"; // leaving the payer saves it without a question
    auto f = open();
    // Shown and active so that the focus moves made by the failing checks can be seen with
    // hasFocus.
    f->show();
    QApplication::setActiveWindow(f.get());
    // Each call stops at the first failing check and names it, in the order industry, payer,
    // amount, payee. Focus moves to the failing field.
    EXPECT_FALSE(f->ValidData());
    EXPECT_EQ(dialogs_->service().lastText(), QStringLiteral("请填写行业类别!"));
    combo(*f, "行业分类")->setCurrentIndex(1);
    EXPECT_FALSE(f->ValidData());
    EXPECT_EQ(dialogs_->service().lastText(), QStringLiteral("请填写付款单位!"));
    EXPECT_TRUE(combo(*f, "付款单位")->hasFocus());
    combo(*f, "付款单位")->setEditText(QStringLiteral("张三"));
    EXPECT_FALSE(f->ValidData());
    EXPECT_EQ(dialogs_->service().lastText(), QStringLiteral("请填写收款金额!"));
    edit(*f, "金额2")->setText("5.00");
    EXPECT_FALSE(f->ValidData());
    EXPECT_EQ(dialogs_->service().lastText(), QStringLiteral("请填写收款人!"));
    EXPECT_TRUE(edit(*f, "收款人")->hasFocus());
    edit(*f, "收款人")->setText(QStringLiteral("李四"));
    EXPECT_TRUE(f->ValidData());
    // ValidMx checks the rows only after ValidData passes. Row 2 has an amount but no item name,
    // so its number appears in the message, shown with the information icon.
    EXPECT_FALSE(f->ValidMx());
    EXPECT_EQ(dialogs_->service().lastText(), QStringLiteral("请填写第2行项目名称!"));
    EXPECT_EQ(dialogs_->service().shown.last().icon, DialogIcon::Information);
}

TEST_F(InvoiceWindow, ResetEmptiesTheFormButKeepsFixedValues)
{
    auto f = open();
    type(edit(*f, "数量1"), "3");
    type(edit(*f, "单价1"), "2");
    combo(*f, "项目1")->setEditText(QStringLiteral("办公用品"));
    edit(*f, "收款人")->setText(QStringLiteral("李四"));
    f->tlbbResetClick();
    // Quantity empties while price and amount go back to .00. The total reads 0.00 and the capital
    // text its zero form.
    EXPECT_EQ(text(*f, "数量1"), "");
    EXPECT_EQ(text(*f, "单价1"), ".00");
    EXPECT_EQ(text(*f, "金额1"), ".00");
    EXPECT_EQ(text(*f, "项目1"), "");
    EXPECT_EQ(text(*f, "收款人"), "");
    EXPECT_EQ(text(*f, "小写"), "0.00");
    EXPECT_EQ(text(*f, "合计人民币"), QStringLiteral("零元整"));
    // The operator stays, the machine number empties, and the shared date check flag is set again.
    EXPECT_EQ(text(*f, "开票人"), dm_->OperatorName);
    EXPECT_EQ(text(*f, "机打号码"), "");
    EXPECT_TRUE(Invoice::dateCheckPassed());
}

TEST_F(InvoiceWindow, StoredInvoiceShownAgainAndForRefund)
{
    // One stored invoice of kind 2, total 12.5, with two rows: 1.5 × 5 = 7.5 and 1 × 5 = 5.
    storeInvoice(1001, "2", "12.5", QStringLiteral("00000999"),
                 {{QStringLiteral("办公用品"), "1.5", "5", "7.5"}, {QStringLiteral("打印纸"), "1", "5", "5"}});
    // Mode 6 reshows the invoice with totals in blue and its tax control code. Mode 4 shows it as
    // a refund: negative total, marked capital text, red, and the refunded number in the payer
    // field.
    struct Case { int mode; const char* total; const char* capital; QColor color; const char* payer; bool skm; };
    const Case cases[] = {
        {6, "12.50", "壹拾贰元伍角整", Qt::blue, "00000999", true},
        {4, "-12.50", "(退)壹拾贰元伍角整", Qt::red, "00001001", false},
    };
    for (const Case& c : cases) {
        // All these values are set before each open because the window reads the invoice to show
        // from them.
        dm_->FormMode = c.mode;
        dm_->InvoiceCode = kRollCode;
        dm_->InvoiceNo = "00001001";
        dm_->RefundedInvoiceCode = kRollCode;
        dm_->RefundedInvoiceNo = "00001001";
        auto f = open();
        EXPECT_EQ(f->windowTitle().endsWith(c.mode == 6 ? QStringLiteral("[发票重打]") : QStringLiteral("[退票]")), true);
        EXPECT_EQ(text(*f, "小写"), c.total) << c.mode;
        EXPECT_EQ(color(*f, "小写"), c.color) << c.mode;
        EXPECT_EQ(text(*f, "合计人民币"), QString::fromUtf8(c.capital)) << c.mode;
        EXPECT_EQ(color(*f, "合计人民币"), c.color) << c.mode;
        EXPECT_EQ(text(*f, "数量1"), "1.5") << c.mode;
        EXPECT_EQ(text(*f, "单价1"), "5.00") << c.mode;
        EXPECT_EQ(text(*f, "金额2"), "5.00") << c.mode;
        EXPECT_EQ(text(*f, "项目2"), QStringLiteral("打印纸")) << c.mode;
        EXPECT_EQ(text(*f, "付款单位"), QString::fromUtf8(c.payer)) << c.mode;
        EXPECT_EQ(combo(*f, "行业分类")->currentText(), QStringLiteral("商业")) << c.mode;
        // Only the reshown invoice displays the stored tax control code, grouped in fours.
        EXPECT_EQ(text(*f, "税控码") == "0000 0000 1200 0000 3456", c.skm) << c.mode;
        // In both modes the stored contents can't be edited or printed.
        EXPECT_FALSE(edit(*f, "数量1")->isEnabled()) << c.mode;
        EXPECT_FALSE(combo(*f, "付款单位")->isEnabled()) << c.mode;
        EXPECT_FALSE(child<QToolButton>(f.get(), "tlbbPrint")->isEnabled()) << c.mode;
        if (c.mode == 4) {
            EXPECT_EQ(color(*f, "金额1"), QColor(Qt::red));
        }
    }
}

TEST_F(InvoiceWindow, CopiesThePreviousNormalInvoiceOfTheCode)
{
    // Invoices 101 and 102 are normal and 103 is kind 2, all on the roll code. Invoice 104 is
    // normal but on another code.
    storeInvoice(101, "1", "10", QStringLiteral("甲公司"), {{QStringLiteral("一号货"), "1", "10", "10"}}, QStringLiteral("工业"));
    storeInvoice(102, "1", "20", QStringLiteral("乙公司"), {{QStringLiteral("二号货"), "2", "10", "20"}}, QStringLiteral("商业"));
    storeInvoice(103, "2", "20", QStringLiteral("00000102"), {{QStringLiteral("三号货"), "2", "10", "20"}}, QStringLiteral("其他"));
    storeInvoice(104, "1", "30", QStringLiteral("丙公司"), {{QStringLiteral("别的卷"), "1", "30", "30"}}, QStringLiteral("其他"),
                 QStringLiteral("01100000000000099999"));
    dm_->CopyPreviousItems = "1";
    auto f = open();
    // The copy comes from 102, the last normal invoice of the same code. Only its item names and
    // industry are taken; payer, quantity and amount are left empty.
    EXPECT_EQ(text(*f, "项目1"), QStringLiteral("二号货"));
    EXPECT_EQ(combo(*f, "行业分类")->currentText(), QStringLiteral("商业"));
    EXPECT_EQ(text(*f, "付款单位"), "");
    EXPECT_EQ(text(*f, "数量1"), "");
    EXPECT_EQ(text(*f, "金额1"), ".00");
    EXPECT_TRUE(texts().isEmpty());

    // With no stored headers the copy finds nothing. The window reports it once and still opens,
    // with empty rows.
    Db::exec("delete from fp_zb");
    auto fresh = open();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("您设置了从上张发票取内容,但系统无法取到该张发票内容!")});
    EXPECT_EQ(text(*fresh, "项目1"), "");
}

TEST_F(InvoiceWindow, MainListReprintChecks)
{
    int opened = 0;
    // Replaces the atZckp window. Number 42 must arrive as the eight-digit text 00000042, with
    // FormMode 6.
    registerWindow("atZckp", [&](QWidget*) {
        ++opened;
        EXPECT_EQ(dm_->FormMode, 6);
        EXPECT_EQ(dm_->InvoiceCode, kRollCode);
        EXPECT_EQ(dm_->InvoiceNo, "00000042");
    });
    struct Case { const char* fpbz; QString fpmc; const char* message; };
    // Flag 3 is refused, as is a stored template name that differs from dm_->TemplateName. Flags 1
    // and 2 with the current template open the reprint window.
    const Case cases[] = {
        {"3", dm_->TemplateName, "作废票不能打印!"},
        {"1", QStringLiteral("别的发票"), "当前发票模板与开票模板不一致，请重换正确的模板再尝试重打!"},
        {"1", dm_->TemplateName, ""},
        {"2", dm_->TemplateName, ""},
    };
    int expectedOpens = 0;
    for (const Case& c : cases) {
        dialogs_->service().clear();
        Invoice::openStoredInvoice(nullptr, kRollCode, 42, c.fpbz, c.fpmc);
        // An empty message marks a case that must open the window, so only those cases raise the
        // expected count.
        if (*c.message)
            EXPECT_EQ(dialogs_->service().lastText(), QString::fromUtf8(c.message));
        else
            ++expectedOpens;
        EXPECT_EQ(opened, expectedOpens) << c.fpbz;
    }
}

TEST_F(InvoiceWindow, PreviewShowsTheValuesAsEntered)
{
    auto f = open();
    type(edit(*f, "数量1"), "3");
    edit(*f, "单价1")->selectAll(); // as tabbing into the field does
    type(edit(*f, "单价1"), "2.50");
    combo(*f, "付款单位")->setEditText(QStringLiteral("张三公司"));
    QStringList shown;
    // The preview is modal, so click() returns only once it closes. A zero timer queued before the
    // click runs inside its event loop, collects its label texts and closes it.
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_TRUE(modal);
        EXPECT_EQ(modal->windowTitle(), QStringLiteral("打印预览"));
        for (QLabel* l : modal->findChildren<QLabel*>())
            shown << l->text();
        modal->close();
    });
    f->show();
    child<QToolButton>(f.get(), "tlbbPreview")->click();
    // 3 × 2.50 gives 7.50, and its capital text is shown as well.
    EXPECT_TRUE(shown.contains("7.50"));
    EXPECT_TRUE(shown.contains(QStringLiteral("张三公司")));
    EXPECT_TRUE(shown.contains(QStringLiteral("柒元伍角整")));
    EXPECT_FALSE(shown.contains(".00")); // untouched amount fields are not shown
}

TEST_F(InvoiceWindow, FeeDigitBoxesAndDateGroupsOfAFeeForm)
{
    // Writes its own layout to the template folder. Every Edit belongs to table fp_fy; the six
    // digit boxes have no field.
    QFile layout(root() + "/Template/kpfile/70143.xml");
    ASSERT_TRUE(layout.open(QIODevice::WriteOnly));
    QString xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Template Name=\"70143\" Items1=\"1\" Scaling=\"1.0\">\n";
    const auto item = [](const QString& name, const QString& field, const QString& mask, int dot, int x) {
        return QStringLiteral("  <Edit x0=\"%1\" y0=\"10\" x1=\"%2\" y1=\"30\" Name=\"%3\" FontSize=\"9\" Mask=\"%4\" "
                              "ReadOnly=\"FALSE\" Table=\"fp_fy\" Field=\"%5\" LimitText=\"12\" DotMax=\"%6\"/>\n")
            .arg(x).arg(x + 50).arg(name, mask, field).arg(dot);
    };
    xml += item(QStringLiteral("费用1"), "fy1", "MONEY", 2, 0) + item(QStringLiteral("费用2"), "fy2", "MONEY", 2, 60) +
           item(QStringLiteral("杂费合计"), "zfhj", "MONEY", 2, 120);
    // x grows by 60 before each use, so the boxes sit at 240 through 540, clear of the fee items
    // before them and the date group from 600 on.
    int x = 180;
    for (const QString& box : {QStringLiteral("千位"), QStringLiteral("百位"), QStringLiteral("拾位"),
                               QStringLiteral("元位"), QStringLiteral("角位"), QStringLiteral("分位")})
        xml += item(box, "", "TEXT", 0, x += 60);
    xml += item(QStringLiteral("年1"), "yy1", "NUMBER", 0, 600) + item(QStringLiteral("月1"), "mm1", "NUMBER", 0, 660) +
           item(QStringLiteral("日1"), "dd1", "NUMBER", 0, 720);
    xml += "</Template>\n";
    layout.write(xml.toUtf8());
    layout.close();
    dm_->TemplateFile = "70143.xml";
    auto f = open();
    ASSERT_EQ(f->pictureName(), "70143");

    // 1234.5 + 0.06 = 1234.56. Its digits from thousands down to cents are 1 2 3 4 5 6, written as
    // capital numerals.
    edit(*f, "费用1")->setText("1234.5");
    edit(*f, "费用2")->setText("0.06");
    EXPECT_EQ(text(*f, "杂费合计"), "1234.56");
    const QStringList boxes = {"千位", "百位", "拾位", "元位", "角位", "分位"};
    QStringList digits;
    for (const QString& b : boxes)
        digits << text(*f, b);
    EXPECT_EQ(digits, (QStringList{"壹", "贰", "叁", "肆", "伍", "陆"}));
    // -20 + 0.06 = -19.94. The thousands box takes the refund mark and the tens box the 1 of 19,
    // in red.
    edit(*f, "费用1")->setText("-20");
    EXPECT_EQ(text(*f, "杂费合计"), "-19.94");
    EXPECT_EQ(text(*f, "千位"), QStringLiteral("(退)"));
    EXPECT_EQ(text(*f, "拾位"), QStringLiteral("壹"));
    EXPECT_EQ(color(*f, "拾位"), QColor(Qt::red));

    // A date group typed as 2007-2-30: leaving the day box says so, and the issue checks stop
    // at the group until it is corrected.
    edit(*f, "年1")->setText("2007");
    edit(*f, "月1")->setText("2");
    edit(*f, "日1")->setText("30");
    // Leaving the day box reports the impossible date and clears the shared flag. ValidData then
    // refuses until the group is corrected.
    f->MyEditDateDayExit(static_cast<TMyEdit*>(edit(*f, "日1")));
    EXPECT_EQ(dialogs_->service().lastText(), QStringLiteral("日期格式非法!"));
    EXPECT_FALSE(Invoice::dateCheckPassed());
    EXPECT_FALSE(f->ValidData());
    EXPECT_EQ(dialogs_->service().lastText(), QStringLiteral("请检查日期格式!"));
    // With the day set to 28, leaving the year box rechecks the whole group and passes.
    edit(*f, "日1")->setText("28");
    f->MyEditDateYearExit(static_cast<TMyEdit*>(edit(*f, "年1")));
    EXPECT_TRUE(Invoice::dateCheckPassed());
    // An empty day also passes when the month box is left, even after the flag was cleared by
    // hand.
    edit(*f, "日1")->clear();
    Invoice::dateCheckPassed() = false;
    f->MyEditDateMonthExit(static_cast<TMyEdit*>(edit(*f, "月1")));
    EXPECT_TRUE(Invoice::dateCheckPassed());

    // A failed check of one window does not stop the first issue of the next, fresh one.
    Invoice::dateCheckPassed() = false;
    auto next = open();
    EXPECT_TRUE(Invoice::dateCheckPassed());
}

TEST_F(InvoiceWindow, GoodsLookUpWhenInventoryIsOn)
{
    Db::exec("insert into qy_blwh(blh,blmc,price) values(1,:n,'3')", {{"n", QStringLiteral("五金")}});
    Db::exec("insert into qy_blmx(pluid,plumc,pyjm,price,kc,blh) values(1,:n,'LS','0.5','10',1)",
             {{"n", QStringLiteral("螺丝")}});
    Db::exec("insert into qy_blmx(pluid,plumc,pyjm,price,kc,blh) values(2,:n,'LM','2','0',1)",
             {{"n", QStringLiteral("螺母")}});
    dm_->InventoryEnabled = 1;
    auto f = open();
    QComboBox* item = combo(*f, "项目1");
    QStringList items;
    for (int i = 0; i < item->count(); ++i)
        items << item->itemText(i);
    // Only 螺丝 has stock, so 螺母, with stock 0, is left out of the first list.
    EXPECT_EQ(items, (QStringList{QStringLiteral("螺丝"), QStringLiteral("五金")})); // goods in stock, then categories

    type(item->lineEdit(), "l");
    QApplication::processEvents();
    // Once a letter is typed, 螺母 is listed despite its empty stock.
    EXPECT_EQ(item->count(), 2); // both goods whose initials begin with L

    // A good or a category fills its own price with quantity 1. An unknown name is reported and
    // cleared, and the row keeps .00 and no quantity.
    struct Case { const char* name; const char* price; const char* qty; const char* message; };
    const Case cases[] = {
        {"螺丝", "0.50", "1", ""},
        {"五金", "3.00", "1", ""},
        {"没有的货", ".00", "", "输入的名称不在库中!"},
    };
    for (const Case& c : cases) {
        auto g = open();
        dialogs_->service().clear();
        QComboBox* box = combo(*g, "项目1");
        box->setEditText(QString::fromUtf8(c.name));
        g->MyComboBoxXmmcExit(static_cast<TMyComboBox*>(box));
        EXPECT_EQ(text(*g, "单价1"), c.price) << c.name;
        EXPECT_EQ(text(*g, "数量1"), c.qty) << c.name;
        EXPECT_EQ(dialogs_->service().lastText(), QString::fromUtf8(c.message)) << c.name;
        if (*c.message) {
            EXPECT_EQ(box->currentText(), "");
        }
    }
}

TEST_F(InvoiceWindow, KeyedRefundShowsTheRefundedNumberAndEnterMovesOn)
{
    // FormMode 5 is a refund keyed by hand. Unlike mode 4, the rows stay editable, while the payer
    // shows the refunded number and is locked.
    dm_->FormMode = 5;
    dm_->RefundedInvoiceNo = "00000777";
    auto f = open();
    EXPECT_TRUE(f->windowTitle().endsWith(QStringLiteral("[退票]")));
    EXPECT_EQ(text(*f, "付款单位"), "00000777");
    EXPECT_FALSE(combo(*f, "付款单位")->isEnabled());
    // The 原发票号 label is shown with that number as well.
    EXPECT_TRUE(f->findChild<QLabel*>(QStringLiteral("原发票号"))->isVisibleTo(f.get()));
    EXPECT_EQ(f->findChild<QLabel*>(QStringLiteral("原发票号"))->text(), "00000777");
    EXPECT_TRUE(edit(*f, "数量1")->isEnabled());

    f->show();
    QApplication::setActiveWindow(f.get());
    edit(*f, "数量1")->setFocus();
    // Return in a row field moves focus on to the next field, as Tab would.
    QTest::keyClick(edit(*f, "数量1"), Qt::Key_Return);
    EXPECT_TRUE(edit(*f, "单价1")->hasFocus());
}

TEST_F(InvoiceWindow, PrintButtonCallsTheInstalledIssueRoad)
{
    int calls = 0;
    // Stands in for issuing. The new invoice reaches it in mode 3 and the reprint in mode 6, each
    // with four rows.
    TfrmZCKP::setIssueRoad([&](TfrmZCKP& w) {
        ++calls;
        EXPECT_EQ(w.mode(), calls == 1 ? 3 : 6);
        EXPECT_EQ(w.rowCount(), 4);
    });
    {
        auto f = open();
        QToolButton* print = child<QToolButton>(f.get(), "tlbbPrint");
        // Unlike in the first test, where no road is installed, print is enabled.
        EXPECT_TRUE(print->isEnabled());
        print->click();
        EXPECT_EQ(calls, 1);
    }
    dm_->FormMode = 6;
    dm_->InvoiceCode = kRollCode;
    dm_->InvoiceNo = "00001001";
    auto reshow = open();
    QToolButton* reprint = child<QToolButton>(reshow.get(), "tlbbPrint");
    EXPECT_TRUE(reprint->isEnabled()); // the reprint goes through the same road
    reprint->click();
    EXPECT_EQ(calls, 2);
    // Clears the road, whose lambda captures this test's counter.
    TfrmZCKP::setIssueRoad({});
}

TEST_F(InvoiceWindow, ClosingAFilledFormAsksFirst)
{
    struct Case {
        const char* what;
        bool filled;
        bool escape; // Esc, else the tool button 退出
        QList<DialogButton> answers;
        bool closed;
    };
    // Only a typed-in form asks before closing. Cancel keeps the window and what was typed, Ok
    // closes it, and Esc and the 退出 button take the same path.
    const Case cases[] = {
        {"Esc on an untouched form", false, true, {}, true},
        {"Esc on a filled form, kept", true, true, {DialogButton::Cancel}, false},
        {"Esc on a filled form, given up", true, true, {DialogButton::Ok}, true},
        {"退出 on a filled form, kept", true, false, {DialogButton::Cancel}, false},
        {"退出 on an untouched form", false, false, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs_->service().clear();
        dialogs_->service().buttonAnswers = c.answers;
        auto f = open();
        f->show();
        QApplication::setActiveWindow(f.get());
        if (c.filled)
            type(edit(*f, "数量1"), "3");
        if (c.escape)
            QTest::keyClick(f.get(), Qt::Key_Escape);
        else
            child<QToolButton>(f.get(), "tlbbClose")->click();
        // Visibility shows whether the close went through.
        EXPECT_EQ(f->isVisible(), !c.closed);
        EXPECT_EQ(texts(), c.filled ? QStringList{QStringLiteral("发票尚未开具,确定放弃已填写的内容并退出吗?")}
                                    : QStringList{});
        if (c.filled && !c.closed) {
            EXPECT_EQ(text(*f, "数量1"), QStringLiteral("3"));
        }
    }
}

TEST_F(InvoiceWindow, ResetGivesDateFieldsTheirMaskThroughTheMaskEdit)
{
    QFile layout(root() + "/Template/kpfile/77777.xml");
    ASSERT_TRUE(layout.open(QIODevice::WriteOnly));
    // The layout has one text edit and one Datetime item with the DATE mask, which the window
    // builds as a TMyMaskEdit.
    layout.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Template Name=\"77777\" Items1=\"1\" Scaling=\"1.0\">\n"
                 "  <Edit x0=\"0\" y0=\"0\" x1=\"50\" y1=\"20\" Name=\"x\" FontSize=\"9\" Mask=\"TEXT\" ReadOnly=\"FALSE\" "
                 "LimitText=\"10\" DotMax=\"0\"/>\n"
                 "  <Datetime x0=\"60\" y0=\"0\" x1=\"160\" y1=\"20\" Name=\"到期日\" FontSize=\"9\" Mask=\"DATE\" "
                 "ReadOnly=\"FALSE\" Field=\"dqrq\" LimitText=\"10\" DotMax=\"0\"/>\n</Template>\n");
    layout.close();
    dm_->TemplateFile = "77777.xml";
    auto f = open();
    auto* date = f->findChild<TMyMaskEdit*>(QStringLiteral("到期日"));
    ASSERT_TRUE(date);
    date->setText("20240305");
    f->tlbbResetClick();
    // A separately built mask edit gives the expected masks, so the check does not depend on how
    // setEditMask translates its mask string.
    TMyMaskEdit expected;
    expected.setEditMask(QStringLiteral("!9999/99/00;1;_"));
    EXPECT_EQ(date->editMask(), expected.editMask());
    EXPECT_EQ(date->inputMask(), expected.inputMask()); // year and month optional, the day required
    // After reset the typed date is gone and the field shows the blank date text.
    EXPECT_EQ(date->maskText(), TMyMaskEdit::kBlankDate);
}

TEST_F(InvoiceWindow, TheSingleInvoiceLimitIsTheDevicesOwn)
{
    dm_->UserInfo.clear(); // not read by a device state refresh: the check reads it
    auto f = open();
    combo(*f, "行业分类")->setCurrentIndex(1);
    combo(*f, "付款单位")->setEditText(QStringLiteral("张三"));
    edit(*f, "收款人")->setText(QStringLiteral("李四"));
    // 100000.01 is 0.01 over the device's single-invoice limit, so the check fails and names the
    // limit.
    edit(*f, "金额1")->setText("100000.01");
    EXPECT_FALSE(f->ValidData());
    EXPECT_EQ(dialogs_->service().lastText(), QStringLiteral("开票金额超出单张开票限额!\r\n当前单张开票限额:100000.00"));
    // The check refilled UserInfo from the device, as its size afterwards shows.
    EXPECT_EQ(dm_->UserInfo.size(), 276);
    // Exactly 100000.00 is within the limit and passes.
    edit(*f, "金额1")->setText("100000.00");
    EXPECT_TRUE(f->ValidData());
}

namespace {
// Records, with each question, whether it was asked from inside a key press being handled, with a
// pop-up list open, and over a shown window.
class WhereAsked : public ScriptedDialogService {
public:
    // Points at a flag that the test sets only while sending the key, so a question asked from
    // inside the key handler records true.
    bool* insideKey = nullptr;
    struct Seen { bool insideKey, popupOpen, parentShown; };
    QList<Seen> seen;
    DialogButton message(QWidget* parent, const QString& title, const QString& text, DialogIcon icon,
                         const QList<DialogButton>& buttons) override
    {
        // Records before delegating, so the scripted answer still applies.
        seen.append({*insideKey, QApplication::activePopupWidget() != nullptr, parent && parent->isVisible()});
        return ScriptedDialogService::message(parent, title, text, icon, buttons);
    }
};
} // namespace

TEST_F(InvoiceWindow, PayerLookUpListEnterMovesOnAndTheNewCustomerQuestionWaitsForTheKey)
{
    addCustomer(1, QStringLiteral("北岸商贸"), "BASM");
    bool insideKey = false;
    // install takes ownership of the new service and hands back the previous one, which the scope
    // guard puts back even when an ASSERT ends the test early.
    auto* service = new WhereAsked;
    service->insideKey = &insideKey;
    auto previous = DialogService::install(std::unique_ptr<DialogService>(service));
    const auto restore = qScopeGuard([&] { DialogService::install(std::move(previous)); });

    struct Case { const char* what; Qt::Key key; const char* typedAfter; };
    // Return in the open list, and Tab after a long new name typed into the list, must both move
    // on and ask about the new customer.
    const Case cases[] = {
        {"Enter in the open list moves on like Tab", Qt::Key_Return, ""},
        {"Tab after a long new name", Qt::Key_Tab, "有限公司北岸商贸有限公司北岸商贸有限公司北岸商贸有限公司北岸商贸有限公司"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        service->seen.clear();
        service->shown.clear();
        service->buttonAnswers = {DialogButton::No};
        auto f = open();
        f->show();
        QApplication::setActiveWindow(f.get());
        QComboBox* payer = combo(*f, "付款单位");
        payer->lineEdit()->setFocus();
        QTest::keyClicks(payer->lineEdit(), "b");
        QApplication::processEvents();
        QWidget* list = payer->completer()->popup();
        ASSERT_TRUE(list->isVisible());
        // Sent to the open list one character at a time, which makes the name long and unknown.
        for (const QChar ch : QString::fromUtf8(c.typedAfter)) // typed while the list is open
            QTest::sendKeyEvent(QTest::Click, list, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        // The flag brackets only the key click. processEvents afterwards lets deferred work run,
        // and the question must come then: outside the key, with the list closed and the window
        // shown.
        insideKey = true;
        QTest::keyClick(list, c.key);
        insideKey = false;
        QApplication::processEvents();
        // Either key moves focus to the identity field.
        EXPECT_TRUE(edit(*f, "付款方个人身份证号或识别号")->hasFocus());
        // Exactly one question, the new customer one, answered No.
        ASSERT_EQ(service->texts(), QStringList{QStringLiteral("输入的客户信息是新，是否保存?")});
        EXPECT_FALSE(service->seen[0].insideKey);
        EXPECT_FALSE(service->seen[0].popupOpen);
        EXPECT_TRUE(service->seen[0].parentShown);
    }
}

TEST_F(InvoiceWindow, TabGoesRoundTheFormFromItsFirstField)
{
    auto f = open();
    f->show();
    QApplication::setActiveWindow(f.get());
    QApplication::processEvents();
    // A drop-down's line edit has no object name of its own, so the drop-down's name is reported
    // instead.
    auto focused = [] {
        QWidget* w = QApplication::focusWidget();
        if (w && !w->objectName().isEmpty())
            return w->objectName();
        return w && w->parentWidget() ? w->parentWidget()->objectName() : QString(); // a drop-down's line edit
    };
    // The form opens in its first field, and Tab from its last field comes back there: the tool
    // bar and the picture's frame are no stops on the way.
    EXPECT_EQ(focused(), QStringLiteral("行业分类"));
    QStringList round;
    // 收款人 is the last field, so three Tabs must wrap around to the first three fields.
    edit(*f, "收款人")->setFocus();
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        round << focused();
    }
    EXPECT_EQ(round, (QStringList{QStringLiteral("行业分类"), QStringLiteral("付款单位"), QStringLiteral("付款方个人身份证号或识别号")}));
}
