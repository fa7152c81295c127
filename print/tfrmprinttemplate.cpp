/*
 * Edits one print layout's items as draggable, read-only line edits laid over the picture of the
 * form, and writes every move, typed position or font change straight into a working-copy XML
 * document saved to disk. FormCreate must run first: LoadTemplate builds the boxes from the saved
 * layout, and the layout file is then copied to the working copy that storeGeometry and
 * saveSelectedAttribute edit. The boxes call back into the editor: selectBox on a press,
 * showSelected after a drag, and moveSelected on arrow keys. showSelected refills the property
 * fields from the box's panel pixels and stores them back as template units. Saving copies the
 * working copy over the layout, quitting deletes it, and the test print reads only the saved
 * layout.
 */
#include "print/tfrmprinttemplate.h"

#include "core/dialogs/dialogservice.h"
#include "core/widgets/formparts.h"
#include "core/errorreport.h"
#include "print/invoiceprinter.h"
#include "print/templatebuilder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// Base colour that paintBoxes gives the selected box; every other box is painted white.
const QColor kSkyBlue(0xA6, 0xCA, 0xF0); // clSkyBlue
// Shown by showSelected when the selected box sits at a negative x or y on the panel; the position
// is still stored.
const QString kOutOfRange = QStringLiteral("已超出发票范围！");

// Surrounding spaces are ignored; empty or non-numeric text sets *ok to false, and callers then
// skip the edges that depend on that field.
int toInt(const QLineEdit* e, bool* ok) { return e->text().trimmed().toInt(ok); }
} // namespace

// The box is read-only, so typing reaches only keyPressEvent; its text is the item's name, which
// workingItem uses to find the item again.
TemplateItemBox::TemplateItemBox(TfrmPrinttemplate* editor, QWidget* parent) : QLineEdit(parent), editor_(editor)
{
    setReadOnly(true);
    setFrame(true);
    setCursor(Qt::PointingHandCursor);
    setContextMenuPolicy(Qt::NoContextMenu);
}

void TemplateItemBox::mousePressEvent(QMouseEvent* e)
{
    // Only the left button selects a box and starts a drag; other buttons do nothing.
    if (e->button() != Qt::LeftButton)
        return;
    setFocus(Qt::MouseFocusReason);
    editor_->selectBox(this);
    // grab_ is the press point inside the box. mouseMoveEvent keeps that point under the cursor:
    // grabbed at (5,3) with the cursor now at (12,3) in box coordinates, the box moves 7 pixels
    // right.
    grab_ = e->position().toPoint();
    dragging_ = true;
}

void TemplateItemBox::mouseMoveEvent(QMouseEvent* e)
{
    // Only the widget moves here; the template coordinates stay untouched until the release calls
    // showSelected.
    if (dragging_ && (e->buttons() & Qt::LeftButton))
        move(pos() + e->position().toPoint() - grab_);
}

void TemplateItemBox::mouseReleaseEvent(QMouseEvent* e)
{
    if (!dragging_ || e->button() != Qt::LeftButton)
        return;
    dragging_ = false;
    // When the drag ends, the new pixel position goes into the fields and, through storeGeometry,
    // into the working copy; errors go through runReportingErrors.
    runReportingErrors(editor_, [this] { editor_->showSelected(); });
}

void TemplateItemBox::keyPressEvent(QKeyEvent* e)
{
    // Shift makes each arrow step ten panel pixels instead of one.
    const int step = (e->modifiers() & Qt::ShiftModifier) ? 10 : 1;
    QPoint by;
    switch (e->key()) {
    case Qt::Key_Left: by = {-step, 0}; break;
    case Qt::Key_Right: by = {step, 0}; break;
    case Qt::Key_Up: by = {0, -step}; break;
    case Qt::Key_Down: by = {0, step}; break;
    // Other keys keep the plain QLineEdit behaviour, which for a read-only box is only cursor
    // movement and selection.
    default: QLineEdit::keyPressEvent(e); return;
    }
    runReportingErrors(editor_, [&] { editor_->moveSelected(by.x(), by.y()); });
}

