/*
 * Turns an EntryLayout into live widgets on pnlImage: first one picture label for the blank form,
 * then one control per item in document order. Each control goes into its own typed list and into
 * controls. Labels become TMyLabel, and Edit, ComboBox, Memo and Datetime items become TMyEdit,
 * TMyComboBox, TMyMemo and TMyMaskEdit, carrying the layout attributes in props. Geometry is
 * scaled by the layout's Scaling. When an events object is given, edits and combo boxes are wired
 * to TemplateEvents handlers chosen by Name, Field, the layout Name and the build context.
 */
#include "print/templatebuilder.h"

#include "core/logging.h"

#include <QFileInfo>
#include <QLabel>
#include <QPixmap>
#include <cmath>

// Under that mode ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -0.5 gives 0, and
// the result is then narrowed to int.
int roundHalfEven(double v) { return int(std::nearbyint(v)); } // default rounding mode: to nearest even

namespace {
const QString kSum = QStringLiteral("合计人民币");
const QString kTotal = QStringLiteral("小写");
// Only a layout whose root Name equals this code gets the fee handlers below.
const QString kFeeKind = QStringLiteral("70143");

// Both roles are set because line edits draw their text with Text while labels use WindowText.
void setTextColor(QWidget* w, const QColor& c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Text, c);
    p.setColor(QPalette::WindowText, c);
    w->setPalette(p);
}

// A size of zero or less leaves the control's inherited font as it is rather than passing that
// size to QFont.
void setPointSize(QWidget* w, int size)
{
    if (size <= 0)
        return;
    QFont f = w->font();
    f.setPointSize(size);
    w->setFont(f);
}

// The control is disabled, and Base is set to the button colour both in the current group and in
// the Disabled group, so the disabled control is painted in that face colour; autoFillBackground
// makes the widget fill it.
void makeReadOnlyLook(QWidget* w)
{
    w->setEnabled(false);
    QPalette p = w->palette();
    p.setColor(QPalette::Base, p.color(QPalette::Button)); // clBtnFace
    p.setColor(QPalette::Disabled, QPalette::Base, p.color(QPalette::Button));
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

// Copies every layout attribute the handlers and printing read, but not element or FontSize, which
// only shape the control here.
void copyProps(TemplateProps& p, const EntryItem& it)
{
    p.Name = it.Name;
    p.Table = it.Table;
    p.Field = it.Field;
    p.Mask = it.Mask;
    p.ReadOnly = it.ReadOnly;
    p.LimitText = it.LimitText;
    p.DotMax = it.DotMax;
    p.Relation = it.Relation;
    p.Depend = it.Depend;
    p.HasRelation = it.HasRelation;
    p.x0 = it.x0;
    p.y0 = it.y0;
    p.x1 = it.x1;
    p.y1 = it.y1;
}

// Rules keyed on fixed label names. They run after the label has its geometry and text, so they
// can override its text, font and colour or hide it; the refunded-number labels stay visible only
// in form modes 4 and 5.
void applyLabelRules(TMyLabel* l, int formMode)
{
    const QString& n = l->props.Name;
    if (n == QStringLiteral("原发票号码"))
        l->setText(QStringLiteral("原发票号码:"));
    if (n == QStringLiteral("发票代码") || n == QStringLiteral("发票号码")) {
        QFont f(QStringLiteral("宋体"));
        f.setPointSize(12);
        f.setBold(true);
        l->setFont(f);
        setTextColor(l, Qt::blue);
    }
    if (n == QStringLiteral("原发票号码") || n == QStringLiteral("原发票号")) {
        if (formMode == 4 || formMode == 5) {
            QFont f(QStringLiteral("宋体"));
            f.setPointSize(9);
            f.setBold(true);
            l->setFont(f);
            setTextColor(l, Qt::red);
        } else {
            l->hide();
        }
    }
}

// Field "yy1" etc.: contains the part but is not exactly it.
bool datePart(const EntryItem& it, const QString& nameWord, const QString& fieldWord)
{
    return it.Name.contains(nameWord) && it.Field.contains(fieldWord) && it.Field != fieldWord;
}
} // namespace

