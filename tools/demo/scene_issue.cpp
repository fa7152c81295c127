#include "tools/demo/scenes.h"

#include "core/dialogs/dialogservice.h"
#include "core/localconfig.h"
#include "core/windowregistry.h"
#include "invoice/tfrmfpkj.h"
#include "invoice/tfrmtpkp.h"
#include "invoice/tfrmzckp.h"
#include "print/invoiceprinter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTimer>

#include <memory>

namespace {

// Runs `step` on the modal window of `actionName` once it is up.
void withModal(DemoContext& ctx, QWidget* mainWindow, const QString& actionName,
               const std::function<void(QWidget*)>& step)
{
    if (!ctx.openAction(actionName, mainWindow, step))
        DemoContext::say(actionName + QStringLiteral(": no window registered"));
}

// Calls `step` once the active modal window is a TfrmZCKP (the runner windows of its start come
// first).
void whenInvoiceWindowIsUp(const std::function<void(TfrmZCKP&)>& step)
{
    auto* poll = new QTimer;
    poll->setInterval(200);
    auto since = std::make_shared<QElapsedTimer>();
    since->start();
    QObject::connect(poll, &QTimer::timeout, [poll, step, since] {
        auto* w = qobject_cast<TfrmZCKP*>(QApplication::activeModalWidget());
        if (!w && since->elapsed() < 30000)
            return;
        poll->stop();
        poll->deleteLater();
        if (w)
            step(*w);
        else
            DemoContext::say(QStringLiteral("the invoice window did not open"));
    });
    poll->start();
}

void typeInto(TfrmZCKP& w, const QString& name, const QString& keys)
{
    const TfrmZCKP::Field* f = w.fieldByName(name);
    if (auto* e = f ? qobject_cast<QLineEdit*>(f->widget) : nullptr) {
        e->clear();
        e->setFocus();
        QTest::keyClicks(e, keys);
    }
}

void setText(TfrmZCKP& w, const QString& name, const QString& text)
{
    if (const TfrmZCKP::Field* f = w.fieldByName(name))
        w.setFieldText(*f, text);
}

// While it lives, real message boxes are shown: the paper prompt is photographed and answered
// Yes, the printer set-up accepted, the next-invoice question answered No.
class PhotographedBoxes {
public:
    explicit PhotographedBoxes(DemoContext& ctx) : ctx_(ctx)
    {
        previous_ = DialogService::install(std::make_unique<WidgetDialogService>());
        QObject::connect(&timer_, &QTimer::timeout, [this] { step(); });
        timer_.start(150);
    }
    ~PhotographedBoxes() { DialogService::install(std::move(previous_)); }

private:
    void step()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            const bool paper = box->text().startsWith(QStringLiteral("请放入发票名称为"));
            if (paper)
                ctx_.save(box, QStringLiteral("21-paper-prompt.png"));
            DemoContext::say(QStringLiteral("[box] ") + box->text());
            for (QAbstractButton* b : box->buttons()) {
                const QString t = b->text();
                const bool yes = t.contains(QStringLiteral("Yes")) || t.contains(QStringLiteral("是"));
                const bool no = t.contains(QStringLiteral("No")) || t.contains(QStringLiteral("否"));
                const bool ok = t.contains(QStringLiteral("OK")) || t.contains(QStringLiteral("确定"));
                if ((paper && yes) || (!paper && no) || (box->buttons().size() == 1 && ok)) {
                    b->click();
                    return;
                }
            }
        } else if (auto* printer = qobject_cast<QPrintDialog*>(modal)) {
            printer->accept();
        }
    }

    DemoContext& ctx_;
    QTimer timer_;
    std::unique_ptr<DialogService> previous_;
};

// The printed page as a picture.
void savePrintedPage(DemoContext& ctx)
{
    const QString pdf = PrintOutput::lastPdfFile();
    if (pdf.isEmpty()) {
        DemoContext::say(QStringLiteral("no PDF printed"));
        return;
    }
    const QString base = ctx.dir() + QStringLiteral("/22-printed-page");
    QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"),
                                                   QStringLiteral("-singlefile"), pdf, base});
    DemoContext::say(QStringLiteral("screenshot: ") + base + QStringLiteral(".png (") + pdf + QLatin1Char(')'));
}

