/*
 * Walks the master-data and inventory windows and saves a screenshot of each one. For each list
 * window it registers a timed callback for the add dialog and then clicks the list's add button;
 * the callback fills in the dialog, photographs it and confirms it. The list is then photographed
 * with the new entry and closed. A list window of an unexpected type is closed without doing
 * anything. The purchase query, stock and settings windows are only photographed, the query after
 * searching back one month.
 */
#include "tools/demo/scenes.h"

#include "masterdata/goodsbrowser.h"
#include "masterdata/tfrmblwh.h"
#include "masterdata/tfrmblwhaddoredit.h"
#include "masterdata/tfrmdpwh.h"
#include "masterdata/tfrmjhd.h"
#include "masterdata/tfrmjhdadd.h"
#include "masterdata/tfrmjhdcx.h"
#include "masterdata/tfrmkcpd.h"
#include "masterdata/tfrmkhxxaddoredit.h"
#include "masterdata/tfrmkhxxwh.h"
#include "masterdata/tfrmwhaddoredit.h"
#include "masterdata/tfrmxtsz.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QTimer>

namespace {
// Runs fn on the next modal window of type T, once it is up.
template <typename T>
void whenUp(std::function<void(T*)> fn)
{
    // Checked only once, after 400 ms. If the active modal window is not a T at that moment, fn
    // never runs. The timer is therefore set before the click that opens the window.
    QTimer::singleShot(400, [fn] {
        if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget())) {
            fn(w);
            if (w->isVisible()) // refused: the message was shown, go on
                w->reject();
        }
    });
}
} // namespace

// Master data and inventory: a supplier, a category, two goods, a purchase and the stock.
void sceneMasterdata(DemoContext& ctx, QWidget* mainWindow)
{
    ctx.openAction(QStringLiteral("atKhwh"), mainWindow, [&ctx](QWidget* modal) {
        auto* list = qobject_cast<TfrmKhxxWh*>(modal);
        // The comma operator closes the window and then returns from the void lambda.
        if (!list)
            return modal->close(), void();
        // Registered before addClick so the timer can fire while the add dialog opened by that
        // click is up.
        whenUp<TfrmKhxxAddOrEdit>([&ctx](TfrmKhxxAddOrEdit* w) {
            w->edtKhmc->setText(QStringLiteral("北京宏达文具批发有限公司"));
            w->edtPyjm->setText(QStringLiteral("BJHDWJPFYXGS"));
            w->edtLxdh->setText(QStringLiteral("010-62345678"));
            w->cbGysbz->setChecked(true);
            ctx.save(w, QStringLiteral("40-customer-add.png"));
            w->bbtnOkClick();
        });
        list->addClick();
        ctx.save(list, QStringLiteral("41-customers.png"));
        list->close();
    });

    ctx.openAction(QStringLiteral("atBlwh"), mainWindow, [&ctx](QWidget* modal) {
        auto* list = qobject_cast<TfrmBlwh*>(modal);
        if (!list)
            return modal->close(), void();
        whenUp<TfrmBlwhAddOrEdit>([&ctx](TfrmBlwhAddOrEdit* w) {
            w->edtBlh->setText(QStringLiteral("1"));
            w->edtBlmc->setText(QStringLiteral("文具"));
            w->edtPrice->setText(QStringLiteral("10.00"));
            w->cbSm->setCurrentIndex(0);
            ctx.save(w, QStringLiteral("42-category-add.png"));
            w->bbtnOkClick();
        });
        list->addClick();
        ctx.save(list, QStringLiteral("43-categories.png"));
        list->close();
    });

    ctx.openAction(QStringLiteral("atBlmx"), mainWindow, [&ctx](QWidget* modal) {
        auto* list = qobject_cast<TfrmDpwh*>(modal);
        if (!list)
            return modal->close(), void();
        const QList<QPair<QString, QString>> goods = {{QStringLiteral("钢笔"), QStringLiteral("12.50")},
                                                      {QStringLiteral("笔记本"), QStringLiteral("6.80")}};
        for (const auto& [name, price] : goods) {
            // The name and price are copied into each callback because it runs after the loop
            // variable has moved on.
            whenUp<TfrmWhAddOrEdit>([&ctx, name = name, price = price](TfrmWhAddOrEdit* w) {
                w->edtPlumc->setText(name);
                w->edtPrice->setText(price);
                w->edtPrice1->setText(price);
                w->cbBlh->setCurrentIndex(0);
                // Only the first of the two goods is photographed.
                if (name == QStringLiteral("钢笔"))
                    ctx.save(w, QStringLiteral("44-goods-add.png"));
                w->bbtnOkClick();
            });
            list->tlbbAddClick();
        }
        // The categories are reloaded before the screenshot of the goods list.
        list->browser->loadCategories();
        ctx.save(list, QStringLiteral("45-goods.png"));
        list->close();
    });

    ctx.openAction(QStringLiteral("atJhd"), mainWindow, [&ctx](QWidget* modal) {
        auto* list = qobject_cast<TfrmJhd*>(modal);
        if (!list)
            return modal->close(), void();
        whenUp<TfrmJhdAdd>([&ctx](TfrmJhdAdd* w) {
            w->cbGys->setCurrentIndex(0);
            w->cbPlu->setCurrentIndex(0);
            w->edtJhprice->setText(QStringLiteral("8.00"));
            w->edtJhsl->setText(QStringLiteral("20"));
            w->edtJsr->setText(QStringLiteral("张明"));
            ctx.save(w, QStringLiteral("46-purchase-add.png"));
            w->bbtnOkClick();
        });
        list->addClick();
        ctx.save(list, QStringLiteral("47-purchases.png"));
        list->close();
    });

    ctx.openAction(QStringLiteral("atJhdcx"), mainWindow, [&ctx](QWidget* modal) {
        if (auto* query = qobject_cast<TfrmJhdcx*>(modal)) {
            // Searches from one month before today.
            query->dtpQsrq->setDate(QDate::currentDate().addMonths(-1));
            query->bbtnOkClick();
        }
        ctx.save(modal, QStringLiteral("48-purchase-query.png"));
        modal->close();
    });

    ctx.openAction(QStringLiteral("atKcpd"), mainWindow, [&ctx](QWidget* modal) {
        ctx.save(modal, QStringLiteral("49-stock.png"));
        modal->close();
    });

    ctx.openAction(QStringLiteral("atXtsz"), mainWindow, [&ctx](QWidget* modal) {
        ctx.save(modal, QStringLiteral("50-settings.png"));
        modal->close();
    });
}
