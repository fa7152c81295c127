#pragma once
// TfrmPrinttemplate ("发票高级设置"): moves, resizes and restyles the items of one print layout over
// the picture of the form. Every change goes into the working copy Template/copyfile/<code>.xml at
// once; "保存设置" replaces the layout with it, "退出(&C)" deletes it. Files are replaced through a
// temporary file and a rename, so a crash never leaves a half-written layout.
//
// Positions: a box at template position x sits at x * Scaling on the drawing panel, and the
// position boxes show exactly that; storing maps back by / Scaling, and an edge that was not moved
// keeps its stored value, so selecting and saving an unmoved item changes nothing.
#include "print/layoutfile.h"

#include <QDialog>
#include <QLineEdit>
#include <QList>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class TfrmPrinttemplate;

// One item of the layout on the drawing panel.
class TemplateItemBox : public QLineEdit {
    Q_OBJECT
public:
    TemplateItemBox(TfrmPrinttemplate* editor, QWidget* parent);
    QString kind;                   // element name of the item
    QString itemName;               // Name of the item
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0; // stored template position
protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
private:
    TfrmPrinttemplate* editor_;
    QPoint grab_;
    bool dragging_ = false;
};

class TfrmPrinttemplate : public QDialog {
    Q_OBJECT
public:
    TfrmPrinttemplate(const QString& code, QWidget* parent = nullptr);

    // Loads the layout and makes the working copy; false (after the general error report) when
    // the layout cannot be read.
    bool FormCreate();

    QWidget* pnlDraw = nullptr;
    QLabel* imgInvoice = nullptr;
    QLineEdit* edtConName = nullptr;
    QLineEdit* edtConType = nullptr;
    QLineEdit* edtConX = nullptr;
    QLineEdit* edtConY = nullptr;
    QLineEdit* edtConWidth = nullptr;
    QLineEdit* edtConHeight = nullptr;
    QComboBox* cbConFontSize = nullptr;
    QCheckBox* cbConFSBold = nullptr;
    QCheckBox* cbConFSItalic = nullptr;
    QPushButton* btnConFont = nullptr;
    QPushButton* btnDefault = nullptr;
    QPushButton* btnPrintTest = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnQuit = nullptr;

    QList<TemplateItemBox*> boxes() const { return boxes_; }
    TemplateItemBox* selected() const { return selected_; }
    QString code() const { return code_; }

    // Mouse down on a box: paint and show it (also what a finished drag does).
    void selectBox(TemplateItemBox* box);
    void showSelected();
    // Arrow keys on the selected box: move by (dx, dy) panel pixels.
    void moveSelected(int dx, int dy);

public slots:
    void edtConXChange();
    void edtConYChange();
    void edtConWidthChange();
    void edtConHeightChange();
    void cbConFontSizeChange(int index);
    void cbConFSBoldClick();
    void cbConFSItalicClick();
    void btnConFontClick();
    void btnDefaultClick();
    void btnSaveClick();
    void btnQuitClick();
    void btnPrintTestClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LoadTemplate();
    double workingScaling() const;
    QDomElement workingItem(const TemplateItemBox* box) const;
    // Writes the edges named by the flags from the position boxes into the working copy.
    void storeGeometry(bool x0, bool y0, bool x1, bool y1);
    void saveWorkingCopy();
    // Sets the attribute on the selected item's working copy and saves it.
    void saveSelectedAttribute(const QString& name, const QString& value);
    void applyFont(TemplateItemBox* box, const QFont& font);
    void enterPosition(QLineEdit* edit);
    void paintBoxes();

    QString code_;
    double scaling_ = 1.0;
    LayoutDocument working_;
    QList<TemplateItemBox*> boxes_;
    TemplateItemBox* selected_ = nullptr;
};
