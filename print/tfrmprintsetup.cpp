/*
 * Lets the user pick a template from sys_template, see its form picture, and set the left and top
 * print offsets, in millimetres, held in that template's print layout. Choosing a row loads the
 * picture and the layout into layout_ and fills the two spin boxes. Save writes the offsets back
 * to the layout file, the advanced button opens the print template editor and rereads the layout,
 * and test prints a page with the offsets as typed. The three action buttons are enabled only
 * while a layout is loaded, and FormCreate must be called after construction to fill the grid.
 */
#include "print/tfrmprintsetup.h"

#include "core/datamodule.h"
#include "core/db/database.h"
#include "core/dialogs/dialogservice.h"
#include "core/widgets/formparts.h"
#include "core/errorreport.h"
#include "print/invoiceprinter.h"
#include "print/tfrmprinttemplate.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTableWidget>
#include <QVBoxLayout>
#include <limits>

TfrmPrintSetup::TfrmPrintSetup(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmPrintSetup"));
    setWindowTitle(QStringLiteral("打印设置"));

    dbgFPZL = new QTableWidget(0, 2, this);
    dbgFPZL->setObjectName(QStringLiteral("dbgFPZL"));
    dbgFPZL->setHorizontalHeaderLabels({QStringLiteral("模板文件"), QStringLiteral("中文名称")});
    dbgFPZL->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgFPZL->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgFPZL->setSelectionMode(QAbstractItemView::SingleSelection);
    dbgFPZL->verticalHeader()->hide();
    dbgFPZL->horizontalHeader()->setStretchLastSection(true);
    dbgFPZL->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    imgInvoice = new QLabel(this);
    imgInvoice->setObjectName(QStringLiteral("imgInvoice"));
    imgInvoice->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(imgInvoice);
    scroll->setWidgetResizable(false);
    scroll->setMinimumSize(560, 380);

    auto spin = [this](const char* name) {
        auto* s = new QSpinBox(this);
        s->setObjectName(QString::fromLatin1(name));
        // Offsets may be any int, negative ones included, so the print can be shifted either way.
        s->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        s->setMaximumWidth(120);
        return s;
    };
    SpinEditLeft = spin("SpinEditLeft");
    SpinEditTop = spin("SpinEditTop");

    auto button = [this](const QString& text, const char* name) {
        return FormParts::button(text, QString::fromLatin1(name), this);
    };
    btnPrintAdvanced = button(QStringLiteral("打印高级设置"), "btnPrintAdvanced");
    btnPrintTest = button(QStringLiteral("打印测试"), "btnPrintTest");
    btnPrintSave = button(QStringLiteral("保存设置"), "btnPrintSave");
    btnQuit = button(QStringLiteral("退出(&C)"), "btnQuit");

    auto* offsets = new QGridLayout;
    offsets->addWidget(new QLabel(QStringLiteral("左（L）"), this), 0, 0);
    offsets->addWidget(SpinEditLeft, 0, 1);
    offsets->addWidget(new QLabel(QStringLiteral("(单位:mm)"), this), 0, 2);
    offsets->addWidget(new QLabel(QStringLiteral("上（T）"), this), 1, 0);
    offsets->addWidget(SpinEditTop, 1, 1);
    offsets->addWidget(new QLabel(QStringLiteral("(单位:mm)"), this), 1, 2);

    auto* buttons = new QHBoxLayout;
    buttons->addLayout(offsets);
    buttons->addStretch();
    buttons->addWidget(btnPrintAdvanced);
    buttons->addWidget(btnPrintTest);
    buttons->addWidget(btnPrintSave);
    buttons->addWidget(btnQuit);

    auto* top = new QHBoxLayout;
    top->addWidget(dbgFPZL);
    top->addWidget(scroll, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);
    resize(1080, 580);

    // By the note on the layout load below, errors thrown by these handlers go to the general
    // error report.
    connect(dbgFPZL, &QTableWidget::cellClicked, this, reportingSlot(this, &TfrmPrintSetup::dbgFPZLCellClick));
    connect(btnPrintSave, &QPushButton::clicked, this, reportingSlot(this, &TfrmPrintSetup::btnPrintSaveClick));
    connect(btnPrintAdvanced, &QPushButton::clicked, this, reportingSlot(this, &TfrmPrintSetup::btnPrintAdvancedClick));
    connect(btnPrintTest, &QPushButton::clicked, this, reportingSlot(this, &TfrmPrintSetup::btnPrintTestClick));
    connect(btnQuit, &QPushButton::clicked, this, &QDialog::reject);
    // Nothing is chosen yet; FormCreate selects a row.
    enableButtons(false);
}

