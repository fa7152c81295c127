/*
 * Fills in one invoice on a picture built from a layout template, works out line amounts, totals
 * and fee digits as the user types, checks the form and hands issuing and printing to an installed
 * issue road. The constructor builds the tool bar and the scrolling picture, then FormCreate reads
 * the mode from the data module, takes the invoice code, number and device time through
 * InvoiceNumbering, builds the template's controls into fields_, fills defaults, and loads the
 * stored invoice for a stored refund or a reprint. fields_ (in template order) and editOrder_
 * (edits only) are what every handler walks; neighbours on a line are found by their distance in
 * editOrder_. busy_ is set while a road runs under runExclusive: buttons are locked, closes wait
 * in pendingClose_ and the save-customer question waits in pendingCustomer_ until the road ends.
 * baseline_ holds the texts after loading, so a close asks before discarding only what the user
 * changed.
 */
#include "invoice/tfrmzckp.h"

#include "core/datamodule.h"
#include "core/dataroot.h"
#include "core/db/database.h"
#include "core/dialogs/dialogservice.h"
#include "core/errorreport.h"
#include "core/helpers/helpers.h"
#include "core/logging.h"
#include "core/windowregistry.h"
#include "core/widgets/formparts.h"
#include "device/commands.h"
#include "invoice/lookups.h"
#include "masterdata/customers.h"
#include "print/invoiceprinter.h"
#include "print/layoutfile.h"
#include "print/tfrmprintpreview.h"
#include "print/tfrmprintsetup.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrinter>
#include <QRect>
#include <QScopeGuard>
#include <QScrollArea>
#include <QStringListModel>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

using namespace Invoice;

namespace {
// One road for the whole program, kept in a function-local static: setIssueRoad replaces it for
// every window, and while it is empty the print button stays off and clicking it only shows
// kNoIssueTip.
TfrmZCKP::IssueRoad& issueRoad()
{
    static TfrmZCKP::IssueRoad road;
    return road;
}
// When set, MyComboBoxXmzyExit opens the item window through this instead of
// Masterdata::openItemWindowFor.
TfrmZCKP::ItemWindowOpener& itemOpener()
{
    static TfrmZCKP::ItemWindowOpener opener;
    return opener;
}
// Dereferences the global DataModule1 with no check, so the data module must exist before any
// window method runs.
TDataModule1& dm() { return *DataModule1; }

const QColor kBlue(Qt::blue);
const QColor kRed(Qt::red);
const QString kNoIssueTip = QStringLiteral("开票功能尚未接通，暂不能开具发票");
// ValidData reads the device's taxpayer record whenever dm().UserInfo is shorter than this many
// bytes, and keeps only this many of what it reads.
constexpr int kTaxpayerRecordSize = 276;
} // namespace

// Shared by every window: datePartExit stores each check's result here, FormCreate, ResetInvoice
// and LoadInvoice set it back to true, and validationContext hands its value to the checks.
bool& Invoice::dateCheckPassed()
{
    static bool passed = false;
    return passed;
}

// Moves the road into the shared static, so it reaches windows that are already open as well as
// later ones.
void TfrmZCKP::setIssueRoad(IssueRoad road) { issueRoad() = std::move(road); }
bool TfrmZCKP::hasIssueRoad() { return bool(issueRoad()); }
void TfrmZCKP::setItemWindowOpener(ItemWindowOpener opener) { itemOpener() = std::move(opener); }

// buildUi must come before FormCreate, which enables tlbbPrint and builds the template on
// pnlImage.
TfrmZCKP::TfrmZCKP(QWidget* parent, DeviceRunner runner) : QDialog(parent), runner_(std::move(runner))
{
    setObjectName(QStringLiteral("frmZCKP"));
    // Without a runner from the caller, device commands run through windowRunner with this window.
    if (!runner_)
        runner_ = windowRunner(this);
    buildUi();
    FormCreate();
}

TfrmZCKP::~TfrmZCKP() = default;

void TfrmZCKP::buildUi()
{
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(12);
    setFont(f);
    // Fixed starting size; the picture scrolls inside it when the template is larger.
    resize(854, 619);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("ToolBar1"));
    toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto button = [this](const char* name, const QString& text) {
        auto* b = FormParts::toolButton(toolBar, QLatin1String(name), text);
        b->setAutoRaise(true);
        return b;
    };
    tlbbReset = button("tlbbReset", QStringLiteral("重新填写(&R)"));
    tlbbPreview = button("tlbbPreview", QStringLiteral("打印预览(W)"));
    tlbbPrint = button("tlbbPrint", QStringLiteral("发票打印(&P)"));
    toolBar->addSeparator();
    tlbbSetup = button("tlbbSetup", QStringLiteral("打印设置(&S)"));
    toolBar->addSeparator();
    tlbbClose = button("tlbbClose", QStringLiteral("退出(&C)"));
    // The preview text has no '&', so Alt+W is given here explicitly as its shortcut.
    tlbbPreview->setShortcut(QKeySequence(Qt::ALT | Qt::Key_W));
    // Tab goes round the form's fields only: the tool buttons are reached by their keys, and the
    // picture's frame is no stop, so the form opens in its first field and Tab from the last one
    // comes back to it.
    for (QToolButton* b : {tlbbReset, tlbbPreview, tlbbPrint, tlbbSetup, tlbbClose})
        b->setFocusPolicy(Qt::NoFocus);
    // Each button goes straight to its handler; the print and reset handlers take the busy lock
    // themselves through runExclusive.
    connect(tlbbReset, &QToolButton::clicked, this, &TfrmZCKP::tlbbResetClick);
    connect(tlbbPreview, &QToolButton::clicked, this, &TfrmZCKP::tlbbPreviewClick);
    connect(tlbbPrint, &QToolButton::clicked, this, &TfrmZCKP::tlbbPrintClick);
    connect(tlbbSetup, &QToolButton::clicked, this, &TfrmZCKP::tlbbSetupClick);
    connect(tlbbClose, &QToolButton::clicked, this, &TfrmZCKP::tlbbCloseClick);
    layout->addWidget(toolBar);

    scroll_ = new QScrollArea(this);
    // Not resizable, so pnlImage keeps the size LoadTemplate gives it and scroll bars appear when
    // the picture is bigger than the view.
    scroll_->setWidgetResizable(false);
    scroll_->setFocusPolicy(Qt::NoFocus);
    pnlImage = new QWidget;
    pnlImage->setObjectName(QStringLiteral("pnlImage"));
    scroll_->setWidget(pnlImage);
    layout->addWidget(scroll_, 1);
}

// A close requested while the constructor ran (for example when the device numbers could not be
// read) makes exec return Rejected at once, without showing the window.
int TfrmZCKP::exec()
{
    if (closeRequested_)
        return QDialog::Rejected;
    return QDialog::exec();
}

// closeRequested_ stays set for good, so a later exec also returns at once.
void TfrmZCKP::requestClose()
{
    closeRequested_ = true;
    closeWhenIdle();
}

// Closes on the next turn of the event loop, through done(), which skips reject() and so never
// asks about discarding; while a road runs the close is only noted and runExclusive's restore
// calls back here.
void TfrmZCKP::closeWhenIdle()
{
    if (busy_) {
        pendingClose_ = true;
        return;
    }
    QTimer::singleShot(0, this, [this] { done(QDialog::Rejected); });
}