// Builds only widgets and connections; nothing is read until FormCreate.
TfrmPrinttemplate::TfrmPrinttemplate(const QString& code, QWidget* parent) : QDialog(parent), code_(code)
{
    setObjectName(QStringLiteral("TfrmPrinttemplate"));
    setWindowTitle(QStringLiteral("发票高级设置"));

    // pnlDraw is the scroll area's widget. LoadTemplate resizes it to cover the picture and every
    // box, so scrolling reaches all of them.
    pnlDraw = new QWidget;
    pnlDraw->setObjectName(QStringLiteral("pnlDraw"));
    imgInvoice = new QLabel(pnlDraw);
    imgInvoice->setObjectName(QStringLiteral("imgInvoice"));
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(pnlDraw);

    auto edit = [this](const char* name, bool readOnly) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setReadOnly(readOnly);
        return e;
    };
    edtConName = edit("edtConName", true);
    edtConType = edit("edtConType", true);
    edtConX = edit("edtConX", false);
    edtConY = edit("edtConY", false);
    edtConWidth = edit("edtConWidth", false);
    edtConHeight = edit("edtConHeight", false);
    // With the filter, Enter in these four fields moves or resizes the box through enterPosition.
    // Typing alone only stores the edges through the textEdited handlers.
    for (QLineEdit* e : {edtConX, edtConY, edtConWidth, edtConHeight}) {
        e->setToolTip(QStringLiteral("按[ENTER]回车键确认输入"));
        e->installEventFilter(this);
    }
    cbConFontSize = new QComboBox(this);
    cbConFontSize->setObjectName(QStringLiteral("cbConFontSize"));
    // Only these sizes can be picked. A font size that is not in the list leaves the combo with no
    // selection (-1) in showSelected and btnConFontClick.
    cbConFontSize->addItems({QStringLiteral("8"), QStringLiteral("9"), QStringLiteral("10"), QStringLiteral("11"),
                             QStringLiteral("12"), QStringLiteral("14"), QStringLiteral("18")});
    cbConFSBold = new QCheckBox(QStringLiteral(" 粗  体"), this);
    cbConFSBold->setObjectName(QStringLiteral("cbConFSBold"));
    cbConFSBold->hide();
    cbConFSItalic = new QCheckBox(QStringLiteral(" 斜  体"), this);
    cbConFSItalic->setObjectName(QStringLiteral("cbConFSItalic"));
    cbConFSItalic->hide();
    btnConFont = FormParts::button(QStringLiteral("..."), QStringLiteral("btnConFont"), this);

    auto button = [this](const QString& text, const char* name) {
        return FormParts::button(text, QString::fromLatin1(name), this);
    };
    btnDefault = button(QStringLiteral("默认设置"), "btnDefault");
    btnPrintTest = button(QStringLiteral("打印测试"), "btnPrintTest");
    btnSave = button(QStringLiteral("保存设置"), "btnSave");
    btnQuit = button(QStringLiteral("退出(&C)"), "btnQuit");

    auto* props = new QGroupBox(QStringLiteral("项目属性"), this);
    auto* form = new QFormLayout(props);
    form->addRow(QStringLiteral("名称"), edtConName);
    form->addRow(QStringLiteral("类型"), edtConType);
    form->addRow(QStringLiteral("X"), edtConX);
    form->addRow(QStringLiteral("Y"), edtConY);
    form->addRow(QStringLiteral("宽度"), edtConWidth);
    form->addRow(QStringLiteral("高度"), edtConHeight);
    auto* font = new QHBoxLayout;
    font->addWidget(cbConFontSize, 1);
    font->addWidget(btnConFont);
    form->addRow(QStringLiteral("字号"), font);
    form->addRow(cbConFSBold);
    form->addRow(cbConFSItalic);

    auto* side = new QVBoxLayout;
    side->addWidget(props);
    side->addStretch();
    for (QPushButton* b : {btnDefault, btnPrintTest, btnSave, btnQuit})
        side->addWidget(b);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(scroll, 1);
    layout->addLayout(side);

    // textEdited fires only for the user's typing, so the setText calls in showSelected do not
    // come back here.
    connect(edtConX, &QLineEdit::textEdited, this, reportingSlot(this, &TfrmPrinttemplate::edtConXChange));
    connect(edtConY, &QLineEdit::textEdited, this, reportingSlot(this, &TfrmPrinttemplate::edtConYChange));
    connect(edtConWidth, &QLineEdit::textEdited, this, reportingSlot(this, &TfrmPrinttemplate::edtConWidthChange));
    connect(edtConHeight, &QLineEdit::textEdited, this, reportingSlot(this, &TfrmPrinttemplate::edtConHeightChange));
    connect(cbConFontSize, &QComboBox::currentIndexChanged, this, reportingSlot(this, &TfrmPrinttemplate::cbConFontSizeChange));
    connect(cbConFSBold, &QCheckBox::clicked, this, reportingSlot(this, &TfrmPrinttemplate::cbConFSBoldClick));
    connect(cbConFSItalic, &QCheckBox::clicked, this, reportingSlot(this, &TfrmPrinttemplate::cbConFSItalicClick));
    connect(btnConFont, &QPushButton::clicked, this, reportingSlot(this, &TfrmPrinttemplate::btnConFontClick));
    connect(btnDefault, &QPushButton::clicked, this, reportingSlot(this, &TfrmPrinttemplate::btnDefaultClick));
    connect(btnPrintTest, &QPushButton::clicked, this, reportingSlot(this, &TfrmPrinttemplate::btnPrintTestClick));
    connect(btnSave, &QPushButton::clicked, this, reportingSlot(this, &TfrmPrinttemplate::btnSaveClick));
    connect(btnQuit, &QPushButton::clicked, this, reportingSlot(this, &TfrmPrinttemplate::btnQuitClick));
}