void TfrmPrintSetup::FormCreate()
{
    dbgFPZL->setRowCount(0);
    // Every row of sys_template is listed whether or not its files exist; those are checked when
    // the row is chosen.
    QSqlQuery q = Db::exec(QStringLiteral("select * from sys_template"));
    while (q.next()) {
        const int row = dbgFPZL->rowCount();
        dbgFPZL->insertRow(row);
        dbgFPZL->setItem(row, 0, new QTableWidgetItem(q.value(QStringLiteral("template")).toString()));
        auto* name = new QTableWidgetItem(q.value(QStringLiteral("templatename")).toString());
        name->setToolTip(name->text());
        dbgFPZL->setItem(row, 1, name);
    }
    // Names share long beginnings ("北京市国家税务局通用机打发票…"): the grid is as wide as its
    // longest name, so every name shows whole.
    dbgFPZL->resizeColumnsToContents();
    // Frame on both sides plus room for a vertical scroll bar, so all columns fit with the
    // horizontal bar switched off.
    int width = 2 * dbgFPZL->frameWidth() + dbgFPZL->verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < dbgFPZL->columnCount(); ++c)
        width += dbgFPZL->columnWidth(c);
    dbgFPZL->setMinimumWidth(width);
    // With no rows the buttons stay disabled as set in the constructor.
    if (dbgFPZL->rowCount() == 0)
        return;
    int current = 0;
    // Opened from the invoice window, the first row whose file starts with the current kind code
    // is chosen; otherwise, or with an empty code or no match, row 0.
    if (DataModule1 && DataModule1->PrintSetupFromInvoice) {
        for (int r = 0; r < dbgFPZL->rowCount(); ++r)
            if (!DataModule1->KindCode.isEmpty() && dbgFPZL->item(r, 0)->text().startsWith(DataModule1->KindCode)) {
                current = r;
                break;
            }
    }
    dbgFPZL->setCurrentCell(current, 0);
    // setCurrentCell does not emit cellClicked, so the load is called directly.
    dbgFPZLCellClick(current, 0);
}

QString TfrmPrintSetup::currentCode() const
{
    const int row = dbgFPZL->currentRow();
    if (row < 0 || !dbgFPZL->item(row, 0))
        return {};
    // The first five characters of the file name are the kind code: "00001.xml" gives "00001".
    return dbgFPZL->item(row, 0)->text().left(5);
}

void TfrmPrintSetup::enableButtons(bool on)
{
    btnPrintAdvanced->setEnabled(on);
    btnPrintSave->setEnabled(on);
    btnPrintTest->setEnabled(on);
}

void TfrmPrintSetup::dbgFPZLCellClick(int row, int)
{
    if (row != dbgFPZL->currentRow())
        dbgFPZL->setCurrentCell(row, 0);
    const QString code = currentCode();
    // The old layout is dropped first, so any return below leaves layout_ empty and the test
    // button does nothing.
    layout_.reset();
    auto noLayout = [this] {
        enableButtons(false);
        SpinEditLeft->setValue(0);
        SpinEditTop->setValue(0);
    };
    const QString picture = LayoutPaths::picture(code);
    // Without a picture the view is emptied and the layout is not read, even when its print file
    // exists.
    if (code.isEmpty() || !QFileInfo::exists(picture)) {
        imgInvoice->clear();
        imgInvoice->resize(0, 0);
        noLayout();
        return;
    }
    QPixmap pix(picture);
    imgInvoice->setPixmap(pix);
    imgInvoice->resize(pix.size());
    // A picture without a print layout is shown, but the buttons stay disabled and the offsets at
    // 0.
    if (!QFileInfo::exists(LayoutPaths::print(code))) {
        noLayout();
        return;
    }
    noLayout(); // stays so when the layout cannot be read; the general error report says why
    runReportingErrors(this, [&] {
        // Only after the layout is read are the buttons enabled and the spin boxes set from its
        // LEFT and TOP.
        layout_ = readPrintLayout(LayoutPaths::print(code));
        enableButtons(true);
        SpinEditLeft->setValue(layout_->LEFT);
        SpinEditTop->setValue(layout_->TOP);
    });
}

void TfrmPrintSetup::btnPrintSaveClick()
{
    const QString code = currentCode();
    if (code.isEmpty())
        return;
    // The print file is read afresh and only the root's LEFT and TOP are set before saving.
    LayoutDocument doc(LayoutPaths::print(code));
    doc.root().setAttribute(QStringLiteral("LEFT"), SpinEditLeft->value());
    doc.root().setAttribute(QStringLiteral("TOP"), SpinEditTop->value());
    doc.save();
    // The loaded layout takes the same values, so a test print afterwards matches the file.
    if (layout_) {
        layout_->LEFT = SpinEditLeft->value();
        layout_->TOP = SpinEditTop->value();
    }
    DialogService::instance().message(this, Dialogs::kTitle, QStringLiteral("保存成功!"), DialogIcon::None,
                                      {DialogButton::Ok});
}

void TfrmPrintSetup::btnPrintAdvancedClick()
{
    const QString code = currentCode();
    if (code.isEmpty())
        return;
    TfrmPrinttemplate editor(code, this);
    // When the editor cannot be prepared the layout is not reread.
    if (!editor.FormCreate())
        return;
    editor.exec();
    // The editor may have replaced the layout's items; the offsets typed here and not yet saved
    // stay as typed.
    layout_ = readPrintLayout(LayoutPaths::print(code));
}

void TfrmPrintSetup::btnPrintTestClick()
{
    // No layout loaded, no test page.
    if (!layout_)
        return;
    // The template editor's test page, with the offsets as typed (not yet saved): an invoice
    // prints its values where this page prints the names, so the paper can be aligned by it.
    printTestPage(this, *layout_, SpinEditLeft->value(), SpinEditTop->value(), QStringLiteral("test-") + currentCode());
}
