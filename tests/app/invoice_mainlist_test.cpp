// A double click on a row of the main window's list shows that stored invoice again (mode 6).
#include "app/main/tfrmmain.h"
#include "core/windowregistry.h"
#include "device/tfrmpackage.h"
#include "tests/invoice/fixture.h"

#include <QDateEdit>
#include <QTableView>

// Stores two invoices in December 2026, one with a line item and a company name and one of kind
// "3" with no items, and registers a capture for the "atZckp" window that records FormMode and
// InvoiceNo. The main list is then refreshed over that month and both rows are double-clicked.
// Only one window may open, in mode 6 for "00001005" with the roll code set; the other row only
// produces the "作废票不能打印!" message.
TEST_F(InvoiceFixture, MainListDoubleClickReShowsTheInvoice)
{
    storeInvoice(1005, "1", "12.5", QStringLiteral("张三公司"), {{QStringLiteral("办公用品"), "1", "12.5", "12.5"}});
    storeInvoice(1006, "3", "0", QString(), {});
    QList<QPair<int, QString>> opened;
    registerWindow("atZckp", [&](QWidget*) { opened.append({dm_->FormMode, dm_->InvoiceNo}); });

    TfrmMain w;
    w.setCommandRunner([](CBaseData& c) { runCommandSync(&c); });
    w.findChild<QDateEdit*>("dtpQsrq")->setDate(QDate(2026, 12, 1));
    w.findChild<QDateEdit*>("dtpZzrq")->setDate(QDate(2026, 12, 31));
    w.RefreshZtxx();
    auto* list = w.findChild<QTableView*>("lvMain");
    ASSERT_EQ(list->model()->rowCount(), 2);
    for (int row = 0; row < 2; ++row)
        emit list->doubleClicked(list->model()->index(row, 0));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first().first, 6);
    EXPECT_EQ(opened.first().second, "00001005");
    EXPECT_EQ(dm_->InvoiceCode, kRollCode);
    EXPECT_TRUE(dialogs_->service().texts().contains(QStringLiteral("作废票不能打印!")));
}
