#pragma once
// TfrmPrintPreview ("打印预览"): the invoice in hand as it was entered, over the picture of the form.
// The invoice window opens it with its kind code and its template-built controls:
//     TfrmPrintPreview preview(KindCode, controls_.controls, this);
//     preview.exec();
#include "print/templatecontrols.h"

#include <QDialog>
#include <QList>

class QLabel;
class QPushButton;
class QWidget;

class TfrmPrintPreview : public QDialog {
    Q_OBJECT
public:
    TfrmPrintPreview(const QString& kindCode, const QList<TemplateControl*>& controls, QWidget* parent = nullptr);

    QWidget* pnlImage = nullptr;
    QLabel* imgInvoice = nullptr;
    QPushButton* btnQuit = nullptr;
    // The value labels in creation order (no fixed limit on their number).
    QList<QLabel*> labels;

private:
    void FormCreate(const QString& kindCode, const QList<TemplateControl*>& controls);
    QLabel* addLabel(const QRect& box, const QString& text, bool right);
};
