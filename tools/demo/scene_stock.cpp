/*
 * Runs inventory end to end. It switches to the inventory template through the main window's
 * template chooser and stops if that fails or inventory is not enabled. It then adds a new
 * category, two goods in that category and a purchase of the first good. Next it reads that good's
 * stock, issues an invoice selling 5 of it and reads the stock again. Each window is handled by a
 * callback registered before the action or button that opens it. Printing goes to PDF when no
 * printer is found, and the previous template is chosen again at the end.
 */
#include "tools/demo/scenes.h"
#include "tools/demo/sceneparts.h"
#include "tools/demo/photographedboxes.h"

#include "app/main/tfrmmain.h"
#include "core/datamodule.h"
#include "core/dialogs/dialogservice.h"
#include "core/localconfig.h"
#include "core/windowregistry.h"
#include "invoice/tfrmzckp.h"
#include "masterdata/goods.h"
#include "masterdata/goodsbrowser.h"
#include "masterdata/tfrmblwh.h"
#include "masterdata/tfrmblwhaddoredit.h"
#include "masterdata/tfrmdpwh.h"
#include "masterdata/tfrmjhd.h"
#include "masterdata/tfrmjhdadd.h"
#include "masterdata/tfrmkcpd.h"
#include "masterdata/tfrmwhaddoredit.h"
#include "print/invoiceprinter.h"
#include "print/tfrmdkmb.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <memory>