TemplateControls buildTemplateControls(const EntryLayout& layout, QWidget* pnlImage, TemplateEvents* ev,
                                       const TemplateBuildContext& ctx)
{
    TemplateControls out;
    out.PictureName = layout.Name;
    out.RowCount = layout.Items1;
    out.Scaling = layout.Scaling;

    out.image = new QLabel(pnlImage);
    out.image->setObjectName(QStringLiteral("imgInvoice"));
    out.image->move(0, 0);
    const QString picture = layout.picturePath();
    QPixmap pix;
    // A missing or unloadable picture is logged and the build goes on with an empty label, so the
    // controls still appear.
    if (QFileInfo::exists(picture) && pix.load(picture)) {
        out.image->setPixmap(pix);
        out.image->resize(pix.size());
    } else {
        Log::error(QStringLiteral("发票票样图片不存在: ") + picture);
    }
    out.image->show();

    const double s = layout.Scaling;
    const bool feeKind = layout.Name == kFeeKind;
    for (const EntryItem& it : layout.items) {
        // Origin and size are scaled and rounded separately: with Scaling 0.5, x0 101 and x1 201
        // give left 50 (50.5 rounds to even) and width 50, rather than a width taken from a
        // rounded right edge.
        const QRect box(roundHalfEven(it.x0 * s), roundHalfEven(it.y0 * s), roundHalfEven((it.x1 - it.x0) * s),
                        roundHalfEven((it.y1 - it.y0) * s));
        // Labels get only Name and box in props, and their text is the Name itself until
        // applyLabelRules adjusts it.
        if (it.isLabel()) {
            auto* l = new TMyLabel(pnlImage);
            l->props.Name = it.Name;
            l->props.x0 = it.x0;
            l->props.y0 = it.y0;
            l->props.x1 = it.x1;
            l->props.y1 = it.y1;
            l->setObjectName(it.Name);
            l->setGeometry(box);
            l->setText(it.Name);
            l->show();
            applyLabelRules(l, ctx.FormMode);
            out.labels.append(l);
            out.controls.append(l);
            continue;
        }
        if (it.element == LayoutKind::Edit) {
            auto* e = new TMyEdit(pnlImage);
            copyProps(e->props, it);
            // Taken before the append, so EditIndex equals the edit's position in out.edits.
            e->props.EditIndex = int(out.edits.size());
            e->setObjectName(it.Name);
            e->setGeometry(box);
            e->setFrame(true);
            setPointSize(e, it.FontSize);
            if (it.LimitText > 0)
                e->setMaxLength(it.LimitText);
            const bool quantity = it.Name.contains(QStringLiteral("数量"));
            // A positive DotMax marks a decimal field: it is right-aligned and pre-filled with
            // zeroText(), unless its Name marks a quantity.
            if (it.DotMax > 0) {
                e->props.Alignment = QStringLiteral("RIGHT");
                e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
                if (!quantity)
                    e->setText(e->zeroText());
            }
            if (it.ReadOnly == QStringLiteral("TRUE")) {
                e->setReadOnly(true);
                makeReadOnlyLook(e);
            }
            e->show();
            out.edits.append(e);
            out.controls.append(e);

            // These overrides run after the ReadOnly handling, so they re-enable a control that
            // makeReadOnlyLook disabled. The sum field is then made read-only with its fixed text,
            // and the total field keeps whatever ReadOnly the layout gave it.
            if (it.Name == kSum) {
                e->setEnabled(true);
                setTextColor(e, Qt::blue);
                e->setText(QStringLiteral("零圆整"));
                e->setReadOnly(true);
            }
            if (it.Name == kTotal) {
                e->setEnabled(true);
                setTextColor(e, Qt::blue);
                e->props.Alignment = QStringLiteral("RIGHT");
                e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
                e->setText(QStringLiteral(".00"));
            }
            // Both flags apply only in the fee layout; the fee-sum field is hidden, yet it is
            // still listed and, with events, still wired.
            const bool fee = feeKind && it.Name.contains(QStringLiteral("费用"));
            const bool feeSum = feeKind && it.Name == QStringLiteral("杂费合计");
            if (feeSum)
                e->hide();
            // Without events the control stays built and listed; only the handler wiring is
            // skipped.
            if (!ev)
                continue;
            // handlers
            auto onChange = [e, ev](void (TemplateEvents::*h)(TMyEdit*)) {
                // The handler is a pointer to a virtual member, so the call dispatches to the
                // invoice window's override; using e as the context object drops the connection
                // when the edit is destroyed.
                QObject::connect(e, &QLineEdit::textChanged, e, [e, h, ev] { (ev->*h)(e); });
            };
            auto onExit = [e, ev](void (TemplateEvents::*h)(TMyEdit*)) {
                QObject::connect(e, &TMyEdit::exited, e, [e, h, ev] { (ev->*h)(e); });
            };
            // The tests are independent, so one edit can get several handlers: in the fee layout,
            // a Name holding both the amount word and the fee word gets MyEditSumChange and
            // MyEditFYSumChange, called in connection order.
            if (it.Name == kTotal)
                onChange(&TemplateEvents::MyEditXXChange);
            if (quantity)
                onChange(&TemplateEvents::MyEditNumChange);
            if (it.Name.contains(QStringLiteral("单价")))
                onChange(&TemplateEvents::MyEditPriceChange);
            if (it.Name.contains(QStringLiteral("金额")))
                onChange(&TemplateEvents::MyEditSumChange);
            if (fee)
                onChange(&TemplateEvents::MyEditFYSumChange);
            if (feeSum)
                onChange(&TemplateEvents::MyEditFYChange);
            if (datePart(it, QStringLiteral("年"), QStringLiteral("yy")))
                onExit(&TemplateEvents::MyEditDateYearExit);
            if (datePart(it, QStringLiteral("月"), QStringLiteral("mm")))
                onExit(&TemplateEvents::MyEditDateMonthExit);
            if (datePart(it, QStringLiteral("日"), QStringLiteral("dd")))
                onExit(&TemplateEvents::MyEditDateDayExit);
            // Every edit built with events gets the key handler, which can set the drop flag to
            // keep the key from the control.
            QObject::connect(e, &TMyEdit::keyPressed, e,
                             [ev](TMyEdit* edit, QKeyEvent* k, bool* drop) { ev->MyEditKeyPress(edit, k, drop); });
            // amounts, and every other decimal field but quantities, are reformatted on leaving
            if (it.Name.contains(QStringLiteral("金额")) || (it.DotMax > 0 && !quantity))
                onExit(&TemplateEvents::MyDotEditExit);
        } else if (it.element == LayoutKind::ComboBox) {
            auto* c = new TMyComboBox(pnlImage);
            copyProps(c->props, it);
            c->setObjectName(it.Name);
            c->setGeometry(box);
            setPointSize(c, it.FontSize);
            c->show();
            out.combos.append(c);
            out.controls.append(c);
            if (!ev)
                continue;
            auto onExit = [c, ev](void (TemplateEvents::*h)(TMyComboBox*)) {
                QObject::connect(c, &TMyComboBox::exited, c, [c, h, ev] { (ev->*h)(c); });
            };
            auto onKey = [c, ev](void (TemplateEvents::*h)(TMyComboBox*, QKeyEvent*, bool*)) {
                QObject::connect(c, &TMyComboBox::keyPressed, c,
                                 [h, ev](TMyComboBox* box, QKeyEvent* k, bool* drop) { (ev->*h)(box, k, drop); });
            };
            auto onChange = [c, ev](void (TemplateEvents::*h)(TMyComboBox*)) {
                QObject::connect(c, &QComboBox::currentTextChanged, c, [c, h, ev] { (ev->*h)(c); });
            };
            // Combo handlers are chosen by Field, not Name. For xmmc, InventoryEnabled 0 reuses
            // the xmzy exit handler, 1 wires the goods lookup, and any other value connects
            // nothing.
            if (it.Field == QStringLiteral("fkhm")) {
                onExit(&TemplateEvents::MyComboBoxFkhmExit);
                onChange(&TemplateEvents::MyComboBoxFkhmChange);
                onKey(&TemplateEvents::MyComboBoxFkhmKeyDown);
            } else if (it.Field == QStringLiteral("xmzy")) {
                onExit(&TemplateEvents::MyComboBoxXmzyExit);
            } else if (it.Field == QStringLiteral("xmmc")) {
                if (ctx.InventoryEnabled == 0) {
                    onExit(&TemplateEvents::MyComboBoxXmzyExit);
                } else if (ctx.InventoryEnabled == 1) {
                    onKey(&TemplateEvents::MyComboBoxXmmcKeyDown);
                    onExit(&TemplateEvents::MyComboBoxXmmcExit);
                }
            } else if (it.Field == QStringLiteral("jsbz")) {
                onChange(&TemplateEvents::MyComboBoxJsbzChange);
            }
        } else if (it.element == LayoutKind::Memo) {
            auto* m = new TMyMemo(pnlImage);
            copyProps(m->props, it);
            m->setObjectName(it.Name);
            m->setGeometry(box);
            setPointSize(m, it.FontSize);
            if (it.ReadOnly == QStringLiteral("TRUE")) {
                m->setReadOnly(true);
                makeReadOnlyLook(m);
            }
            m->show();
            out.memos.append(m);
            out.controls.append(m);
        } else if (it.element == LayoutKind::Datetime) {
            auto* d = new TMyMaskEdit(pnlImage);
            copyProps(d->props, it);
            d->setObjectName(it.Name);
            d->setGeometry(box);
            setPointSize(d, it.FontSize);
            d->setEditMask(QStringLiteral("!9999/99/99;1;_"));
            d->show();
            out.dates.append(d);
            out.controls.append(d);
        }
        // other element names make no control
    }
    // Lowered last so the picture, created first, sits beneath every control instead of covering
    // them.
    out.image->lower();
    return out;
}