// Order matters: the boxes are built first, then the controls are reset, then working_ is loaded
// from the fresh copy. Until working_ is loaded, storeGeometry finds no item and writes nothing.
bool TfrmPrinttemplate::FormCreate()
{
    return runReportingErrors(this, [this] {
        LoadTemplate();
        // Clears the ticks that LoadTemplate set for bold or italic items; nothing is selected
        // yet.
        cbConFSBold->setChecked(false);
        cbConFSItalic->setChecked(false);
        {
            // Blocked so that clearing the size does not reach cbConFontSizeChange.
            const QSignalBlocker b(cbConFontSize);
            cbConFontSize->setCurrentIndex(-1);
        }
        for (QLineEdit* e : {edtConX, edtConY, edtConWidth, edtConHeight})
            e->clear();
        // Creates the working copy's folder when it is missing. The copy is then replaced from the
        // saved layout, so a copy left from an earlier session is discarded.
        QDir().mkpath(QFileInfo(LayoutPaths::workingCopy(code_)).path());
        replaceFileAtomically(LayoutPaths::print(code_), LayoutPaths::workingCopy(code_));
        working_ = LayoutDocument(LayoutPaths::workingCopy(code_));
        // Falls back to 1024×768 when there is no primary screen.
        const QSize screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableSize() : QSize(1024, 768);
        // The window is as large as the drawing panel plus fixed room for the side column, bounded
        // by the available screen.
        const QSize want(pnlDraw->width() + 320, pnlDraw->height() + 40);
        resize(want.boundedTo(screen));
    });
}

// Reads the saved layout, not the working copy. Old boxes are deleted and the selection is cleared
// before rebuilding, so no pointer to a deleted box remains.
void TfrmPrinttemplate::LoadTemplate()
{
    const LayoutDocument doc(LayoutPaths::print(code_));
    const PrintLayout layout = readPrintLayout(doc);
    scaling_ = layout.Scaling;
    QPixmap pix;
    // If the picture fails to load, the label keeps its previous pixmap and size.
    if (pix.load(LayoutPaths::picture(layout.Name))) {
        imgInvoice->setPixmap(pix);
        imgInvoice->resize(pix.size());
    }
    imgInvoice->move(0, 0);
    // extent starts at the picture's size and grows to reach each box's bottom-right corner.
    QSize extent = imgInvoice->size();
    qDeleteAll(boxes_);
    boxes_.clear();
    selected_ = nullptr;
    for (const PrintItem& it : layout.items) {
        auto* box = new TemplateItemBox(this, pnlDraw);
        box->setObjectName(it.Name);
        box->kind = it.element;
        box->itemName = it.Name;
        box->x0 = it.x0;
        box->y0 = it.y0;
        box->x1 = it.x1;
        box->y1 = it.y1;
        box->setText(it.Name);
        QFont f(it.FontFace);
        // Point size is raised to at least 1, because QFont does not accept sizes below 1.
        f.setPointSize(std::max(1, it.FontSize));
        // Only FontWeight 700 means bold and only the exact text "TRUE" means italic; these are
        // the values the bold and italic handlers write.
        f.setBold(it.FontWeight == 700);
        f.setItalic(it.Italic == QStringLiteral("TRUE"));
        box->setFont(f);
        if (it.DotMax != 0)
            box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Template units become panel pixels by multiplying each edge by Scaling and rounding half
        // to even. With x0 100, x1 250 and Scaling 1.5, the box gets left 150 and width 225.
        box->setGeometry(roundHalfEven(it.x0 * scaling_), roundHalfEven(it.y0 * scaling_),
                         roundHalfEven((it.x1 - it.x0) * scaling_), roundHalfEven((it.y1 - it.y0) * scaling_));
        box->show();
        if (f.bold())
            cbConFSBold->setChecked(true);
        if (f.italic())
            cbConFSItalic->setChecked(true);
        boxes_ << box;
        // QRect right() and bottom() are inclusive, hence the +1 to get a size that covers the
        // box's last pixel.
        extent = extent.expandedTo(QSize(box->geometry().right() + 1, box->geometry().bottom() + 1));
    }
    pnlDraw->resize(extent);
    paintBoxes();
}

