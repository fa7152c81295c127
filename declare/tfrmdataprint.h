#pragma once
// The machine data report on a white page, and its printing.
#include <QDialog>
#include <QStringList>

class QPrinter;
class QToolButton;

class TfrmDataPrint : public QDialog {
    Q_OBJECT
public:
    TfrmDataPrint(const QStringList& lines, QWidget* parent = nullptr);

    const QStringList& lines() const { return lines_; }
    QWidget* pnlPage = nullptr;
    QToolButton* tlbbPrint = nullptr;
    QToolButton* tlbbExit = nullptr;

    // Draws the page on `printer` (already set up). False when the printer cannot be opened.
    bool printOn(QPrinter& printer);

public slots:
    void tlbbPrintClick();

private:
    QStringList lines_;
};
