/*
 * Sales list query dialog. The criteria are validated and the model is opened with the matching
 * invoice lines; a sliced scan then totals the result and, when it finishes, writes the result
 * line. totals() and the print button force that scan to finish, so code that needs complete
 * totals goes through them. An event filter on the goods combo's line edit sends key presses to
 * cbXmmcKeyDown, which replaces the combo's items with the goods that match the typed pinyin
 * initials.
 */
#include "reports/tfrmxsqd.h"

#include "core/datamodule.h"
#include "core/dialogs/dialogservice.h"
#include "reports/reportformat.h"
#include "reports/reportparts.h"
#include "reports/tfrmreportpreview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

TfrmXsqd::TfrmXsqd(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmXsqd"));
    setWindowTitle(QStringLiteral("销售清单查询"));
    using ReportParts::named;
    auto* tools = new QHBoxLayout;
    tlbbCx = ReportParts::toolButton(this, tools, QStringLiteral("tlbbCx"), QStringLiteral("销售清单"));
    tlbbReset = ReportParts::toolButton(this, tools, QStringLiteral("tlbbReset"), QStringLiteral("清空条件"));
    tlbbPrint = ReportParts::toolButton(this, tools, QStringLiteral("tlbbPrint"), QStringLiteral("打印(&P)"));
    tlbbExit = ReportParts::toolButton(this, tools, QStringLiteral("tlbbExit"), QStringLiteral("退出(&C)"));
    tools->addStretch();

    cbXmmc = named(new QComboBox(this), "cbXmmc");
    cbXmmc->setEditable(true);
    // Typed text stays in the edit only; it is never added as an item.
    cbXmmc->setInsertPolicy(QComboBox::NoInsert);
    cbXmmc->setMinimumWidth(200);
    // Key presses reach eventFilter before the line edit handles them.
    cbXmmc->lineEdit()->installEventFilter(this);
    edtFkhm = named(new QLineEdit(this), "edtFkhm");
    cbxKprq = named(new QCheckBox(QStringLiteral("按开票日期"), this), "cbxKprq");
    dtpQsrq = named(new QDateEdit(this), "dtpQsrq");
    dtpZzrq = named(new QDateEdit(this), "dtpZzrq");
    ReportFormat::makeDatePicker(dtpQsrq, QDate::currentDate());
    ReportFormat::makeDatePicker(dtpZzrq, QDate::currentDate());
    // The dates can be edited only while the issue-date check box is ticked; see cbxKprqClick.
    dtpQsrq->setEnabled(false);
    dtpZzrq->setEnabled(false);

    auto* criteria = new QHBoxLayout;
    criteria->addWidget(new QLabel(QStringLiteral("商品名称："), this));
    criteria->addWidget(cbXmmc);
    criteria->addWidget(new QLabel(QStringLiteral("付款单位名称："), this));
    criteria->addWidget(edtFkhm);
    criteria->addWidget(cbxKprq);
    criteria->addWidget(dtpQsrq);
    criteria->addWidget(new QLabel(QStringLiteral("至"), this));
    criteria->addWidget(dtpZzrq);
    criteria->addStretch();

    model_ = new SalesList::Model(this);
    totalScan_ = new ReportQuery::SlicedScan(this);
    connect(totalScan_, &ReportQuery::SlicedScan::finished, this,
            [this] { stbResult->setText(SalesList::resultLine(totals_)); });
    dbgResult = named(new QTableView(this), "dbgResult");
    dbgResult->setModel(model_);
    ReportParts::setUpGrid(dbgResult);
    dbgResult->verticalHeader()->setDefaultSectionSize(22);

    stbInfo = named(new QStatusBar(this), "stbInfo");
    stbInfo->setSizeGripEnabled(false);
    stbResult = named(new QLabel(stbInfo), "stbResult");
    stbHint = named(new QLabel(QStringLiteral("可输入拼音简码快速查找商品名称"), stbInfo), "stbHint");
    stbInfo->addWidget(stbResult, 1);
    stbInfo->addWidget(stbHint);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addLayout(criteria);
    layout->addWidget(dbgResult, 1);
    layout->addWidget(stbInfo);

    connect(tlbbCx, &QToolButton::clicked, this, &TfrmXsqd::tlbbCxClick);
    connect(tlbbReset, &QToolButton::clicked, this, &TfrmXsqd::tlbbResetClick);
    connect(tlbbPrint, &QToolButton::clicked, this, &TfrmXsqd::tlbbPrintClick);
    connect(tlbbExit, &QToolButton::clicked, this, &QDialog::reject);
    connect(cbxKprq, &QCheckBox::clicked, this, &TfrmXsqd::cbxKprqClick);
    resize(1100, 640);

    // The dialog starts with every goods name listed, none chosen and an empty edit, so no goods
    // condition is set.
    cbXmmc->addItems(SalesList::allGoods());
    cbXmmc->setCurrentIndex(-1);
    cbXmmc->setEditText(QString());
}