// Runs a road with the window locked; a call made while another road runs is dropped, not queued.
void TfrmZCKP::runExclusive(const std::function<void()>& road)
{
    if (busy_)
        return;
    // tlbbPrint is kept apart from this list because setPrintEnabled may change the state it
    // should return to while the road runs.
    const QList<QToolButton*> buttons{tlbbReset, tlbbPreview, tlbbSetup, tlbbClose};
    QList<bool> wasEnabled;
    for (QToolButton* b : buttons) {
        wasEnabled << b->isEnabled();
        b->setEnabled(false);
    }
    // printWanted_ starts as the print button's current state; setPrintEnabled overwrites it
    // during the road, and the restore applies the last value.
    printWanted_ = tlbbPrint->isEnabled();
    tlbbPrint->setEnabled(false);
    busy_ = true;
    // The guard also runs when the road throws, so busy_ and the buttons are always put back;
    // closes and questions that waited are served only after that.
    const auto restore = qScopeGuard([&] {
        busy_ = false;
        for (int i = 0; i < buttons.size(); ++i)
            buttons[i]->setEnabled(wasEnabled[i]);
        tlbbPrint->setEnabled(printWanted_);
        if (pendingClose_) {
            pendingClose_ = false;
            closeWhenIdle();
        }
        // The name is taken out with exchange before asking, so each waiting name is asked once
        // even if askToSaveCustomer starts another road.
        if (!pendingCustomer_.isEmpty())
            QTimer::singleShot(0, this, [this] {
                const QString name = std::exchange(pendingCustomer_, QString());
                askToSaveCustomer(name);
            });
    });
    road();
}

// While a road runs only the wanted state changes; runExclusive's restore then applies it, so the
// road cannot be raced by an early re-enable.
void TfrmZCKP::setPrintEnabled(bool enabled)
{
    if (busy_)
        printWanted_ = enabled;
    else
        tlbbPrint->setEnabled(enabled);
}

// Labels store an empty string so baseline_ keeps one entry per field and the same indexes as
// fields_.
void TfrmZCKP::takeBaseline()
{
    baseline_.clear();
    for (const Field& f : fields_)
        baseline_ << (f.kind == FieldKind::Label ? QString() : fieldText(f));
}

// A field counts as filled when its text differs from the baseline; disabled fields are skipped,
// so the locked fkhm of a keyed refund never counts. With an empty baseline (template missing)
// this is always false.
bool TfrmZCKP::formFilled() const
{
    for (int i = 0; i < fields_.size() && i < baseline_.size(); ++i) {
        const Field& f = fields_.at(i);
        if (f.kind != FieldKind::Label && f.widget->isEnabled() && fieldText(f) != baseline_.at(i))
            return true;
    }
    return false;
}

// Only issuing and a keyed refund ever ask; stored refunds and reprints, an issued invoice still
// on show, and a form equal to its baseline close at once.
bool TfrmZCKP::confirmDiscard()
{
    if ((mode_ != ModeIssue && mode_ != ModeRefundKeyed) || issuedOnShow_ || !formFilled())
        return true;
    return Dialogs::askOkCancel(this, QStringLiteral("发票尚未开具,确定放弃已填写的内容并退出吗?"));
}

// Esc and the close box both end here; a close already confirmed by tlbbCloseClick or closeEvent
// is let through once, since exchange clears the flag.
void TfrmZCKP::reject()
{
    if (busy_)
        return;
    if (!std::exchange(closeConfirmed_, false) && !confirmDiscard())
        return;
    QDialog::reject();
}

// QDialog::closeEvent calls reject(), so the flag set below decides whether reject asks the
// discard question.
void TfrmZCKP::closeEvent(QCloseEvent* event)
{
    if (busy_) {
        // The close box waits for nothing; the program's own close follows the road.
        if (!event->spontaneous())
            pendingClose_ = true;
        event->ignore();
        return;
    }
    // A close the program asks for is not questioned; the close box is, like Esc.
    closeConfirmed_ = !event->spontaneous();
    QDialog::closeEvent(event);
    // Cleared again so a later Esc or close box is asked as usual.
    closeConfirmed_ = false;
}

// ---------------------------------------------------------------- opening

void TfrmZCKP::FormCreate()
{
    // The mode is read once here; every later branch uses mode_, not the data module's current
    // value.
    mode_ = dm().FormMode;
    dm().PrintSetupFromInvoice = true;
    // A fresh form has no wrong date in it: an earlier window's failed date check does not
    // hold up this one's first issue.
    dateCheckPassed() = true;

    // Title is the template name with a mode-dependent suffix.
    setWindowTitle(dm().TemplateName + captionSuffix(mode_));
    // Mode 6 prints the stored invoice again through the same road (no device command).
    tlbbPrint->setEnabled(hasIssueRoad());
    if (!hasIssueRoad())
        tlbbPrint->setToolTip(kNoIssueTip);

    // Renminbi until the jsbz box chooses otherwise; PrintInvoice passes the choice on as the
    // Dollar flag.
    currency_ = Currency::Renminbi;
    // KindCode names both the template file checked below and the tables loadKindTables opens.
    dm().KindCode = kindCodeOf(dm().TemplateFile);

    // Without the template the form stays empty: no fields, no baseline, and the window opens with
    // only its tool bar.
    if (!QFileInfo::exists(DataRoot::path(QStringLiteral("Template/kpfile/") + dm().KindCode + QStringLiteral(".xml")))) {
        Dialogs::info(this, QStringLiteral("模板文件不存在!"));
        return;
    }

    // A reprint takes nothing from the device; for the others any failing step requests a close
    // and stops the set-up, so exec then returns Rejected.
    if (mode_ != ModeReprint) {
        if (LoadDefaultInvoiceCode() != 0 || LoadDefaultFphm() != 0 || LoadDefaultJqsj() != 0) {
            requestClose();
            return;
        }
    }

    // Order matters: LoadTemplate builds fields_, which all later fills walk, and LoadFpSQL must
    // set tables_ and invoiceTables_ before LoadDupFp or LoadInvoice read them.
    if (!dm().InvoiceNo.isEmpty()) {
        if (!LoadTemplate(dm().TemplateFile))
            return;
        LoadInvoiceCode();
        if (isRefundMode(mode_))
            LoadOldInvoiceCode();
        LoadFpSQL();
        LoadDefaultItem();
    }

    // Copying the previous invoice applies only when issuing and the setting is "1"; LoadDupFp
    // returns 1 when no previous invoice was found.
    if (mode_ == ModeIssue && dm().CopyPreviousItems == QLatin1String("1")) {
        if (LoadDupFp() == 1)
            Dialogs::info(this, QStringLiteral("您设置了从上张发票取内容,但系统无法取到该张发票内容!"));
        else
            CopyFp();
    }

    // Both modes show an invoice that is already stored, so every field is loaded and then
    // disabled.
    if (mode_ == ModeRefundStored || mode_ == ModeReprint) {
        LoadInvoice();
        DisableInvoice(false);
    }
    // Taken after all defaults and loads, so only what the user changes afterwards makes
    // formFilled true.
    takeBaseline();
}

int TfrmZCKP::LoadDefaultInvoiceCode()
{
    // Each of these builds a fresh InvoiceNumbering over the data module and runner_; 0 means
    // success, any other value means the step failed and a message was already given.
    InvoiceNumbering n(dm(), runner_, this);
    return n.LoadDefaultInvoiceCode(InvoiceNumbering::Asker::InvoiceWindow);
}

int TfrmZCKP::LoadDefaultFphm()
{
    InvoiceNumbering n(dm(), runner_, this);
    return n.LoadDefaultFphm();
}

int TfrmZCKP::LoadDefaultJqsj()
{
    InvoiceNumbering n(dm(), runner_, this);
    const int r = n.LoadDefaultJqsj();
    // deviceDateTime_ changes only on success, so a failed read leaves the previous time, or an
    // invalid one on first use, which makes LoadDefaultItem leave the date fields empty.
    if (r == 0)
        deviceDateTime_ = n.deviceDateTime();
    return r;
}

void TfrmZCKP::LoadFpSQL()
{
    // tables_ depends only on KindCode; invoiceTables_ is keyed by taxpayer, code and number.
    tables_ = loadKindTables(dm().KindCode);
    QString code = dm().InvoiceCode;
    QString number = dm().InvoiceNo;
    // A stored refund opens the invoice being refunded, unless useIssuedKey_ asks for the issued
    // one, so LoadInvoice reads the original lines.
    if (mode_ == ModeRefundStored && !useIssuedKey_) {
        code = dm().RefundedInvoiceCode;
        number = dm().RefundedInvoiceNo;
    }
    // The number is trimmed and read as a long long, so " 00012345" opens number 12345; text that
    // is not a number gives 0.
    invoiceTables_ = InvoiceTables::open(tables_, dm().TaxpayerId, code, number.trimmed().toLongLong());
}

