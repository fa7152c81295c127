/*
 * Builds widgets the network windows share and implements RoadGuard. RoadGuard's constructor
 * disables the dialog's enabled buttons and installs itself as an event filter on the dialog. Its
 * destructor removes the filter and re-enables exactly the buttons it disabled that still exist.
 */
#include "net/netwindow.h"

#include <QAbstractButton>
#include <QDateEdit>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>

namespace Net {

QDateEdit* declarationDateEdit(QWidget* parent, bool calendarPopup)
{
    auto* date = new QDateEdit(parent);
    date->setObjectName(QStringLiteral("dtpRq"));
    date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    if (calendarPopup)
        date->setCalendarPopup(true);
    return date;
}

void layoutCycleGroup(QGroupBox* group, QRadioButton* rb1, QRadioButton* rb2, QDateEdit* date)
{
    auto* grid = new QGridLayout(group);
    int row = 0;
    // A null radio button is skipped, so the remaining rows stay contiguous and the date row
    // follows directly.
    for (QRadioButton* rb : {rb1, rb2})
        if (rb)
            grid->addWidget(rb, row++, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("截止日期："), group), row, 0);
    grid->addWidget(date, row, 1);
}

RoadGuard::RoadGuard(QDialog* window) : window_(window)
{
    if (!window)
        return;
    // Only buttons enabled at this moment are recorded. Buttons that were already disabled stay
    // disabled when the guard ends.
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        if (b->isEnabled()) {
            b->setEnabled(false);
            disabled_.append(b);
        }
    window->installEventFilter(this);
}

RoadGuard::~RoadGuard()
{
    // window_ is a QPointer, so a dialog already deleted is not touched.
    if (window_)
        window_->removeEventFilter(this);
    for (const QPointer<QAbstractButton>& b : disabled_)
        if (b)
            b->setEnabled(true);
}

bool RoadGuard::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_) {
        if (event->type() == QEvent::Close) {
            // Ignoring and consuming the close event keeps the dialog open while the road runs.
            event->ignore();
            return true;
        }
        // Escape is swallowed, because a dialog would otherwise close on it.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            return true;
    }
    return false;
}

} // namespace Net