void TfrmXsqd::cbxKprqClick()
{
    dtpQsrq->setEnabled(cbxKprq->isChecked());
    dtpZzrq->setEnabled(cbxKprq->isChecked());
}

void TfrmXsqd::tlbbCxClick()
{
    SalesList::Criteria c;
    c.goods = cbXmmc->currentText();
    c.payer = edtFkhm->text();
    c.byDate = cbxKprq->isChecked();
    c.from = dtpQsrq->date();
    c.to = dtpZzrq->date();
    const QString problem = SalesList::validate(c);
    if (!problem.isEmpty()) {
        Dialogs::info(this, problem);
        return;
    }
    // The previous total scan is stopped before the model and totals_ are reused for the new
    // query.
    totalScan_->cancel();
    SalesList::open(model_, c, DataModule1->TaxpayerId);
    // Columns past GridColumns stay in the model but are hidden in the grid.
    for (int col = SalesList::GridColumns; col < SalesList::ColumnCount; ++col)
        dbgResult->setColumnHidden(col, true);
    ReportParts::fitColumns(dbgResult);
    if (model_->rowCount() > 0)
        dbgResult->selectRow(0);
    stbResult->clear();
    // The total of the whole result follows the first screen.
    SalesList::startTotal(totalScan_, &totals_, c, DataModule1->TaxpayerId);
}

const SalesList::Totals& TfrmXsqd::totals()
{
    totalScan_->finish();
    return totals_;
}

// The check box and the current result are left as they are.
void TfrmXsqd::tlbbResetClick()
{
    cbXmmc->setCurrentIndex(-1);
    cbXmmc->setEditText(QString());
    edtFkhm->clear();
    dtpQsrq->setDate(QDate::currentDate());
    dtpZzrq->setDate(QDate::currentDate());
}

void TfrmXsqd::tlbbPrintClick()
{
    // The scan is completed before the report is built from the model.
    totalScan_->finish();
    const Report::BandedReport report = SalesList::salesReport(model_);
    Report::showPreview(report, this);
}

bool TfrmXsqd::cbXmmcKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    // Ctrl shortcuts pass through untouched.
    if (modifiers & Qt::ControlModifier)
        return false;
    QLineEdit* edit = cbXmmc->lineEdit();
    // Enter and Return also skip the look-up and leave any selection in place.
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        return false;
    // For every other key the selection is removed first, so the look-up text never includes it.
    if (edit->hasSelectedText())
        edit->del();
    // Only letter keys trigger the look-up; digits, Backspace and other keys keep the items as
    // they are.
    if (key < Qt::Key_A || key > Qt::Key_Z)
        return false;
    // The filter runs before the line edit inserts the key, so this is the text before the letter:
    // with zg typed, pressing x looks up zg.
    const QString text = edit->text();
    const QStringList names = SalesList::goodsByInitials(text.trimmed());
    // Signals are blocked while the items are replaced, so clearing and refilling emit no index or
    // text changes; the typed text is then put back.
    cbXmmc->blockSignals(true);
    cbXmmc->clear();
    cbXmmc->addItems(names);
    cbXmmc->setCurrentIndex(-1);
    cbXmmc->setEditText(text);
    cbXmmc->blockSignals(false);
    if (!names.isEmpty() && isVisible())
        cbXmmc->showPopup();
    // The cursor moves to the end so the key's character is appended.
    edit->setCursorPosition(int(edit->text().size()));
    return false; // the key's character is still typed
}

bool TfrmXsqd::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == cbXmmc->lineEdit() && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (cbXmmcKeyDown(key->key(), key->modifiers()))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}
