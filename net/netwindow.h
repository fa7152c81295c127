#pragma once
// Construction the network windows share: the declaration date edit, the group with the
// declaration cycle choices, the cycle preset and the OK/Cancel row.
#include <QString>

class QBoxLayout;
class QDateEdit;
class QDialog;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QWidget;

namespace Net {

// The date edit dtpRq (yyyy-MM-dd), with or without the calendar drop-down.
QDateEdit* declarationDateEdit(QWidget* parent, bool calendarPopup);

// Lays out the cycle choices (rb1 may be null) one a row, then "截止日期：" with the date edit.
void layoutCycleGroup(QGroupBox* group, QRadioButton* rb1, QRadioButton* rb2, QDateEdit* date);

// Natural month cycle (DeclareCycle "1"): rb1 checked and the only choice; otherwise rb2.
void presetCycle(QRadioButton* rb1, QRadioButton* rb2);

struct OkCancel {
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
};
// bbtnOk (default, captioned okCaption) and bbtnCancel "取消(&C)" right-aligned under `into`;
// cancel rejects the dialog.
OkCancel okCancelRow(QDialog* dialog, QBoxLayout* into, const QString& okCaption = QStringLiteral("确定(&O)"));

} // namespace Net
