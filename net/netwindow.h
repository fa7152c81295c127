#pragma once
// Construction the network windows share: the declaration date edit and the group with the
// declaration cycle choices.
#include <QString>

class QDateEdit;
class QGroupBox;
class QRadioButton;
class QWidget;

namespace Net {

// The date edit dtpRq (yyyy-MM-dd), with or without the calendar drop-down.
QDateEdit* declarationDateEdit(QWidget* parent, bool calendarPopup);

// Lays out the cycle choices (rb1 may be null) one a row, then "截止日期：" with the date edit.
void layoutCycleGroup(QGroupBox* group, QRadioButton* rb1, QRadioButton* rb2, QDateEdit* date);

} // namespace Net
