/*
 * Runs the invoice detail query over a fixed early start date to today, photographs the results
 * and any report preview, then photographs the sales list after its query.
 */
#include "tools/demo/scenes.h"

#include "reports/tfrmfpmxcx.h"
#include "reports/tfrmxsqd.h"

#include <QApplication>
#include <QDate>
#include <QDateEdit>
#include <QRadioButton>
#include <QTimer>

// The detail query over every stored invoice, its report preview, and the sales list.
void sceneReports(DemoContext& ctx, QWidget* mainWindow)
{
    ctx.openAction(QStringLiteral("atFpmxcx"), mainWindow, [&ctx](QWidget* modal) {
        auto* query = qobject_cast<TfrmFpmxcx*>(modal);
        if (!query) {
            modal->close();
            return;
        }
        query->rbKprq->click();
        query->dtpQsrq->setDate(QDate(2000, 1, 1));
        query->dtpZzrq->setDate(QDate::currentDate());
        query->tlbbFindClick();
        DemoContext::pause(300);
        ctx.save(query, QStringLiteral("20-detail-query.png"));
        // Set before tlbbPrintClick so that it fires while the preview that click opens is the
        // active modal window.
        QTimer::singleShot(1500, [&ctx] {
            if (QWidget* preview = QApplication::activeModalWidget()) {
                ctx.save(preview, QStringLiteral("21-detail-report-preview.png"));
                preview->close();
            }
        });
        query->tlbbPrintClick(); // opens the preview when the query found invoices
        query->close();
    });
    ctx.openAction(QStringLiteral("atXsqdcx"), mainWindow, [&ctx](QWidget* modal) {
        if (auto* sales = qobject_cast<TfrmXsqd*>(modal))
            sales->tlbbCxClick();
        DemoContext::pause(300);
        ctx.save(modal, QStringLiteral("22-sales-list.png"));
        modal->close();
    });
}
