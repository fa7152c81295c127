#pragma once
// Construction the network windows share: the declaration date edit, the group with the
// declaration cycle choices, and the guard held while a network road runs.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QAbstractButton;
class QDateEdit;
class QDialog;
class QGroupBox;
class QRadioButton;
class QWidget;

namespace Net {

// The date edit dtpRq (yyyy-MM-dd), with or without the calendar drop-down.
QDateEdit* declarationDateEdit(QWidget* parent, bool calendarPopup);

// Lays out the cycle choices (rb1 may be null) one a row, then "截止日期：" with the date edit.
void layoutCycleGroup(QGroupBox* group, QRadioButton* rb1, QRadioButton* rb2, QDateEdit* date);

// Held while a window runs a network road: the road's own waits keep handling window messages,
// so a second click could otherwise start a second road inside the first. Disables the window's
// buttons and keeps the window from being closed until the road returns; restores both then.
class RoadGuard : public QObject {
public:
    explicit RoadGuard(QDialog* window);
    ~RoadGuard() override;
    RoadGuard(const RoadGuard&) = delete;
    RoadGuard& operator=(const RoadGuard&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QDialog> window_;
    QList<QPointer<QAbstractButton>> disabled_;
};

} // namespace Net