// ---------------------------------------------------------------- fields

void TfrmZCKP::collectFields()
{
    // fields_ follows the template's control order; editOrder_ maps the n-th edit to its index in
    // fields_, and editIndex is that n. With controls label, edit, combo, edit, editOrder_ becomes
    // {1, 3} and the edits get editIndex 0 and 1.
    fields_.clear();
    editOrder_.clear();
    for (TemplateControl* c : controls_.controls) {
        Field f;
        f.control = c;
        f.widget = c->widget();
        f.name = c->props.Name;
        f.table = c->props.Table;
        f.field = c->props.Field;
        f.mask = c->props.Mask;
        f.dotMax = c->props.DotMax;
        f.readOnly = c->props.ReadOnly == QStringLiteral("TRUE");
        if (dynamic_cast<TMyLabel*>(c))
            f.kind = FieldKind::Label;
        else if (dynamic_cast<TMyEdit*>(c)) {
            f.kind = FieldKind::Edit;
            f.editIndex = int(editOrder_.size());
            editOrder_.append(int(fields_.size()));
        } else if (dynamic_cast<TMyComboBox*>(c))
            f.kind = FieldKind::ComboBox;
        else if (dynamic_cast<TMyMemo*>(c))
            f.kind = FieldKind::Memo;
        else
            f.kind = FieldKind::Date;
        fields_.append(f);
    }
    // Drop-downs with a pinyin look-up show their matches in a list under the text; the others
    // complete nothing by themselves.
    for (const Field& f : fields_) {
        auto* box = qobject_cast<QComboBox*>(f.widget);
        if (!box || !box->isEditable())
            continue;
        // Only fkhm, and xmmc when stock is kept, get a look-up list; the model starts empty and
        // afterTextTyped fills it with the matches for what was typed.
        const bool lookup = f.field == QStringLiteral("fkhm") || (f.field == QStringLiteral("xmmc") && inventory_);
        if (!lookup) {
            // Removing the completer keeps an editable box from completing from its own items.
            box->setCompleter(nullptr);
            continue;
        }
        auto* completer = new QCompleter(box);
        // Unfiltered, so the popup shows every name in the model, the matches found by initials,
        // not only those starting with the typed text.
        completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
        completer->setModel(new QStringListModel(completer));
        box->setCompleter(completer);
        // Enter while the look-up list is open reaches the line edit past the box's own key
        // handler (which moves on when the list is closed): move on from here as well.
        const bool payer = f.field == QStringLiteral("fkhm");
        if (QLineEdit* line = box->lineEdit())
            connect(line, &QLineEdit::returnPressed, this, [this, box, payer] {
                // The payer box moves on only when issuing, the same mode in which its look-up
                // runs.
                if (box->isEnabled() && (!payer || mode_ == ModeIssue))
                    focusNextField(box);
            });
    }
}

bool TfrmZCKP::LoadTemplate(const QString& templateFile)
{
    try {
        // Exceptions from reading the layout or building the controls are reported and make the
        // load fail, leaving the window without fields.
        const EntryLayout layout = readEntryLayout(LayoutPaths::entry(templateFile));
        TemplateBuildContext ctx;
        ctx.FormMode = mode_;
        ctx.InventoryEnabled = dm().InventoryEnabled;
        // Set before collectFields, which decides from it whether xmmc gets a look-up list.
        inventory_ = dm().InventoryEnabled == 1;
        pictureName_ = layout.Name;
        controls_ = buildTemplateControls(layout, pnlImage, this, ctx);
    } catch (const std::exception& e) {
        reportError(this, e);
        return false;
    }
    rowCount_ = controls_.RowCount;
    scaling_ = controls_.Scaling;
    // The picture is sized to hold all its direct children: extent (20, 30, 800x500) gives a panel
    // of 820x530, and an empty extent still gives at least 10x10.
    QRect extent;
    for (QWidget* w : pnlImage->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        extent = extent.united(w->geometry());
    pnlImage->resize(extent.size().expandedTo(QSize(10, 10)) + QSize(extent.x(), extent.y()));
    collectFields();
    return true;
}

FormFields TfrmZCKP::formFields() const
{
    // A snapshot in the same order as fields_, so the indexes in the FieldFill and
    // ValidationResult values the Invoice functions return point straight back into fields_.
    FormFields out;
    out.reserve(fields_.size());
    for (const Field& f : fields_) {
        FormField ff;
        ff.kind = f.kind;
        ff.name = f.name;
        ff.table = f.table;
        ff.field = f.field;
        ff.mask = f.mask;
        ff.dotMax = f.dotMax;
        ff.text = fieldText(f);
        out.append(ff);
    }
    return out;
}

QString TfrmZCKP::fieldText(const Field& f) const
{
    // Line edits are tried first, then combos (current text), memos and labels; any other widget
    // reads as empty.
    if (auto* e = qobject_cast<QLineEdit*>(f.widget))
        return e->text();
    if (auto* b = qobject_cast<QComboBox*>(f.widget))
        return b->currentText();
    if (auto* m = qobject_cast<QPlainTextEdit*>(f.widget))
        return m->toPlainText();
    if (auto* m = qobject_cast<QTextEdit*>(f.widget))
        return m->toPlainText();
    if (auto* l = qobject_cast<QLabel*>(f.widget))
        return l->text();
    return QString();
}

void TfrmZCKP::setFieldText(const Field& f, const QString& text)
{
    // Combos are written through their edit text, so a text not in the list still shows.
    if (auto* e = qobject_cast<QLineEdit*>(f.widget))
        e->setText(text);
    else if (auto* b = qobject_cast<QComboBox*>(f.widget))
        b->setEditText(text);
    else if (auto* m = qobject_cast<QPlainTextEdit*>(f.widget))
        m->setPlainText(text);
    else if (auto* m = qobject_cast<QTextEdit*>(f.widget))
        m->setPlainText(text);
    else if (auto* l = qobject_cast<QLabel*>(f.widget))
        l->setText(text);
}

const TfrmZCKP::Field* TfrmZCKP::fieldByName(const QString& name) const
{
    // The first field with that name wins if names repeat.
    for (const Field& f : fields_)
        if (f.name == name)
            return &f;
    return nullptr;
}

const TfrmZCKP::Field* TfrmZCKP::fieldOf(const QObject* widget) const
{
    for (const Field& f : fields_) {
        if (f.widget == widget)
            return &f;
        // Key and return signals of an editable combo come from its inner line edit, so that
        // widget also finds the combo's field.
        if (auto* b = qobject_cast<QComboBox*>(f.widget); b && b->lineEdit() == widget)
            return &f;
    }
    return nullptr;
}

const TfrmZCKP::Field* TfrmZCKP::editFieldAt(int editIndex) const
{
    // Out-of-range indexes give null, so a neighbour or date part asked for past either end of the
    // edits is simply not found.
    if (editIndex < 0 || editIndex >= editOrder_.size())
        return nullptr;
    return &fields_.at(editOrder_.at(editIndex));
}

QLineEdit* TfrmZCKP::editAt(int editIndex) const
{
    const Field* f = editFieldAt(editIndex);
    return f ? qobject_cast<QLineEdit*>(f->widget) : nullptr;
}

void TfrmZCKP::setColor(QWidget* w, const QColor& c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Text, c);
    p.setColor(QPalette::WindowText, c);
    // The disabled colours are set as well, so the locked fields of a stored refund still show red
    // or blue.
    p.setColor(QPalette::Disabled, QPalette::Text, c);
    p.setColor(QPalette::Disabled, QPalette::WindowText, c);
    w->setPalette(p);
}