namespace {

using SceneParts::openAndRun;
using SceneParts::whenUp;

// The template chosen for this scene, compared with DataModule1->TemplateFile to confirm the
// switch.
const QString kStockTemplate = QStringLiteral("00002.xml");
// The good that is bought, sold and counted. showStock and the invoice look-up both find it by
// this name.
const QString kGoods = QStringLiteral("订书机");

// 更换开票模板 from the main window's menu: the row of `file` chosen and confirmed.
bool chooseTemplate(DemoContext& ctx, QWidget* mainWindow, const QString& file, const QString& shot)
{
    // Only a TfrmMain has the atopen action. For any other window, or when the action is disabled,
    // the function returns false.
    auto* main = qobject_cast<TfrmMain*>(mainWindow);
    QAction* action = main ? main->action(QStringLiteral("atopen")) : nullptr;
    if (!action || !action->isEnabled()) {
        DemoContext::say(QStringLiteral("更换开票模板 is not available"));
        return false;
    }
    whenUp<TfrmDkmb>([&ctx, file, shot](TfrmDkmb& w) {
        for (int i = 0; i < w.lvtemplate->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = w.lvtemplate->topLevelItem(i);
            // Every top-level row whose second column equals file is selected, and the last match
            // becomes current.
            if (item->text(1) == file) {
                w.lvtemplate->setCurrentItem(item);
                item->setSelected(true);
            }
        }
        if (!shot.isEmpty())
            ctx.save(&w, shot);
        w.bbtnOk->click();
    }, SceneParts::AfterStep::CloseIfUp);
    action->trigger();
    // Success is judged from the template actually in use after the dialog closes, not from
    // whether a row was found.
    return DataModule1->TemplateFile == file;
}

// The stock window on the category of the goods, its row selected; returns its stock figure.
QString showStock(DemoContext& ctx, QWidget* mainWindow, int category, const QString& shot)
{
    QString stock;
    openAndRun<TfrmKcpd>(mainWindow, QStringLiteral("atKcpd"), [&](TfrmKcpd& w) {
        w.browser->selectCategory(category);
        // Rows are selected in turn until the good's name matches. If it never matches, the last
        // row stays selected and its stock is the one read.
        for (int r = 0; r < w.browser->rowCount(); ++r) {
            w.browser->selectRow(r);
            if (w.browser->currentValue(QStringLiteral("plumc")).toString() == kGoods)
                break;
        }
        // The kc value of the selected row is formatted as a quantity for the log.
        stock = Masterdata::quantityText(Money::fromVariant(w.browser->currentValue(QStringLiteral("kc"))));
        DemoContext::pause(200);
        ctx.save(&w, shot);
        w.tlbbExit->click();
    }, SceneParts::AfterStep::CloseIfUp);
    return stock;
}

void setText(TfrmZCKP& w, const QString& name, const QString& text)
{
    if (const TfrmZCKP::Field* f = w.fieldByName(name))
        w.setFieldText(*f, text);
}

void typeInto(TfrmZCKP& w, const QString& name, const QString& keys)
{
    const TfrmZCKP::Field* f = w.fieldByName(name);
    if (auto* e = f ? qobject_cast<QLineEdit*>(f->widget) : nullptr) {
        e->setFocus();
        DemoContext::pause(100);
        e->selectAll();
        QTest::keyClicks(e, keys);
    }
}

// 正常开票 with one row of the goods, found by its pinyin initials and sold from stock.
void sellFromStock(DemoContext& ctx, QWidget* mainWindow, const QString& quantity)
{
    // The quantity is copied because the callback runs after the bbtnZckp click below.
    whenUp<TfrmZCKP>([&ctx, quantity](TfrmZCKP& w) {
        setText(w, QStringLiteral("付款单位"), QStringLiteral("北岸商贸有限公司"));
        setText(w, QStringLiteral("收款人"), QStringLiteral("王五"));
        if (const TfrmZCKP::Field* f = w.fieldByName(QStringLiteral("行业分类")))
            if (auto* box = qobject_cast<QComboBox*>(f->widget))
                box->setCurrentIndex(box->findText(QStringLiteral("商业")));
        const TfrmZCKP::Field* item = w.fieldByName(QStringLiteral("项目1"));
        auto* box = item ? qobject_cast<QComboBox*>(item->widget) : nullptr;
        if (!box) {
            DemoContext::say(QStringLiteral("the form has no 项目1"));
            return;
        }
        box->setFocus();
        // Typing DSJ, the good's pinyin initials as entered when it was added, triggers the item
        // look-up.
        QTest::keyClicks(box, QStringLiteral("DSJ"));
        DemoContext::pause(300);
        DemoContext::say(QStringLiteral("项目1 look-up: ") + QString::number(box->count()) + QStringLiteral(" goods"));
        // If the completer's popup is not showing, the combo's own list is opened. Its window is
        // photographed as the list instead.
        QWidget* popup = box->completer() ? box->completer()->popup() : nullptr;
        if (!popup || !popup->isVisible()) {
            box->showPopup();
            DemoContext::pause(200);
            popup = box->view()->window();
        }
        ctx.save(&w, QStringLiteral("66-invoice-goods-lookup.png"));
        if (popup && popup->isVisible())
            ctx.save(popup, QStringLiteral("66-invoice-goods-list.png"));
        // Picks the good from the combo's items, or types its name when the look-up did not list
        // it.
        const int at = box->findText(kGoods);
        if (at >= 0)
            box->setCurrentIndex(at);
        else
            box->setEditText(kGoods);
        // Both popups are closed so that they do not cover the form or take the keys typed next.
        box->hidePopup();
        if (popup && popup->isVisible())
            popup->hide();
        // Leaving the item fills its price and a quantity of 1; the quantity is then typed.
        typeInto(w, QStringLiteral("数量1"), quantity);
        if (auto* price = w.fieldByName(QStringLiteral("单价1"))) {
            // A price is typed only when leaving the item left 单价1 empty. 18.00 matches the price
            // given to the good when it was added.
            if (auto* e = qobject_cast<QLineEdit*>(price->widget); e && e->text().trimmed().isEmpty()) {
                DemoContext::say(QStringLiteral("leaving 项目1 left 单价1 empty: the price is typed"));
                typeInto(w, QStringLiteral("单价1"), QStringLiteral("18.00"));
            }
        }
        // Moving focus to 收款人 with a tab reason makes the quantity field lose focus as if the
        // operator had tabbed away.
        if (auto* payee = w.fieldByName(QStringLiteral("收款人")))
            payee->widget->setFocus(Qt::TabFocusReason);
        DemoContext::pause(200);
        ctx.save(&w, QStringLiteral("67-invoice-filled.png"));
        {
            PhotographedBoxes boxes(ctx, QStringLiteral("68-paper-prompt.png"));
            w.tlbbPrint->click();
        }
        ctx.save(&w, QStringLiteral("69-invoice-issued.png"));
        w.close();
    }, SceneParts::AfterStep::CloseIfUp);
    if (QPushButton* b = mainWindow->findChild<QPushButton*>(QStringLiteral("bbtnZckp")))
        b->click();
    else
        DemoContext::say(QStringLiteral("正常开票 is not available"));
}

} // namespace

