#include "tools/demo/scenes.h"

#include "core/windowregistry.h"
#include "declare/tfrmdata.h"
#include "declare/tfrmdataprint.h"
#include "declare/tfrmjqzj.h"
#include "declare/tfrmnsrxx.h"

#include <QApplication>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

namespace {
// Runs `act` once a visible modal window of type T is up. Polled from the event loop, so it also
// fires while the opener waits for device commands in the runner window.
template <typename T>
void whenModal(std::function<void(T*)> act)
{
    auto* timer = new QTimer;
    timer->setInterval(100);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        auto* w = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!w || !w->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        act(w);
    });
    timer->start();
}

// Opens the main window's action and handles its window of type T.
template <typename T>
void openAndHandle(const QString& action, QWidget* mainWindow, std::function<void(T*)> act)
{
    if (!isWindowRegistered(action))
        return;
    whenModal<T>(std::move(act));
    openRegisteredWindow(action, mainWindow);
}

void printReportToPdf(const DemoContext& ctx, TfrmDataPrint* page)
{
    // The page as the printer gets it, in a PDF file, and that file as a picture.
    const QString pdf = ctx.dir() + QStringLiteral("/23-machine-data-report.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    if (!page->printOn(printer)) {
        DemoContext::say(QStringLiteral("the report could not be printed to ") + pdf);
        return;
    }
    DemoContext::say(QStringLiteral("printed: ") + pdf);
    const QString ppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (!ppm.isEmpty())
        QProcess::execute(ppm, {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("100"),
                                QStringLiteral("-singlefile"), pdf,
                                ctx.dir() + QStringLiteral("/24-machine-data-report-pdf")});
}
} // namespace

// Device information: the taxpayer view, the self-test and the machine data report.
void sceneDeclare(DemoContext& ctx, QWidget* mainWindow)
{
    openAndHandle<TfrmNsrxx>(QStringLiteral("atYhxx"), mainWindow, [&ctx](TfrmNsrxx* view) {
        ctx.save(view, QStringLiteral("20-taxpayer-information.png"));
        view->reject();
    });

    openAndHandle<TfrmJqzj>(QStringLiteral("atJqzj"), mainWindow, [&ctx](TfrmJqzj* frm) {
        frm->bbtnZjClick();
        ctx.save(frm, QStringLiteral("21-self-test.png"));
        frm->reject();
    });

    openAndHandle<TfrmData>(QStringLiteral("atBb"), mainWindow, [&ctx](TfrmData* frm) {
        ctx.save(frm, QStringLiteral("22-machine-data-choice.png"));
        whenModal<TfrmDataPrint>([&ctx](TfrmDataPrint* page) {
            DemoContext::pause(300);
            ctx.save(page, QStringLiteral("23-machine-data-report.png"));
            printReportToPdf(ctx, page);
            page->accept();
        });
        frm->bbtnOkClick();
        frm->reject();
    });
}