void TfrmZCKP::setListItems(QComboBox* box, const QStringList& items, int selected)
{
    // Signals are blocked so filling a list does not run the box's change handlers.
    const QSignalBlocker block(box);
    box->clear();
    box->addItems(items);
    box->setCurrentIndex(selected);
    // With a negative index nothing is selected and the edit text is emptied as well.
    if (selected < 0)
        box->setEditText(QString());
}

void TfrmZCKP::replaceListKeepingText(QComboBox* box, const QStringList& items)
{
    // Clearing a combo loses its edit text, so the typed text and caret are saved and put back;
    // the caret is capped at the text's length.
    QLineEdit* line = box->lineEdit();
    const QString text = box->currentText();
    const int cursor = line ? line->cursorPosition() : 0;
    {
        const QSignalBlocker block(box);
        box->clear();
        box->addItems(items);
        box->setCurrentIndex(-1);
        box->setEditText(text);
    }
    if (line)
        line->setCursorPosition(std::min(cursor, int(text.size())));
}

void TfrmZCKP::applyFills(const QList<FieldFill>& fills)
{
    for (const FieldFill& fill : fills) {
        // Fills with an index outside fields_ are skipped.
        if (fill.index < 0 || fill.index >= fields_.size())
            continue;
        const Field& f = fields_.at(fill.index);
        // For a combo the matching item (compared trimmed) is selected first, then the untrimmed
        // text is written anyway, so the shown text is always the fill's.
        if (auto* box = qobject_cast<QComboBox*>(f.widget); box && fill.selectItem) {
            const int i = box->findText(fill.text.trimmed());
            if (i >= 0)
                box->setCurrentIndex(i);
        }
        setFieldText(f, fill.text);
        // Fills with no colour leave the palette as it was.
        if (fill.color == FieldFill::Blue)
            setColor(f.widget, kBlue);
        else if (fill.color == FieldFill::Red)
            setColor(f.widget, kRed);
    }
}

void TfrmZCKP::LoadInvoiceCode()
{
    // Only labels are written: the one named "发票代码" gets the code through printedInvoiceCode, the
    // one named "发票号码" the number as stored.
    for (const Field& f : fields_) {
        if (f.kind != FieldKind::Label)
            continue;
        if (f.name == QStringLiteral("发票代码"))
            setFieldText(f, printedInvoiceCode(dm().InvoiceCode));
        else if (f.name == QStringLiteral("发票号码"))
            setFieldText(f, dm().InvoiceNo);
    }
}

void TfrmZCKP::LoadOldInvoiceCode()
{
    // The label is found by the text it shows, not by its name, so once it holds the refunded
    // number a second call no longer finds it.
    for (const Field& f : fields_)
        if (f.kind == FieldKind::Label && fieldText(f) == QStringLiteral("原发票号"))
            setFieldText(f, dm().RefundedInvoiceNo);
}

void TfrmZCKP::LoadDefaultItem()
{
    const TDataModule1& d = dm();
    // An invalid device time leaves every date default empty.
    const QDate date = deviceDateTime_.date();
    const QString dateText = date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QString();
    for (const Field& f : fields_) {
        const QString& k = f.field;
        // Edits and memos are filled from the data module by field code; the codes without the
        // edit test (khyhmc, khyh, khyhzh, skhm, skdw) also fill memos.
        if (f.kind == FieldKind::Edit || f.kind == FieldKind::Memo) {
            const bool edit = f.kind == FieldKind::Edit;
            auto set = [&](const QString& v) { setFieldText(f, v); };
            if (edit && k == QLatin1String("kprq"))
                set(dateText);
            else if (edit && k == QLatin1String("yy"))
                set(date.isValid() ? QString::number(date.year()) : QString());
            else if (edit && k == QLatin1String("mm"))
                set(date.isValid() ? QStringLiteral("%1").arg(date.month(), 2, 10, QLatin1Char('0')) : QString());
            else if (edit && k == QLatin1String("dd"))
                set(date.isValid() ? QStringLiteral("%1").arg(date.day(), 2, 10, QLatin1Char('0')) : QString());
            else if (edit && (k == QLatin1String("nsrsbh") || k == QLatin1String("skfsbh") || k == QLatin1String("swdjh") ||
                              k == QLatin1String("nsrdjh")))
                set(d.TaxpayerId);
            else if (edit && (k == QLatin1String("kpr") || k == QLatin1String("jsr") || k == QLatin1String("jbr") ||
                              k == QLatin1String("zdr")))
                set(d.OperatorName);
            else if (edit && k == QLatin1String("jdhm"))
                set(d.InvoiceNo);
            else if (k == QLatin1String("khyhmc") || k == QLatin1String("khyh"))
                set(d.Bank);
            else if (k == QLatin1String("khyhzh"))
                set(d.Bank + d.BankAccount);
            else if (edit && k == QLatin1String("zh"))
                set(d.BankAccount);
            else if (edit && k == QLatin1String("zgswjgdm"))
                set(d.TaxOfficeCode);
            else if (edit && k == QLatin1String("zgswjgmc"))
                set(d.TaxOfficeName);
            else if (edit && (k == QLatin1String("gsdjh") || k == QLatin1String("yyzzh")))
                set(d.RegistrationNo);
            else if (edit && k == QLatin1String("dz"))
                set(d.Address);
            else if (edit && k == QLatin1String("dhhm"))
                set(d.Phone);
            else if (edit && k == QLatin1String("skr"))
                set(d.Payee);
            else if (k == QLatin1String("skhm") || k == QLatin1String("skdw"))
                set(d.TaxpayerName);
            // For a keyed refund an fkhm edit holds the refunded invoice's number and is locked,
            // so it is not left to the user.
            if (edit && k == QLatin1String("fkhm") && mode_ == ModeRefundKeyed) {
                set(d.RefundedInvoiceNo);
                f.widget->setEnabled(false);
            }
            continue;
        }
        auto* box = qobject_cast<QComboBox*>(f.widget);
        if (f.kind != FieldKind::ComboBox || !box)
            continue;
        // The same rule for a payer drop-down; only when issuing does it get the customer list
        // instead.
        if (k == QLatin1String("fkhm") && mode_ == ModeRefundKeyed) {
            setFieldText(f, d.RefundedInvoiceNo);
            box->setEnabled(false);
        } else if (k == QLatin1String("hylb")) {
            // Other kind codes leave the hylb list as the template built it.
            if (d.KindCode == QLatin1String("00000") || d.KindCode == QLatin1String("00002"))
                setListItems(box, {QStringLiteral("工业"), QStringLiteral("商业"), QStringLiteral("现代服务业"),
                                   QStringLiteral("交通运输业"), QStringLiteral("加工修理修配业"), QStringLiteral("水电业"),
                                   QStringLiteral("供暖费"), QStringLiteral("其他")});
            else if (d.KindCode == QLatin1String("00001"))
                setListItems(box, {QStringLiteral("收购业")});
        } else if (k == QLatin1String("fkfs")) {
            setListItems(box, {QStringLiteral("现金"), QStringLiteral("支票"), QStringLiteral("转帐"),
                               QStringLiteral("信用卡"), QStringLiteral("托收"), QStringLiteral("其他")});
        } else if (k == QLatin1String("jtgj")) {
            setListItems(box, {QStringLiteral("飞机"), QStringLiteral("火车"), QStringLiteral("汽车")});
        } else if (k == QLatin1String("kxxz")) {
            setListItems(box, {QStringLiteral("预售定金"), QStringLiteral("预收购房款"), QStringLiteral("购房款"),
                               QStringLiteral("其他(请注明)")});
        } else if ((k == QLatin1String("bz1") && f.table == QLatin1String("fp_jzaz_new")) ||
                   (k == QLatin1String("jzmj") && f.table == QLatin1String("fp_bdc_new"))) {
            // These two pairs of codes default to the first choice, the next two to the second,
            // and jsbz to the first, which matches currency_'s starting value.
            setListItems(box, {QStringLiteral("是"), QStringLiteral("否")}, 0);
        } else if ((k == QLatin1String("bz2") && f.table == QLatin1String("fp_jzaz_new")) ||
                   (k == QLatin1String("tnmj") && f.table == QLatin1String("fp_bdc_new"))) {
            setListItems(box, {QStringLiteral("是"), QStringLiteral("否")}, 1);
        } else if (k == QLatin1String("jsbz")) {
            setListItems(box, {QStringLiteral("人民币"), QStringLiteral("美元")}, 0);
        } else if (k == QLatin1String("fkhm") && mode_ == ModeIssue) {
            setListItems(box, customerNames(d.TaxpayerId));
        } else if (k == QLatin1String("xmzy") || (k == QLatin1String("xmmc") && !inventory_)) {
            // Without stock, xmmc offers item names like xmzy; with stock it offers goods names.
            setListItems(box, itemNames(d.TaxpayerId));
        } else if (k == QLatin1String("xmmc") && inventory_) {
            setListItems(box, goodsNames());
        }
    }
}