void TfrmPrinttemplate::paintBoxes()
{
    for (TemplateItemBox* b : boxes_) {
        QPalette p = b->palette();
        // Called after every selection change, so exactly the selected box shows sky blue.
        p.setColor(QPalette::Base, b == selected_ ? kSkyBlue : QColor(Qt::white));
        b->setPalette(p);
    }
}

void TfrmPrinttemplate::selectBox(TemplateItemBox* box)
{
    selected_ = box;
    paintBoxes();
}

void TfrmPrinttemplate::showSelected()
{
    // With no selection nothing happens. The fields show the widget's panel pixels, not template
    // units.
    TemplateItemBox* box = selected_;
    if (!box)
        return;
    edtConName->setText(box->itemName);
    edtConType->setText(QStringLiteral("普通文本"));
    {
        // Signals are blocked so the four per-field handlers do not run; the storeGeometry call
        // below stores all four edges at once.
        const QSignalBlocker b1(edtConX), b2(edtConY), b3(edtConWidth), b4(edtConHeight);
        edtConX->setText(QString::number(box->x()));
        edtConY->setText(QString::number(box->y()));
        edtConWidth->setText(QString::number(box->width()));
        edtConHeight->setText(QString::number(box->height()));
    }
    {
        const QSignalBlocker b1(cbConFSBold), b2(cbConFSItalic), b3(cbConFontSize);
        const QFont f = box->font();
        cbConFSBold->setChecked(f.bold() && !f.italic());
        cbConFSItalic->setChecked(f.italic() && !f.bold());
        // findText returns -1 for a size not in the list, which leaves the combo empty.
        cbConFontSize->setCurrentIndex(cbConFontSize->findText(QString::number(f.pointSize())));
    }
    // showing the position stores it, as the position boxes' change handlers do
    storeGeometry(true, true, true, true);
    if (box->x() < 0 || box->y() < 0)
        Dialogs::info(this, kOutOfRange);
}

// Moves the widget, then showSelected refreshes the fields and stores the new position.
// Shift+Left, for example, moves by (-10, 0).
void TfrmPrinttemplate::moveSelected(int dx, int dy)
{
    if (!selected_)
        return;
    selected_->move(selected_->pos() + QPoint(dx, dy));
    showSelected();
}

double TfrmPrinttemplate::workingScaling() const
{
    const double s = working_.real(working_.root(), QStringLiteral("Scaling"));
    // A non-positive Scaling is taken as 1, so the division in storeGeometry cannot be by zero.
    return s > 0 ? s : 1.0;
}

QDomElement TfrmPrinttemplate::workingItem(const TemplateItemBox* box) const
{
    // Finds the item by the box's text, which LoadTemplate set to the item name, together with its
    // element name. A null element means no item matched.
    return working_.findItem(box->text(), box->kind);
}

void TfrmPrinttemplate::saveWorkingCopy() { working_.save(LayoutPaths::workingCopy(code_)); }

void TfrmPrinttemplate::saveSelectedAttribute(const QString& name, const QString& value)
{
    QDomElement e = workingItem(selected_);
    // When no item of the working copy matches, nothing is changed or saved.
    if (e.isNull())
        return;
    e.setAttribute(name, value);
    saveWorkingCopy();
}

