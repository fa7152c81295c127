/*
 * Fills a normal invoice form for pictures and then discards it. sceneInvoice seeds two customers,
 * sets DataModule1 flags, and starts a 200 ms poll before opening the atZckp action. When a
 * TfrmZCKP becomes the active modal, fillInvoice types the payer initials, sets item names,
 * quantities and prices, photographs each stage and closes the form with reject.
 */
#include "tools/demo/scenes.h"

#include "core/datamodule.h"
#include "core/db/database.h"
#include "invoice/tfrmzckp.h"
#include "masterdata/customers.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

namespace {
// Types text into a widget key by key, as the keyboard would.
void typeInto(QWidget* w, const QString& text)
{
    w->setFocus();
    for (QChar c : text) {
        // Upper-casing gives the key code Qt uses for Latin letters and digits, and the period has
        // its own key. The event still carries the typed character itself as its text.
        int key = c.toUpper().unicode();
        if (c == QLatin1Char('.'))
            key = Qt::Key_Period;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
        DemoContext::pause(60);
    }
}

void ensureCustomer(const QString& name)
{
    // The customer is added only when no customer of that name is found, so running the
    // demonstration again does not add it twice.
    if (!Masterdata::Customers::findByName(DataModule1->TaxpayerId, name))
        Masterdata::Customers::addFromInvoice(DataModule1->TaxpayerId, name, false);
}

void fillInvoice(DemoContext& ctx, TfrmZCKP* frm)
{
    ctx.save(frm, QStringLiteral("20-invoice-open.png"));
    auto* payer = frm->findChild<QComboBox*>(QStringLiteral("付款单位"));
    if (payer && payer->lineEdit()) {
        // "zs" is typed key by key so that the combo box reacts as it does to a keyboard. Any
        // popup list is photographed, the first entry is taken, and the popup is hidden.
        typeInto(payer->lineEdit(), QStringLiteral("zs"));
        DemoContext::pause(300);
        ctx.save(frm, QStringLiteral("21-invoice-payer-initials.png"));
        if (QWidget* list = QApplication::activePopupWidget())
            ctx.save(list, QStringLiteral("21-invoice-payer-list.png"));
        if (payer->count() > 0)
            payer->setEditText(payer->itemText(0));
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->hide();
    }
    auto* industry = frm->findChild<QComboBox*>(QStringLiteral("行业分类"));
    if (industry)
        industry->setCurrentIndex(1);
    const QList<QPair<QString, QString>> typing = {
        {QStringLiteral("数量1"), QStringLiteral("3")},   {QStringLiteral("单价1"), QStringLiteral("2.50")},
        {QStringLiteral("数量2"), QStringLiteral("2")},   {QStringLiteral("单价2"), QStringLiteral("25")},
    };
    // Item names are set directly as edit text. Quantities and prices are cleared first and then
    // typed key by key.
    for (const QString& item : {QStringLiteral("项目1"), QStringLiteral("项目2")})
        if (auto* box = frm->findChild<QComboBox*>(item))
            box->setEditText(item.endsWith(QLatin1Char('1')) ? QStringLiteral("办公用品") : QStringLiteral("复印纸"));
    for (const auto& [name, text] : typing)
        if (auto* e = frm->findChild<QLineEdit*>(name)) {
            e->clear();
            typeInto(e, text);
        }
    if (auto* payee = frm->findChild<QLineEdit*>(QStringLiteral("收款人")); payee && payee->text().isEmpty())
        payee->setText(QStringLiteral("李会计"));
    DemoContext::pause(200);
    ctx.save(frm, QStringLiteral("22-invoice-two-rows.png"));
    DemoContext::say(QStringLiteral("小写: ") + frm->findChild<QLineEdit*>(QStringLiteral("小写"))->text() +
                     QStringLiteral("  合计人民币: ") + frm->findChild<QLineEdit*>(QStringLiteral("合计人民币"))->text());
    frm->reject();
}
} // namespace

// 正常开票: the form opens with the device's code and number; a payer typed by its pinyin
// initials, two item rows with quantities and prices.
void sceneInvoice(DemoContext& ctx, QWidget* mainWindow)
{
    ensureCustomer(QStringLiteral("张三贸易有限公司"));
    ensureCustomer(QStringLiteral("赵氏商店"));
    DataModule1->AutoSaveCustomer = QStringLiteral("1");
    DataModule1->AutoSaveItem = QStringLiteral("1");
    DataModule1->FormMode = 3;
    // The window opens after the device reads of its numbering: wait for it to be the modal one.
    QTimer poll;
    // done keeps fillInvoice to a single run. fillInvoice pumps events while it types and pauses,
    // so a later tick could otherwise find the same form still modal and start again.
    bool done = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* frm = qobject_cast<TfrmZCKP*>(QApplication::activeModalWidget());
        if (!frm || done)
            return;
        done = true;
        poll.stop();
        fillInvoice(ctx, frm);
    });
    poll.start(200);
    // The modal callback is empty because the poll does the work. A missing action is only
    // reported, and the poll is stopped either way.
    if (!ctx.openAction(QStringLiteral("atZckp"), mainWindow, [](QWidget*) {}))
        DemoContext::say(QStringLiteral("正常开票 is not available"));
    poll.stop();
}