void TfrmZCKP::focusNextField(QWidget* from)
{
    // If from is not a field, start stays -1 and the search begins at the first field.
    int start = -1;
    for (int i = 0; i < fields_.size(); ++i)
        if (fields_.at(i).widget == from)
            start = i;
    // Walks once round the form from the field after from, wrapping to the start; from itself is
    // the last one tried, and if nothing qualifies the focus stays where it is.
    for (int k = 1; k <= fields_.size(); ++k) {
        const Field& f = fields_.at((start + k) % fields_.size());
        if (f.kind == FieldKind::Label || !f.widget->isEnabled() || !f.widget->isVisibleTo(this))
            continue;
        if (auto* e = qobject_cast<QLineEdit*>(f.widget); e && e->isReadOnly())
            continue;
        f.widget->setFocus(Qt::TabFocusReason);
        return;
    }
}

// ---------------------------------------------------------------- keyboard

void TfrmZCKP::MyEditKeyPress(TMyEdit* edit, QKeyEvent* event, bool* drop)
{
    // *drop tells the caller to swallow the key; every early return leaves it as the caller set
    // it.
    const Field* f = fieldOf(edit);
    if (!edit || !f)
        return;
    const int key = event->key();
    // Enter moves to the next field like Tab instead of reaching the edit.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        focusNextField(edit);
        *drop = true;
        return;
    }
    const QString typed = event->text();
    // Keys that produce no text, and Tab, Backspace, Ctrl combinations and non-printable
    // characters, are never filtered.
    if (typed.isEmpty() || key == Qt::Key_Tab || key == Qt::Key_Backtab)
        return;
    const QChar c = typed.at(0);
    const bool backspace = key == Qt::Key_Backspace || c == QChar(8);
    if (backspace || (event->modifiers() & Qt::ControlModifier) || !c.isPrint())
        return;
    const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
    // NUMBER fields take digits only.
    if (f->mask == QLatin1String("NUMBER")) {
        *drop = !digit;
        return;
    }
    if (f->mask != QLatin1String("MONEY"))
        return;
    // Only for kind code "40743" does a MONEY field take a minus sign.
    const bool minusAllowed = dm().KindCode == QLatin1String("40743");
    if (!digit && c != QLatin1Char('.') && !(minusAllowed && c == QLatin1Char('-'))) {
        *drop = true;
        return;
    }
    // A typed key replaces the selection: the rules look at the text without it.
    QString text = edit->text();
    int caret = edit->cursorPosition();
    if (edit->hasSelectedText()) {
        caret = edit->selectionStart();
        text.remove(caret, edit->selectedText().size());
    }
    const int dot = int(text.indexOf(QLatin1Char('.')));
    // "12.34" with the caret at the end and a point typed becomes "12.", with the caret placed
    // after the point.
    if (c == QLatin1Char('.') && dot >= 0) {
        // A second point: the text is cut after the first one.
        edit->setText(text.left(dot + 1));
        edit->setCursorPosition(std::min(caret + 1, int(edit->text().size())));
        *drop = true;
        return;
    }
    // With dotMax 2, "12.34" refuses a digit typed after the point but still takes one typed
    // before it.
    if (dot >= 0 && caret > dot && text.size() - dot - 1 >= f->dotMax)
        *drop = true;
}

// On leaving, a money field is rewritten with exactly dotMax decimals; text that is not a number
// is left for validation.
void TfrmZCKP::MyDotEditExit(TMyEdit* edit)
{
    const Field* f = fieldOf(edit);
    if (!f)
        return;
    Money v;
    if (!readMoney(edit->text(), &v))
        return; // not a number: left as typed, validation names the field
    const QString text = formatMoney(v, f->dotMax);
    // An already formatted text is not written again.
    if (text != edit->text())
        edit->setText(text);
}

// ---------------------------------------------------------------- line computations

const TfrmZCKP::Field* TfrmZCKP::partner(const Field& f, int first, int second, const QString& role) const
{
    // Tries two offsets in the edit order and takes the first edit whose name contains role: from
    // a quantity at edit 5 with price 6 and amount 7, the amount check at +1 finds the price,
    // whose name lacks "金额", and then takes edit 7 at +2.
    for (int offset : {first, second}) {
        const Field* p = editFieldAt(f.editIndex + offset);
        if (p && p->name.contains(role))
            return p;
    }
    return nullptr;
}

LineFields TfrmZCKP::lineFieldsFor(const Field& qty, const Field& price, const Field& amount) const
{
    // The computations get the texts and both decimal counts, and return which single field to
    // rewrite and with what.
    LineFields l;
    l.quantity = fieldText(qty);
    l.price = fieldText(price);
    l.amount = fieldText(amount);
    l.priceDot = price.dotMax;
    l.amountDot = amount.dotMax;
    return l;
}

void TfrmZCKP::writeFromLine(const Field* price, const Field* amount, const LineUpdate& u)
{
    // Only the target field is written, and only when its text differs.
    if (u.target == LineUpdate::Amount && amount && fieldText(*amount) != u.text)
        setFieldText(*amount, u.text);
    else if (u.target == LineUpdate::Price && price && fieldText(*price) != u.text)
        setFieldText(*price, u.text);
}

void TfrmZCKP::MyEditNumChange(TMyEdit* edit)
{
    const Field* q = fieldOf(edit);
    if (!q)
        return;
    // A quantity's price is right after or right before it; its amount one or two edits after it;
    // with either missing nothing is computed.
    const Field* p = partner(*q, 1, -1, QStringLiteral("单价"));
    const Field* a = partner(*q, 1, 2, QStringLiteral("金额"));
    if (!p || !a)
        return;
    writeFromLine(p, a, onQuantityChanged(lineFieldsFor(*q, *p, *a)));
}

void TfrmZCKP::MyEditPriceChange(TMyEdit* edit)
{
    const Field* p = fieldOf(edit);
    if (!p)
        return;
    // A price's quantity is right after or before it and its amount one or two after.
    const Field* q = partner(*p, 1, -1, QStringLiteral("数量"));
    const Field* a = partner(*p, 1, 2, QStringLiteral("金额"));
    if (!q || !a)
        return;
    writeFromLine(p, a, onPriceChanged(lineFieldsFor(*q, *p, *a)));
}

void TfrmZCKP::MyEditSumChange(TMyEdit* edit)
{
    const Field* a = fieldOf(edit);
    if (!a)
        return;
    // From an amount, price and quantity are looked for one or two edits back.
    const Field* p = partner(*a, -1, -2, QStringLiteral("单价"));
    const Field* q = partner(*a, -1, -2, QStringLiteral("数量"));
    if (p && q)
        writeFromLine(p, a, onAmountChanged(lineFieldsFor(*q, *p, *a)));
    // Totals are redone even when the line has no price and quantity.
    recomputeTotal();
}

