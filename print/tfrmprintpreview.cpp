/*
 * Builds a still view of the invoice being entered: the form's picture as background, and over it
 * one plain label per filled template control, at the control's own geometry. FormCreate walks the
 * control list six times, one pass per control kind, so edit labels are created first and
 * mask-edit labels last, later ones lying above earlier ones where boxes overlap. The panel is
 * then grown to cover the picture and every label, and the constructor sizes the dialog from it.
 */
#include "print/tfrmprintpreview.h"

#include "core/widgets/formparts.h"

#include "print/layoutfile.h"

#include <QFileInfo>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
bool isZero(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok && v == 0;
}
} // namespace

TfrmPrintPreview::TfrmPrintPreview(const QString& kindCode, const QList<TemplateControl*>& controls, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmPrintPreview"));
    setWindowTitle(QStringLiteral("打印预览"));
    // No parent here; the scroll area takes it over in setWidget.
    pnlImage = new QWidget;
    pnlImage->setObjectName(QStringLiteral("pnlImage"));
    imgInvoice = new QLabel(pnlImage);
    imgInvoice->setObjectName(QStringLiteral("imgInvoice"));
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(pnlImage);
    btnQuit = FormParts::button(QStringLiteral("退出(&C)"), QStringLiteral("btnQuit"), this);
    connect(btnQuit, &QPushButton::clicked, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scroll, 1);
    layout->addWidget(btnQuit, 0, Qt::AlignRight);
    FormCreate(kindCode, controls);
    // At least 760×520; a larger panel gets 40 and 80 pixels of room, so a 900×600 panel gives a
    // 940×680 dialog.
    resize(std::max(760, pnlImage->width() + 40), std::max(520, pnlImage->height() + 80));
}

QLabel* TfrmPrintPreview::addLabel(const QRect& box, const QString& text, bool right)
{
    auto* l = new QLabel(text, pnlImage);
    l->setGeometry(box);
    l->setAttribute(Qt::WA_TranslucentBackground);
    l->setAlignment((right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    l->show();
    // Recorded so the extent pass at the end covers every label.
    labels << l;
    return l;
}

void TfrmPrintPreview::FormCreate(const QString& kindCode, const QList<TemplateControl*>& controls)
{
    QPixmap pix;
    // Without a readable picture the invoice label keeps its size, and the labels decide the
    // extent.
    if (QFileInfo::exists(LayoutPaths::picture(kindCode)) && pix.load(LayoutPaths::picture(kindCode))) {
        imgInvoice->setPixmap(pix);
        imgInvoice->resize(pix.size());
    }
    imgInvoice->move(0, 0);
    QSize extent = imgInvoice->size();

    // A generic lambda, so each pass can hand it its own lambda type.
    auto each = [&controls](auto fn) {
        for (TemplateControl* c : controls)
            fn(c);
    };
    // 1. edits
    each([&](TemplateControl* c) {
        auto* e = dynamic_cast<TMyEdit*>(c);
        if (!e)
            return;
        const QString text = e->text();
        const QString& name = e->props.Name;
        // A name containing 数量 marks a quantity field, whose empty text or "0.00" is not shown.
        const bool quantity = name.contains(QStringLiteral("数量"));
        if (quantity && (text.isEmpty() || text == QStringLiteral("0.00")))
            return;
        // An untouched decimal field is skipped: with DotMax 2, zeroText is ".00".
        if (e->props.DotMax > 0 && text == e->zeroText())
            return;
        // Other decimal fields reading as zero, such as "0.000", are skipped too; quantity fields
        // are spared this test, so a quantity of "0" still shows.
        if (e->props.DotMax != 0 && !quantity && isZero(text))
            return;
        // Decimal fields are right-aligned except 小写 and 小写1; the text is trimmed either way.
        const bool right = e->props.DotMax != 0 && name != QStringLiteral("小写") && name != QStringLiteral("小写1");
        addLabel(e->geometry(), text.trimmed(), right)->setFont(e->font());
    });
    // 2. drop-downs
    each([&](TemplateControl* c) {
        auto* cb = dynamic_cast<TMyComboBox*>(c);
        // Empty selections and the 结算方式选项 box are left out.
        if (cb && !cb->currentText().isEmpty() && cb->props.Name != QStringLiteral("结算方式选项"))
            addLabel(cb->geometry(), cb->currentText(), false)->setFont(cb->font());
    });
    // 3. labels
    each([&](TemplateControl* c) {
        auto* l = dynamic_cast<TMyLabel*>(c);
        if (!l)
            return;
        const QString caption = l->text();
        if (caption == QStringLiteral("原发票号码:") || caption == QStringLiteral("原发票号") ||
            caption == QStringLiteral("结算方式"))
            return;
        QLabel* p = addLabel(l->geometry(), caption, false);
        p->setFont(l->font());
        // The palette is copied so the caption keeps its colours.
        p->setPalette(l->palette());
    });
    // 4. date pickers
    each([&](TemplateControl* c) {
        if (auto* d = dynamic_cast<TMyDatetimePicker*>(c))
            addLabel(d->geometry(), d->date().toString(QStringLiteral("yyyy-MM-dd")), false);
    });
    // 5. memos: one label per line, 12 pixels apart
    each([&](TemplateControl* c) {
        auto* m = dynamic_cast<TMyMemo*>(c);
        if (!m)
            return;
        const QStringList lines = m->toPlainText().split(QLatin1Char('\n'));
        QRect box = m->geometry();
        for (const QString& line : lines) {
            // Each line gets the memo's whole box moved 12 pixels per line: a three-line memo at y
            // 100 gives boxes at 100, 112 and 124, each with the memo's height.
            addLabel(box, line, false)->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            box.translate(0, 12);
        }
    });
    // 6. date inputs
    each([&](TemplateControl* c) {
        auto* d = dynamic_cast<TMyMaskEdit*>(c);
        // kBlankDate is what maskText returns when nothing was typed, so an empty date input adds
        // nothing.
        if (d && d->maskText() != TMyMaskEdit::kBlankDate)
            addLabel(d->geometry(), d->maskText(), false);
    });
    // right()+1 and bottom()+1 turn inclusive edges into a size: a label at x 10 and 50 wide has
    // right() 59 and needs width 60.
    for (QLabel* l : labels)
        extent = extent.expandedTo(QSize(l->geometry().right() + 1, l->geometry().bottom() + 1));
    pnlImage->resize(extent);
}