void issueOneInvoice(DemoContext& ctx, QWidget* mainWindow)
{
    whenInvoiceWindowIsUp([&ctx](TfrmZCKP& w) {
        setText(w, QStringLiteral("付款单位"), QStringLiteral("北岸商贸有限公司"));
        setText(w, QStringLiteral("行业分类"), QStringLiteral("商业"));
        setText(w, QStringLiteral("项目1"), QStringLiteral("咨询服务费"));
        typeInto(w, QStringLiteral("数量1"), QStringLiteral("2"));
        typeInto(w, QStringLiteral("单价1"), QStringLiteral("150"));
        setText(w, QStringLiteral("项目2"), QStringLiteral("资料费"));
        typeInto(w, QStringLiteral("数量2"), QStringLiteral("1"));
        typeInto(w, QStringLiteral("单价2"), QStringLiteral("35.50"));
        ctx.save(&w, QStringLiteral("20-invoice-filled.png"));
        {
            PhotographedBoxes boxes(ctx);
            w.tlbbPrint->click();
        }
        ctx.save(&w, QStringLiteral("23-invoice-issued.png"));
        savePrintedPage(ctx);
        w.close();
    });
    if (QPushButton* b = mainWindow->findChild<QPushButton*>(QStringLiteral("bbtnZckp")))
        b->click();
}

// Refund of the newest normal invoice from the main list.
void refundFromList(DemoContext& ctx, QWidget* mainWindow)
{
    if (QPushButton* refresh = mainWindow->findChild<QPushButton*>(QStringLiteral("bbtnRefresh")))
        refresh->click();
    auto* list = mainWindow->findChild<QTableView*>(QStringLiteral("lvMain"));
    if (!list || list->model()->rowCount() == 0)
        return;
    int row = -1;
    for (int r = 0; r < list->model()->rowCount(); ++r)
        for (int c = 0; c < list->model()->columnCount(); ++c)
            if (list->model()->index(r, c).data().toString() == QStringLiteral("正常票"))
                row = r;
    if (row < 0)
        return;
    list->selectRow(row);
    whenInvoiceWindowIsUp([&ctx](TfrmZCKP& w) {
        ctx.save(&w, QStringLiteral("24-refund-window.png"));
        w.tlbbPrint->click(); // paper prompt answered Yes, "开具红字发票成功,请妥善保管!"
    });
    if (QPushButton* b = mainWindow->findChild<QPushButton*>(QStringLiteral("bbtnFpkj")))
        b->click();
}

} // namespace

// The issue road: an invoice issued and printed, a refund from the main list, a blank void, the
// refund start, the distribution log and the register check.
void sceneIssue(DemoContext& ctx, QWidget* mainWindow)
{
    if (isWindowRegistered(QStringLiteral("atZckp"))) {
        // Without a print queue the prints go to PDF files beside the screenshots.
        const QString pdf = LocalConfig::value(QStringLiteral("print/pdf"));
        if (!PrintOutput::printerAvailable())
            LocalConfig::setValue(QStringLiteral("print/pdf"), ctx.dir() + QStringLiteral("/pdf/"));
        QDir().mkpath(ctx.dir() + QStringLiteral("/pdf"));
        issueOneInvoice(ctx, mainWindow);
        refundFromList(ctx, mainWindow);
        LocalConfig::setValue(QStringLiteral("print/pdf"), pdf);
    }

    withModal(ctx, mainWindow, QStringLiteral("atFpff"), [&ctx](QWidget* modal) {
        ctx.save(modal, QStringLiteral("30-distribution.png"));
        modal->close();
    });

    withModal(ctx, mainWindow, QStringLiteral("atFpch"), [&ctx](QWidget* modal) {
        auto* w = qobject_cast<TfrmFpkj*>(modal);
        ctx.save(modal, QStringLiteral("31-blank-void.png"));
        if (w)
            w->bbtnOk->click(); // one number, confirmed: void and "发票作废成功!"
        if (modal->isVisible())
            modal->close();
    });

    withModal(ctx, mainWindow, QStringLiteral("atTpkj"), [&ctx](QWidget* modal) {
        if (auto* w = qobject_cast<TfrmTpkp*>(modal)) {
            w->edtFpdm->setText(QStringLiteral("000000012345"));
            w->edtFphm->setText(QStringLiteral("00000001"));
            w->edtConfirm->setText(QStringLiteral("00000001"));
        }
        ctx.save(modal, QStringLiteral("32-refund-start.png"));
        modal->close();
    });

    withModal(ctx, mainWindow, QStringLiteral("atFpsjhd"), [&ctx](QWidget* modal) {
        ctx.save(modal, QStringLiteral("33-register-check.png"));
        modal->close();
    });

    if (QPushButton* refresh = mainWindow->findChild<QPushButton*>(QStringLiteral("bbtnRefresh")))
        refresh->click();
    DemoContext::pause(300);
    ctx.save(mainWindow, QStringLiteral("34-main-list-after.png"));
}