void TfrmZCKP::recomputeTotal()
{
    Money sum;
    QList<QPair<const Field*, Money>> totals;
    // One pass in edit order keeps a running sum of every edit named with "金额"; each edit named
    // with "小写" gets the sum of the amounts before it. Amounts 10.00 and 5.50 followed by a "小写"
    // edit give it 15.50.
    for (int n = 0; n < editOrder_.size(); ++n) {
        const Field* f = editFieldAt(n);
        if (f->name.contains(QStringLiteral("金额"))) {
            const QString t = fieldText(*f);
            // An empty amount counts as zero.
            if (!t.isEmpty()) {
                Money v;
                if (!readMoney(t, &v))
                    return; // an amount that is not a number: totals stay as they are
                sum += v;
            }
        }
        if (f->name.contains(QStringLiteral("小写")))
            totals.append({f, sum});
    }
    for (const auto& [f, value] : totals) {
        // Totals are written after the pass, so a total is never read as an amount; negative ones
        // turn red.
        setColor(f->widget, value < Money() ? kRed : kBlue);
        const QString text = value.toString2();
        if (fieldText(*f) != text)
            setFieldText(*f, text);
    }
}

void TfrmZCKP::MyEditXXChange(TMyEdit* edit)
{
    Money total;
    // An unreadable total leaves the capital text as it was.
    if (!readMoney(edit->text(), &total))
        return;
    // Every edit whose name contains "合计人民币" gets the capital text; red when the total is
    // negative.
    const CapitalText c = capitalTotal(total);
    for (const Field& f : fields_) {
        if (f.kind != FieldKind::Edit || !f.name.contains(QStringLiteral("合计人民币")))
            continue;
        setFieldText(f, c.text);
        setColor(f.widget, c.negative ? kRed : kBlue);
    }
}

void TfrmZCKP::MyEditFYSumChange(TMyEdit*)
{
    // Sums every edit named with "费用", skipping empty ones; one unreadable entry stops the pass
    // and leaves the "杂费合计" field as it was.
    Money sum;
    for (const Field& f : fields_) {
        if (f.kind != FieldKind::Edit || !f.name.contains(QStringLiteral("费用")))
            continue;
        const QString t = fieldText(f);
        if (t.isEmpty())
            continue;
        Money v;
        if (!readMoney(t, &v))
            return;
        sum += v;
    }
    for (const Field& f : fields_)
        if (f.kind == FieldKind::Edit && f.name == QStringLiteral("杂费合计")) {
            setColor(f.widget, sum < Money() ? kRed : kBlue);
            setFieldText(f, sum.toString2());
        }
}

void TfrmZCKP::MyEditFYChange(TMyEdit* edit)
{
    Money sum;
    if (!readMoney(edit->text(), &sum))
        return;
    // The fee sum is split into digit boxes; the fee edits and the total themselves are skipped,
    // and so are edits for which feeBoxRole gives no role.
    const FeeDigits digits = feeDigits(sum);
    for (const Field& f : fields_) {
        if (f.kind != FieldKind::Edit || f.name.contains(QStringLiteral("费用")) || f.name == QStringLiteral("杂费合计"))
            continue;
        const QString role = feeBoxRole(f.name);
        if (role.isEmpty())
            continue;
        setFieldText(f, digits.forRole(role));
        setColor(f.widget, digits.negative ? kRed : kBlue);
    }
}

// ---------------------------------------------------------------- date parts

void TfrmZCKP::datePartExit(QLineEdit* edit, int yearOffset)
{
    // yearOffset is the part's place after the year: a month edit at edit index 8 passes 1, so
    // year, month and day are edits 7, 8 and 9; if any of the three is missing, nothing is
    // checked.
    const Field* f = fieldOf(edit);
    if (!f)
        return;
    const Field* y = editFieldAt(f->editIndex - yearOffset);
    const Field* m = editFieldAt(f->editIndex - yearOffset + 1);
    const Field* d = editFieldAt(f->editIndex - yearOffset + 2);
    if (!y || !m || !d)
        return;
    bool show = false;
    // The result lands in the shared flag that validation reads, while show alone decides whether
    // the message appears now.
    dateCheckPassed() = datePartCheck(fieldText(*y), fieldText(*m), fieldText(*d), &show);
    if (show)
        Dialogs::info(this, QStringLiteral("日期格式非法!"));
}

void TfrmZCKP::MyEditDateYearExit(TMyEdit* edit) { datePartExit(edit, 0); }
void TfrmZCKP::MyEditDateMonthExit(TMyEdit* edit) { datePartExit(edit, 1); }
void TfrmZCKP::MyEditDateDayExit(TMyEdit* edit) { datePartExit(edit, 2); }

// ---------------------------------------------------------------- payer, items, goods

void TfrmZCKP::lookupByInitials(TMyComboBox* box, QKeyEvent* event, bool* drop, bool goods)
{
    // Enter with the look-up list open is left to the completer; the returnPressed connection made
    // in collectFields then moves on.
    Q_UNUSED(drop);
    if (event->modifiers() & Qt::ControlModifier)
        return;
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (!(box->completer() && box->completer()->popup() && box->completer()->popup()->isVisible())) {
            focusNextField(box);
            *drop = true;
        }
        return;
    }
    if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta ||
        key == Qt::Key_Tab || key == Qt::Key_Backtab)
        return;
    // Any other key first removes the selected text, so a typed letter replaces the completed tail
    // instead of adding to it.
    if (QLineEdit* line = box->lineEdit(); line && line->hasSelectedText())
        line->del();
    // Qt reports letters by their key codes A to Z whatever the case, so only letters start a
    // look-up.
    if (key < Qt::Key_A || key > Qt::Key_Z)
        return;
    // The look-up runs on everything typed so far, so it waits for the letter to arrive.
    QPointer<TMyComboBox> guard(box);
    // QPointer drops the look-up if the box is gone by the time the timer fires.
    QTimer::singleShot(0, this, [this, guard, goods] {
        if (guard)
            afterTextTyped(guard, goods);
    });
}

void TfrmZCKP::MyComboBoxFkhmKeyDown(TMyComboBox* box, QKeyEvent* event, bool* drop)
{
    // The payer look-up runs only when issuing, the only mode whose fkhm box gets the customer
    // list.
    if (mode_ == ModeIssue)
        lookupByInitials(box, event, drop, false);
}

void TfrmZCKP::MyComboBoxXmmcKeyDown(TMyComboBox* box, QKeyEvent* event, bool* drop)
{
    // Always looks up goods names; whether the box has a list to show them is decided in
    // collectFields.
    lookupByInitials(box, event, drop, true);
}

void TfrmZCKP::afterTextTyped(QComboBox* box, bool goods)
{
    // Matches are found by the initials typed so far, goods or this taxpayer's customers.
    const QStringList names =
        goods ? goodsByInitials(box->currentText()) : customersByInitials(dm().TaxpayerId, box->currentText());
    replaceListKeepingText(box, names);
    if (QCompleter* c = box->completer()) {
        if (auto* model = qobject_cast<QStringListModel*>(c->model()))
            model->setStringList(names);
        // The popup opens only with matches and only while the window is shown.
        if (!names.isEmpty() && isVisible())
            c->complete();
    }
    // The caret goes to the end so the next letter is added after the typed text.
    if (box->lineEdit())
        box->lineEdit()->end(false);
}

void TfrmZCKP::MyComboBoxFkhmChange(TMyComboBox* box)
{
    const QString text = box->currentText();
    if (text.isEmpty())
        return;
    // A known customer's identity number fills every edit named with "个人身份证号"; an unknown name
    // changes nothing.
    const std::optional<QString> id = customerIdentity(text);
    if (!id)
        return;
    for (const Field& f : fields_)
        if (f.kind == FieldKind::Edit && f.name.contains(QStringLiteral("个人身份证号")))
            setFieldText(f, *id);
}