void TfrmPrinttemplate::storeGeometry(bool wx0, bool wy0, bool wx1, bool wy1)
{
    // All four fields are read, but only the flagged edges are written. The right and bottom edges
    // are X+W and Y+H, so each needs both of its fields to parse.
    TemplateItemBox* box = selected_;
    if (!box)
        return;
    bool okX = false, okY = false, okW = false, okH = false;
    const int X = toInt(edtConX, &okX);
    const int Y = toInt(edtConY, &okY);
    const int W = toInt(edtConWidth, &okW);
    const int H = toInt(edtConHeight, &okH);
    const double s = workingScaling();
    // An edge whose pixel position is where the stored layout puts it keeps the stored value, so
    // showing an unmoved box changes nothing.
    const QRect was(roundHalfEven(box->x0 * s), roundHalfEven(box->y0 * s), roundHalfEven((box->x1 - box->x0) * s),
                    roundHalfEven((box->y1 - box->y0) * s));
    // Example with Scaling 0.3: stored x0 5 shows as pixel 2 (1.5 rounded half to even). Mapping 2
    // back would give round(6.67) = 7, so the unchanged pixel keeps 5. Moving it to pixel 3 stores
    // round(3 / 0.3) = 10.
    auto edge = [s](int pixel, int pixelWas, int stored) { return pixel == pixelWas ? stored : roundHalfEven(pixel / s); };
    QDomElement e = workingItem(box);
    if (e.isNull())
        return;
    // The stored edges are captured before any of them changes, so edge() compares each one with
    // the layout as it was.
    const int ox0 = box->x0, oy0 = box->y0, ox1 = box->x1, oy1 = box->y1;
    if (wx0 && okX)
        box->x0 = edge(X, was.x(), ox0);
    if (wx1 && okX && okW)
        box->x1 = edge(X + W, was.x() + was.width(), ox1);
    if (wy0 && okY)
        box->y0 = edge(Y, was.y(), oy0);
    if (wy1 && okY && okH)
        box->y1 = edge(Y + H, was.y() + was.height(), oy1);
    // A flagged edge is written even when its field did not parse; it then rewrites the unchanged
    // stored value.
    if (wx0)
        e.setAttribute(QStringLiteral("x0"), box->x0);
    if (wx1)
        e.setAttribute(QStringLiteral("x1"), box->x1);
    if (wy0)
        e.setAttribute(QStringLiteral("y0"), box->y0);
    if (wy1)
        e.setAttribute(QStringLiteral("y1"), box->y1);
    // Each call rewrites the whole working-copy file.
    saveWorkingCopy();
}

// Changing X moves both horizontal edges, because the right edge follows as X+W; a width change
// touches only x1. Y and height work the same way.
void TfrmPrinttemplate::edtConXChange() { storeGeometry(true, false, true, false); }
void TfrmPrinttemplate::edtConYChange() { storeGeometry(false, true, false, true); }
void TfrmPrinttemplate::edtConWidthChange() { storeGeometry(false, false, true, false); }
void TfrmPrinttemplate::edtConHeightChange() { storeGeometry(false, false, false, true); }