// Inventory at work: the inventory template chosen, a category and two goods, a purchase, the
// stock, an invoice that sells from it, and the stock again; the template is then put back.
void sceneStock(DemoContext& ctx, QWidget* mainWindow)
{
    // Saved so the template can be restored at the end.
    const QString previousTemplate = DataModule1->TemplateFile;
    // The scene stops here if the switch failed or inventory is off. When the switch worked but
    // inventory is off, the inventory template stays chosen.
    if (!chooseTemplate(ctx, mainWindow, kStockTemplate, QStringLiteral("60-template-inventory.png")) ||
        DataModule1->InventoryEnabled != 1) {
        DemoContext::say(QStringLiteral("the inventory template is not in use"));
        return;
    }
    DemoContext::pause(300);
    ctx.save(mainWindow, QStringLiteral("61-main-window-inventory.png"));

    // The new category number is one above the highest existing one, and at least 1. With
    // categories 1 and 3 it is 4; with none it is 1.
    int category = 1;
    for (const Masterdata::Category& c : Masterdata::Categories::all())
        category = qMax(category, c.blh + 1);
    openAndRun<TfrmBlwh>(mainWindow, QStringLiteral("atBlwh"), [&](TfrmBlwh& list) {
        whenUp<TfrmBlwhAddOrEdit>([&](TfrmBlwhAddOrEdit& w) {
            w.edtBlh->setText(QString::number(category));
            w.edtBlmc->setText(QStringLiteral("办公设备"));
            w.edtPrice->setText(QStringLiteral("20.00"));
            w.cbSm->setCurrentIndex(0);
            ctx.save(&w, QStringLiteral("62-category-add.png"));
            w.bbtnOkClick();
        }, SceneParts::AfterStep::CloseIfUp);
        list.addClick();
        list.close();
    }, SceneParts::AfterStep::CloseIfUp);

    openAndRun<TfrmDpwh>(mainWindow, QStringLiteral("atBlmx"), [&](TfrmDpwh& list) {
        struct New {
            QString name, initials, price;
        };
        for (const New& g : {New{kGoods, QStringLiteral("DSJ"), QStringLiteral("18.00")},
                             New{QStringLiteral("墨水"), QStringLiteral("MS"), QStringLiteral("5.50")}}) {
            // g and category are copied because the callback runs after this loop iteration.
            whenUp<TfrmWhAddOrEdit>([&ctx, g, category](TfrmWhAddOrEdit& w) {
                w.edtPlumc->setText(g.name);
                w.edtPyjm->setText(g.initials);
                w.edtPrice->setText(g.price);
                w.edtPrice1->setText(g.price);
                // Selects the new category by its number. If the combo has no entry with that
                // number, findData returns -1 and nothing is selected.
                w.cbBlh->setCurrentIndex(w.cbBlh->findData(category));
                if (g.name == kGoods)
                    ctx.save(&w, QStringLiteral("63-goods-add.png"));
                w.bbtnOkClick();
            }, SceneParts::AfterStep::CloseIfUp);
            list.tlbbAddClick();
        }
        list.close();
    }, SceneParts::AfterStep::CloseIfUp);

    openAndRun<TfrmJhd>(mainWindow, QStringLiteral("atJhd"), [&](TfrmJhd& list) {
        whenUp<TfrmJhdAdd>([&ctx](TfrmJhdAdd& w) {
            w.cbGys->setCurrentIndex(0);
            // The purchase is for the good added above, chosen by name. The supplier is simply the
            // first entry.
            w.cbPlu->setCurrentIndex(w.cbPlu->findText(kGoods));
            w.edtJhprice->setText(QStringLiteral("12.00"));
            w.edtJhsl->setText(QStringLiteral("30"));
            w.edtJsr->setText(QStringLiteral("张明"));
            ctx.save(&w, QStringLiteral("64-purchase-add.png"));
            w.bbtnOkClick();
        }, SceneParts::AfterStep::CloseIfUp);
        list.addClick();
        list.close();
    }, SceneParts::AfterStep::CloseIfUp);

    const QString before = showStock(ctx, mainWindow, category, QStringLiteral("65-stock-before.png"));
    DemoContext::say(kGoods + QStringLiteral(" in stock: ") + before);

    // The previous print/pdf value is restored after the sale, whether or not it was changed here.
    if (isWindowRegistered(QStringLiteral("atZckp"))) {
        // Without a print queue the prints go to PDF files beside the screenshots.
        const QString pdf = LocalConfig::value(QStringLiteral("print/pdf"));
        if (!PrintOutput::printerAvailable())
            LocalConfig::setValue(QStringLiteral("print/pdf"), ctx.dir() + QStringLiteral("/pdf/"));
        QDir().mkpath(ctx.dir() + QStringLiteral("/pdf"));
        sellFromStock(ctx, mainWindow, QStringLiteral("5"));
        LocalConfig::setValue(QStringLiteral("print/pdf"), pdf);
    }

    const QString after = showStock(ctx, mainWindow, category, QStringLiteral("70-stock-after.png"));
    DemoContext::say(kGoods + QStringLiteral(" in stock after the invoice: ") + after);

    // Restores the earlier template only when there was one and it was not this one, with no
    // screenshot.
    if (!previousTemplate.isEmpty() && previousTemplate != kStockTemplate)
        chooseTemplate(ctx, mainWindow, previousTemplate, QString());
}