void TfrmZCKP::MyComboBoxFkhmExit(TMyComboBox* box)
{
    const QString text = box->currentText();
    // Only when issuing are new payers offered for saving.
    if (text.isEmpty() || mode_ != ModeIssue)
        return;
    closePopups(box);
    // Asked with the look-up list closed, once the key or click that left the box has been
    // handled; while a road runs (its locking moves the focus) the question waits for its end.
    QTimer::singleShot(0, this, [this, text] {
        if (busy_)
            pendingCustomer_ = text;
        else
            askToSaveCustomer(text);
    });
}

// Names already saved, and empty ones, are skipped; with AutoSaveCustomer set to "1" a new name is
// saved without asking.
void TfrmZCKP::askToSaveCustomer(const QString& name)
{
    if (name.isEmpty() || customerExists(dm().TaxpayerId, name))
        return;
    if (dm().AutoSaveCustomer != QLatin1String("1") &&
        !Dialogs::askYesNo(shownParent(), QStringLiteral("输入的客户信息是新，是否保存?")))
        return;
    saveNewCustomer(dm().TaxpayerId, name, dm().InventoryEnabled == 1);
}

void TfrmZCKP::closePopups(QComboBox* box)
{
    if (QCompleter* c = box->completer(); c && c->popup() && c->popup()->isVisible())
        c->popup()->hide();
    if (box->view() && box->view()->isVisible())
        box->hidePopup();
}

// Gives a visible parent for questions asked when this window is hidden, falling back to the
// active window, or none.
QWidget* TfrmZCKP::shownParent()
{
    if (isVisible())
        return this;
    if (QWidget* active = QApplication::activeWindow(); active && active->isVisible())
        return active;
    return nullptr;
}

// The last character of a field name marks its row, so "项目摘要2" and "单价2" share the suffix "2"; an
// empty name gives none.
QString TfrmZCKP::sameRowSuffixText(const Field& box) const { return box.name.isEmpty() ? QString() : QString(box.name.back()); }

void TfrmZCKP::MyComboBoxXmzyExit(TMyComboBox* box)
{
    const Field* self = fieldOf(box);
    const QString t = box->currentText().trimmed();
    if (!self || t.isEmpty())
        return;
    std::optional<ItemInfo> item = findItem(dm().TaxpayerId, t);
    // A declined save leaves the row as it is.
    if (!item) {
        if (dm().AutoSaveItem != QLatin1String("1") &&
            !Dialogs::askYesNo(this, QStringLiteral("输入的项目摘要信息是新，是否保存?")))
            return;
        dm().ItemName = t;
        dm().ItemPrefill = true;
        // The item window runs with FormMode 0 and prefilled with the typed name; the invoice mode
        // is put back after it returns.
        const int keep = dm().FormMode;
        dm().FormMode = 0;
        dm().ItemAddCancelled = 0;
        if (itemOpener())
            itemOpener()(this);
        else
            Masterdata::openItemWindowFor(this, t);
        dm().FormMode = keep;
        dm().ItemPrefill = false;
        // A cancelled add empties the box, yet the row is still filled below if the name is found.
        if (dm().ItemAddCancelled == 1)
            box->setEditText(QString());
        item = findItem(dm().TaxpayerId, t);
    }
    const QString suffix = sameRowSuffixText(*self);
    // Only edits of the line table whose name ends with the box's row suffix are filled: a
    // non-zero price, a quantity of 1, unit and spec (emptied when the item is unknown).
    for (const Field& f : fields_) {
        if (f.kind != FieldKind::Edit || f.table != tables_.line || f.table.isEmpty() || f.name.isEmpty() ||
            QString(f.name.back()) != suffix)
            continue;
        if (f.field == QLatin1String("dj")) {
            if (item && !item->price.isZero())
                setFieldText(f, item->price.toString2());
        } else if (f.field == QLatin1String("sl")) {
            setFieldText(f, QStringLiteral("1"));
        } else if (f.field == QLatin1String("dw")) {
            setFieldText(f, item ? item->unit : QString());
        } else if (f.field == QLatin1String("gg")) {
            setFieldText(f, item ? item->spec : QString());
        }
    }
}

void TfrmZCKP::MyComboBoxXmmcExit(TMyComboBox* box)
{
    const Field* self = fieldOf(box);
    const QString text = box->currentText();
    if (!self || text.isEmpty())
        return;
    const std::optional<Money> price = goodsPrice(text);
    if (!price) {
        Dialogs::info(this, QStringLiteral("输入的名称不在库中!"));
        // An unknown name is refused: the box is emptied and takes the focus back on the next
        // turn, after the focus change that caused this exit has finished.
        box->setEditText(QString());
        QTimer::singleShot(0, box, [box] { box->setFocus(); });
        return;
    }
    const QString suffix = sameRowSuffixText(*self);
    for (const Field& f : fields_) {
        if (f.kind != FieldKind::Edit || f.table != tables_.line || f.table.isEmpty() || f.name.isEmpty() ||
            QString(f.name.back()) != suffix)
            continue;
        // A zero price leaves the price field as it is; the quantity is always set to 1.
        if (f.field == QLatin1String("dj") && !price->isZero())
            setFieldText(f, price->toString2());
        else if (f.field == QLatin1String("sl"))
            setFieldText(f, QStringLiteral("1"));
    }
}

void TfrmZCKP::MyComboBoxJsbzChange(TMyComboBox* box)
{
    // Only the two known texts change the currency; anything else leaves it and the sign labels
    // untouched.
    const QString t = box->currentText();
    QString sign;
    if (t == QStringLiteral("人民币")) {
        sign = QStringLiteral("￥");
        currency_ = Currency::Renminbi;
    } else if (t == QStringLiteral("美元")) {
        sign = QStringLiteral("$");
        currency_ = Currency::UsDollar;
    } else {
        return;
    }
    // Labels whose text contains "￥" get the chosen currency sign.
    for (const Field& f : fields_)
        if (f.kind == FieldKind::Label && f.name.contains(QStringLiteral("￥")))
            setFieldText(f, sign);
}

// ---------------------------------------------------------------- reset and locking

void TfrmZCKP::ResetInvoice()
{
    // A cleared form holds no wrong date.
    dateCheckPassed() = true;
    for (const Field& f : fields_) {
        switch (f.kind) {
        case FieldKind::Edit: {
            auto* e = qobject_cast<QLineEdit*>(f.widget);
            // These codes are always emptied, read-only or not.
            if (f.field == QLatin1String("skm") || f.field == QLatin1String("jqbh") || f.field == QLatin1String("jdhm") ||
                f.field == QLatin1String("sl"))
                setFieldText(f, QString());
            else if (e && (e->isReadOnly() || f.readOnly)) {
                // Other read-only edits keep their text; only the two totals get their zero forms.
                if (f.name == QStringLiteral("合计人民币"))
                    setFieldText(f, QStringLiteral("零元整"));
                else if (f.name == QStringLiteral("小写"))
                    setFieldText(f, QStringLiteral("0.00"));
            } else if (f.mask == QLatin1String("MONEY") && f.dotMax > 0)
                setFieldText(f, zeroText(f.dotMax));
            else
                setFieldText(f, QString());
            break;
        }
        case FieldKind::ComboBox:
            // Only these four drop-downs are cleared; the others keep their selection, so their
            // defaults survive a reset.
            if (f.field == QLatin1String("xmmc") || f.field == QLatin1String("xmzy") || f.field == QLatin1String("kxxz") ||
                f.field == QLatin1String("jtgj")) {
                auto* box = qobject_cast<QComboBox*>(f.widget);
                box->setCurrentIndex(-1);
                box->setEditText(QString());
            }
            break;
        case FieldKind::Date:
            if (auto* e = dynamic_cast<TMyMaskEdit*>(f.control)) {
                // Date fields are emptied and get their edit mask again.
                e->clear();
                e->setEditMask(QStringLiteral("!9999/99/00;1;_"));
            }
            break;
        case FieldKind::Memo:
            setFieldText(f, QString());
            break;
        case FieldKind::Label:
            break;
        }
    }
}

