#pragma once
// TfrmPrintSetup ("打印设置"): the kinds' print layouts with their pictures; sets the print
// offsets LEFT/TOP of a layout, prints a test page with the offsets as typed, and opens the
// template editor. Opened from the main window (atDysz) and from the invoice window.
#include "print/layoutfile.h"

#include <QDialog>
#include <optional>

class QLabel;
class QPushButton;
class QSpinBox;
class QTableWidget;

class TfrmPrintSetup : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPrintSetup(QWidget* parent = nullptr);

    QTableWidget* dbgFPZL = nullptr;
    QLabel* imgInvoice = nullptr;
    QSpinBox* SpinEditLeft = nullptr;
    QSpinBox* SpinEditTop = nullptr;
    QPushButton* btnPrintAdvanced = nullptr;
    QPushButton* btnPrintTest = nullptr;
    QPushButton* btnPrintSave = nullptr;
    QPushButton* btnQuit = nullptr;

    // Opens the grid and selects the current kind's row (from the invoice window) or the first.
    void FormCreate();
    // The five-character code of the current row ("" without rows).
    QString currentCode() const;

public slots:
    void dbgFPZLCellClick(int row, int column);
    void btnPrintSaveClick();
    void btnPrintAdvancedClick();
    void btnPrintTestClick();

private:
    void enableButtons(bool on);
    std::optional<PrintLayout> layout_; // loaded by the last row selection
};
