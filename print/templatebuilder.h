#pragma once
// Builds the invoice window's input controls from an entry layout (LoadTemplate).
//
// How the invoice window (TfrmZCKP) uses it:
//
//     class TfrmZCKP : public QDialog, public TemplateEvents { ... };   // overrides the handlers
//
//     void TfrmZCKP::LoadTemplate(const QString& templateFile) {
//         const EntryLayout layout = readEntryLayout(LayoutPaths::entry(templateFile)); // may throw
//         TemplateBuildContext ctx;
//         ctx.FormMode = mode_;
//         ctx.InventoryEnabled = DataModule1->InventoryEnabled;
//         controls_ = buildTemplateControls(layout, pnlImage, this, ctx);
//         RowCount = controls_.RowCount;
//     }
//
// The builder creates the picture (an auto-sized label at (0, 0) on pnlImage) and one control per
// item in document order, with its template properties, geometry (scaled by Scaling, rounded half
// to even), look and initial text, and connects each control's events to the handler of
// TemplateEvents that the layout rules name. A LayoutError (bad file) is thrown by the reader
// before any control is made; let it reach the general error report.
//
// Printing reads the same controls: InvoicePrinter (invoiceprinter.h) takes controls.controls.
#include "print/layoutfile.h"
#include "print/templatecontrols.h"

#include <QList>

class QKeyEvent;
class QLabel;
class QWidget;

// The handlers the layout rules connect; the invoice window overrides them. Key handlers set
// *drop to keep the key from the control.
class TemplateEvents {
public:
    virtual ~TemplateEvents() = default;
    virtual void MyEditKeyPress(TMyEdit*, QKeyEvent*, bool* /*drop*/) {}
    virtual void MyEditNumChange(TMyEdit*) {}
    virtual void MyEditPriceChange(TMyEdit*) {}
    virtual void MyEditSumChange(TMyEdit*) {}
    virtual void MyDotEditExit(TMyEdit*) {}
    virtual void MyEditXXChange(TMyEdit*) {}
    virtual void MyEditFYSumChange(TMyEdit*) {}
    virtual void MyEditFYChange(TMyEdit*) {}
    virtual void MyEditDateYearExit(TMyEdit*) {}
    virtual void MyEditDateMonthExit(TMyEdit*) {}
    virtual void MyEditDateDayExit(TMyEdit*) {}
    virtual void MyComboBoxFkhmExit(TMyComboBox*) {}
    virtual void MyComboBoxFkhmChange(TMyComboBox*) {}
    virtual void MyComboBoxFkhmKeyDown(TMyComboBox*, QKeyEvent*, bool* /*drop*/) {}
    virtual void MyComboBoxXmzyExit(TMyComboBox*) {}
    virtual void MyComboBoxXmmcKeyDown(TMyComboBox*, QKeyEvent*, bool* /*drop*/) {}
    virtual void MyComboBoxXmmcExit(TMyComboBox*) {}
    virtual void MyComboBoxJsbzChange(TMyComboBox*) {}
};

struct TemplateBuildContext {
    int FormMode = 3;          // 4 and 5 (refund) show the refunded-number labels
    int InventoryEnabled = 0;  // 1: the xmmc drop-down looks up goods
};

struct TemplateControls {
    QLabel* image = nullptr;           // the picture of the blank form
    QString PictureName;               // root Name of the layout
    int RowCount = 0;                  // Items1
    double Scaling = 1.0;
    QList<TemplateControl*> controls;  // every control in creation order
    QList<TMyEdit*> edits;             // in creation order; edits[i]->props.EditIndex == i
    QList<TMyComboBox*> combos;
    QList<TMyLabel*> labels;
    QList<TMyMemo*> memos;
    QList<TMyMaskEdit*> dates;

    int EditCount() const { return int(edits.size()); }
    int ComboBoxCount() const { return int(combos.size()); }
    int LabelCount() const { return int(labels.size()); }
    int MemoCount() const { return int(memos.size()); }
    int DatetimeCount() const { return int(dates.size()); }
};

// Round half to even, as the geometry rule wants.
int roundHalfEven(double v);

// Builds picture and controls on `pnlImage` (their parent and owner). `events` may be null (no
// handlers connected, e.g. the preview of a layout).
TemplateControls buildTemplateControls(const EntryLayout& layout, QWidget* pnlImage, TemplateEvents* events,
                                       const TemplateBuildContext& context);