bool TfrmPrinttemplate::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        auto* edit = qobject_cast<QLineEdit*>(watched);
        // Enter is consumed here by returning true; other keys and events pass on unchanged.
        if (edit && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) {
            runReportingErrors(this, [&] { enterPosition(edit); });
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmPrinttemplate::enterPosition(QLineEdit* edit)
{
    bool ok = false;
    // Non-integer text throws even when nothing is selected; eventFilter's runReportingErrors
    // reports the error.
    const int v = toInt(edit, &ok);
    if (!ok)
        throw std::runtime_error(QStringLiteral("\"%1\" 不是有效的整数").arg(edit->text()).toStdString());
    if (!selected_)
        return;
    QRect g = selected_->geometry();
    // moveLeft and moveTop keep the size, while setWidth and setHeight keep the top-left corner,
    // so X and Y move the box and width and height resize it.
    if (edit == edtConX)
        g.moveLeft(v);
    else if (edit == edtConY)
        g.moveTop(v);
    else if (edit == edtConWidth)
        g.setWidth(v);
    else
        g.setHeight(v);
    selected_->setGeometry(g);
    selected_->update();
    // Then the handler that typing would call stores the edges from the fields.
    if (edit == edtConX)
        edtConXChange();
    else if (edit == edtConY)
        edtConYChange();
    else if (edit == edtConWidth)
        edtConWidthChange();
    else
        edtConHeightChange();
}

void TfrmPrinttemplate::cbConFontSizeChange(int index)
{
    // Index -1 comes from the reset in FormCreate or a size that is not in the list, and is
    // ignored.
    if (!selected_ || index < 0)
        return;
    const int size = cbConFontSize->itemText(index).toInt();
    QFont f = selected_->font();
    f.setPointSize(size);
    selected_->setFont(f);
    saveSelectedAttribute(QStringLiteral("FontSize"), QString::number(size));
}

void TfrmPrinttemplate::cbConFSBoldClick()
{
    if (!selected_)
        return;
    QFont f = selected_->font();
    f.setBold(cbConFSBold->isChecked());
    selected_->setFont(f);
    // Writes 700 or 400, the weights that LoadTemplate reads back.
    saveSelectedAttribute(QStringLiteral("FontWeight"), cbConFSBold->isChecked() ? QStringLiteral("700") : QStringLiteral("400"));
}

void TfrmPrinttemplate::cbConFSItalicClick()
{
    if (!selected_)
        return;
    QFont f = selected_->font();
    f.setItalic(cbConFSItalic->isChecked());
    selected_->setFont(f);
    saveSelectedAttribute(QStringLiteral("Italic"), cbConFSItalic->isChecked() ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
}

void TfrmPrinttemplate::btnConFontClick()
{
    if (!selected_)
        return;
    QFont f = selected_->font();
    if (!DialogService::instance().chooseFont(this, &f))
        return;
    {
        // The controls follow the chosen font with their signals blocked, so their own handlers do
        // not fire.
        const QSignalBlocker b1(cbConFSBold), b2(cbConFSItalic), b3(cbConFontSize);
        cbConFSBold->setChecked(f.bold() && !f.italic());
        cbConFSItalic->setChecked(f.italic() && !f.bold());
        cbConFontSize->setCurrentIndex(cbConFontSize->findText(QString::number(f.pointSize())));
    }
    selected_->setFont(f);
    saveSelectedAttribute(QStringLiteral("FontFace"), f.family());
}

// Shows the defaults file's geometry and fonts on the boxes and makes that file the working copy;
// the saved layout changes only on 保存设置.
void TfrmPrinttemplate::btnDefaultClick()
{
    const QString path = LayoutPaths::defaults(code_);
    if (!QFileInfo::exists(path)) {
        Dialogs::info(this, QStringLiteral("发票票样文件不存在!"));
        return;
    }
    const PrintLayout def = readPrintLayout(path);
    // A non-positive Scaling is treated as 1.
    const double s = def.Scaling > 0 ? def.Scaling : 1.0;
    // Default items are paired with boxes by list position, up to the shorter of the two lists;
    // box names and texts stay as they were.
    for (int i = 0; i < boxes_.size() && i < def.items.size(); ++i) {
        const PrintItem& it = def.items[i];
        TemplateItemBox* box = boxes_[i];
        box->x0 = it.x0;
        box->y0 = it.y0;
        box->x1 = it.x1;
        box->y1 = it.y1;
        box->setGeometry(roundHalfEven(it.x0 * s), roundHalfEven(it.y0 * s), roundHalfEven((it.x1 - it.x0) * s),
                         roundHalfEven((it.y1 - it.y0) * s));
        QFont f(it.FontFace);
        f.setPointSize(std::max(1, it.FontSize));
        f.setBold(it.FontWeight == 700);
        f.setItalic(it.Italic == QStringLiteral("TRUE"));
        box->setFont(f);
        const QSignalBlocker b1(cbConFSBold), b2(cbConFSItalic);
        if (f.bold())
            cbConFSBold->setChecked(true);
        if (f.italic())
            cbConFSItalic->setChecked(true);
    }
    replaceFileAtomically(path, LayoutPaths::workingCopy(code_));
    working_ = LayoutDocument(LayoutPaths::workingCopy(code_));
}

void TfrmPrinttemplate::btnSaveClick()
{
    // The working copy replaces the saved layout and stays in place, so later edits continue from
    // it.
    replaceFileAtomically(LayoutPaths::workingCopy(code_), LayoutPaths::print(code_));
    DialogService::instance().message(this, Dialogs::kTitle, QStringLiteral("保存成功!"), DialogIcon::None,
                                      {DialogButton::Ok});
}

void TfrmPrinttemplate::btnQuitClick()
{
    // Deletes the working copy, discarding unsaved edits; the saved layout is left as it was.
    const QString copy = LayoutPaths::workingCopy(code_);
    if (QFileInfo::exists(copy))
        QFile::remove(copy);
    reject();
}

void TfrmPrinttemplate::btnPrintTestClick()
{
    // the saved layout: changes only in the working copy are not printed
    const PrintLayout layout = readPrintLayout(LayoutPaths::print(code_));
    // Printed at the saved layout's own LEFT and TOP offsets.
    printTestPage(this, layout, layout.LEFT, layout.TOP, QStringLiteral("template-") + code_);
}
