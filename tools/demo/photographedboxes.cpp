/*
 * While an instance lives, a widget dialog service is installed so that real message boxes appear,
 * and a 150 ms timer answers whichever modal is active. The destructor puts back the service that
 * was installed before.
 */
#include "tools/demo/photographedboxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPrintDialog>

PhotographedBoxes::PhotographedBoxes(DemoContext& ctx, QString paperShot) : ctx_(ctx), paperShot_(std::move(paperShot))
{
    previous_ = DialogService::install(std::make_unique<WidgetDialogService>());
    QObject::connect(&timer_, &QTimer::timeout, [this] { step(); });
    timer_.start(150);
}

PhotographedBoxes::~PhotographedBoxes() { DialogService::install(std::move(previous_)); }

void PhotographedBoxes::step()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        const bool paper = box->text().startsWith(QStringLiteral("请放入发票名称为"));
        if (paper)
            ctx_.save(box, paperShot_);
        DemoContext::say(QStringLiteral("[box] ") + box->text());
        for (QAbstractButton* b : box->buttons()) {
            const QString t = b->text();
            const bool yes = t.contains(QStringLiteral("Yes")) || t.contains(QStringLiteral("是"));
            const bool no = t.contains(QStringLiteral("No")) || t.contains(QStringLiteral("否"));
            const bool ok = t.contains(QStringLiteral("OK")) || t.contains(QStringLiteral("确定"));
            // The paper prompt gets Yes and every other box gets No. A box with a single OK button
            // gets OK. A box matching none of these stays open for the next tick.
            if ((paper && yes) || (!paper && no) || (box->buttons().size() == 1 && ok)) {
                b->click();
                return;
            }
        }
    } else if (auto* printer = qobject_cast<QPrintDialog*>(modal)) {
        printer->accept();
    }
}