// Sets the enabled state of every field but labels to the argument: false locks the form, true
// opens it.
void TfrmZCKP::DisableInvoice(bool enabled)
{
    for (const Field& f : fields_) {
        if (f.kind == FieldKind::Label)
            continue;
        f.widget->setEnabled(enabled);
        // In a stored refund the quantity, amount and total fields are shown in red.
        if (mode_ == ModeRefundStored && f.kind == FieldKind::Edit &&
            (f.field == QLatin1String("sl") || f.field == QLatin1String("je") || f.name == QStringLiteral("合计人民币") ||
             f.name == QStringLiteral("小写")))
            setColor(f.widget, kRed);
    }
}

// ---------------------------------------------------------------- validation

ValidationContext TfrmZCKP::validationContext() const
{
    // Collects what the checks need from the form, the data module and the shared date flag.
    ValidationContext c;
    c.headerTable = tables_.header;
    c.lineTable = tables_.line;
    c.rowCount = rowCount_;
    c.templateFile = dm().TemplateFile;
    c.formMode = mode_;
    c.refundedOnDeviceOnly = dm().RefundedOnDeviceOnly;
    c.deviceAmount = dm().DeviceAmount;
    c.dateCheckPassed = dateCheckPassed();
    // The single-invoice limit is taken from the taxpayer record that ValidData makes sure is
    // present.
    c.singleLimit = singleInvoiceLimit(dm().UserInfo);
    return c;
}

bool TfrmZCKP::showValidation(const ValidationResult& r)
{
    // On failure the message is shown and, if the named field exists and is enabled, it takes the
    // focus.
    if (r.ok)
        return true;
    Dialogs::info(this, r.message);
    if (r.fieldIndex >= 0 && r.fieldIndex < fields_.size() && fields_.at(r.fieldIndex).widget->isEnabled())
        fields_.at(r.fieldIndex).widget->setFocus();
    return false;
}

bool TfrmZCKP::ValidData()
{
    // The limit is the device's own, from its taxpayer record (read with the device state; read
    // here when that has not happened).
    if (dm().UserInfo.size() < kTaxpayerRecordSize) {
        CUserInfoUpData user;
        // A failing device command stops validation; the runner has already reported it.
        if (runner_(user) != 0)
            return false; // the device's message was shown
        dm().UserInfo = user.UserInfo.bytes().left(kTaxpayerRecordSize);
    }
    return showValidation(Invoice::ValidData(formFields(), validationContext()));
}
bool TfrmZCKP::ValidMx() { return showValidation(Invoice::ValidMx(formFields(), validationContext())); }
// The stock check gets goodsStock to look up stock.
bool TfrmZCKP::ValidKc() { return showValidation(Invoice::ValidKc(formFields(), validationContext(), goodsStock)); }

// ---------------------------------------------------------------- stored invoices

void TfrmZCKP::LoadInvoice()
{
    // Only the two stored-invoice modes load; other modes return at once.
    if (mode_ != ModeRefundStored && mode_ != ModeReprint)
        return;
    dateCheckPassed() = true;
    LoadContext ctx;
    ctx.formMode = mode_;
    ctx.tables = tables_;
    ctx.refundedInvoiceNo = dm().RefundedInvoiceNo;
    // Fills of the totals are final: keep the computations from rewriting them.
    const QList<FieldFill> fills = Invoice::LoadInvoice(formFields(), invoiceTables_, ctx);
    QList<FieldFill> totals, others;
    // Splitting the fills uses at() on fields_, so every fill must carry an index inside fields_.
    for (const FieldFill& f : fills)
        (fields_.at(f.index).name == QStringLiteral("小写") || fields_.at(f.index).name == QStringLiteral("合计人民币")
             ? totals
             : others)
            .append(f);
    applyFills(others);
    applyFills(totals);
}

int TfrmZCKP::LoadDupFp()
{
    // The previous invoice is kept in previous_ for CopyFp; 1 means none was found.
    previous_ = Invoice::LoadDupFp(tables_, dm().TaxpayerId, dm().InvoiceCode);
    return previous_.found ? 0 : 1;
}

// Meant to run after LoadDupFp found an invoice, since it copies from previous_.
void TfrmZCKP::CopyFp() { applyFills(Invoice::CopyFp(formFields(), previous_, tables_)); }

// ---------------------------------------------------------------- tool buttons

void TfrmZCKP::tlbbResetClick()
{
    // Reset applies only when issuing.
    if (mode_ != ModeIssue)
        return;
    runExclusive([this] {
        // An issued invoice on show is done with: the fresh form is the next invoice's.
        if (issuedOnShow_) {
            StartNextInvoice();
            return;
        }
        ResetInvoice();
        takeBaseline();
    });
}

void TfrmZCKP::tlbbCloseClick()
{
    // The question is asked once here; close() is not spontaneous, so closeEvent marks it
    // confirmed and reject lets it through.
    if (busy_ || !confirmDiscard())
        return;
    closeConfirmed_ = true;
    close();
    closeConfirmed_ = false;
}

void TfrmZCKP::tlbbPrintClick()
{
    if (!hasIssueRoad()) {
        Dialogs::info(this, kNoIssueTip);
        return;
    }
    // The road gets this window and runs with the buttons locked; closes and questions arriving
    // meanwhile wait for its end.
    runExclusive([this] { issueRoad()(*this); });
}

bool TfrmZCKP::StartNextInvoice()
{
    // Runs inside the reset road, so setPrintEnabled below only sets the state the lock will
    // restore.
    issuedOnShow_ = false;
    // A number that cannot be read requests a close, which waits for the road to end.
    if (LoadDefaultInvoiceCode() != 0 || LoadDefaultFphm() != 0) {
        requestClose();
        return false;
    }
    // The device time is read again, but a failure here does not stop the next invoice; the date
    // defaults then come from the previous time.
    LoadDefaultJqsj();
    // Reset comes before the defaults so they refill the cleared fields, and LoadFpSQL comes
    // before LoadDupFp, which reads tables_.
    ResetInvoice();
    LoadFpSQL();
    LoadDefaultItem();
    if (dm().CopyPreviousItems == QLatin1String("1")) {
        if (LoadDupFp() == 1)
            Dialogs::info(this, QStringLiteral("您设置了从上张发票取内容,但系统无法取到该张发票内容!"));
        else
            CopyFp();
    }
    LoadInvoiceCode();
    DisableInvoice(true);
    setPrintEnabled(hasIssueRoad());
    // Taken after the fills so the next invoice starts with nothing to discard.
    takeBaseline();
    // The payer field, matched by code in any case, takes the focus for the next invoice.
    for (const Field& f : fields_)
        if (f.field.compare(QLatin1String("fkhm"), Qt::CaseInsensitive) == 0 && f.widget) {
            f.widget->setFocus();
            break;
        }
    return true;
}

void TfrmZCKP::tlbbSetupClick()
{
    TfrmPrintSetup setup(this);
    setup.exec();
}

void TfrmZCKP::tlbbPreviewClick()
{
    // The preview gets the kind code and the window's template controls.
    TfrmPrintPreview preview(dm().KindCode, controls_.controls, this);
    preview.exec();
}

// ---------------------------------------------------------------- printing

bool TfrmZCKP::PrintInvoice()
{
    PrintContext ctx;
    ctx.KindCode = dm().KindCode;
    ctx.Dollar = currency_ == Currency::UsDollar;
    // Only PrintResult::Printed counts as success; the Dollar flag follows the jsbz choice.
    return InvoicePrinter::PrintInvoice(this, controls_.controls, ctx) == PrintResult::Printed;
}

// Passes straight on to the global SetPaperSize.
void TfrmZCKP::SetPaperSize(QPrinter& printer, int width, int length) { ::SetPaperSize(printer, width, length); }
