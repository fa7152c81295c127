/*
 * Runs the roll distribution dialog. The constructor builds a toolbar, three exclusive radio
 * buttons with start and end number fields, and a read-only grid backed by a standard item model,
 * then fills the grid from fp_fpfs for the session's taxpayer. Choosing the by-number option
 * enables the two number fields, and the other two options disable them. Distributing asks for
 * confirmation, builds one of three device commands from the checked option and runs it through
 * the injected runner. It then reads the roll's code and number range from the command's roll
 * buffer, logs the roll and refreshes the grid. The grid model qryfpff_ is rebuilt from scratch on
 * every refresh, and session values come from the data module through dm().
 */
#include "invoice/tfrmfpff.h"
#include "invoice/invoicemodel.h"

#include "core/datamodule.h"
#include "core/db/database.h"
#include "core/dialogs/dialogservice.h"
#include "core/helpers/helpers.h"
#include "core/widgets/formparts.h"
#include "device/commands.h"
#include "device/records.h"
#include "invoice/issuesupport.h"
#include "invoice/numbering.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {

// Builds a named, read-only line edit; it is used for the three fields that show the code and
// range of a roll sent to the memory.
QLineEdit* display(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setReadOnly(true);
    return e;
}

} // namespace

// When no runner is passed, issueRunner(this) supplies one, so run_ is never empty when
// tlbbFfClick calls it; a caller-supplied runner takes its place otherwise.
TfrmFpff::TfrmFpff(QWidget* parent, DeviceRunner run) : QDialog(parent), run_(std::move(run))
{
    if (!run_)
        run_ = issueRunner(this);
    setObjectName(QStringLiteral("TfrmFpff"));
    setWindowFlags(windowFlags() | Qt::WindowMinimizeButtonHint | Qt::WindowSystemMenuHint);
    resize(708, 528);

    auto* bar = new QToolBar(this);
    tlbbFf = FormParts::toolButton(bar, QStringLiteral("tlbbFf"), QStringLiteral("分发(&F)"));
    tlbbRefresh = FormParts::toolButton(bar, QStringLiteral("tlbbRefresh"), QStringLiteral("刷新(&R)"));
    tlbbExit = FormParts::toolButton(bar, QStringLiteral("tlbbExit"), QStringLiteral("退出(&C)"));

    auto* group = new QGroupBox(QStringLiteral("发票分发选项"), this);
    auto* grid = new QGridLayout(group);
    rbSkk = new QRadioButton(QStringLiteral("分发到税控卡"), group);
    rbSkk->setObjectName(QStringLiteral("rbSkk"));
    // rbSkk starts checked, matching the range fields starting disabled below; the three buttons
    // share the group box as parent, which makes Qt treat them as mutually exclusive.
    rbSkk->setChecked(true);
    rbMemory = new QRadioButton(QStringLiteral("分发到存储器"), group);
    rbMemory->setObjectName(QStringLiteral("rbMemory"));
    rbSkkfph = new QRadioButton(QStringLiteral("按发票号分发到税控卡"), group);
    rbSkkfph->setObjectName(QStringLiteral("rbSkkfph"));
    edtQsh = new QLineEdit(group);
    edtQsh->setObjectName(QStringLiteral("edtQsh"));
    edtZzh = new QLineEdit(group);
    edtZzh->setObjectName(QStringLiteral("edtZzh"));
    makeNumberField(edtQsh, 8);
    makeNumberField(edtZzh, 8);
    // They stay disabled until rbSkkfph is chosen; rbSkkfphClick enables them and rbSkkClick
    // disables them again.
    edtQsh->setEnabled(false);
    edtZzh->setEnabled(false);
    edtFpdm = display(group, "edtFpdm");
    edtQshShow = display(group, "edtQshShow");
    edtZzhShow = display(group, "edtZzhShow");
    auto* note = new QLabel(QStringLiteral("注意：一次分发只能分发一卷发票！"), group);
    note->setStyleSheet(QStringLiteral("color: red"));

    grid->addWidget(rbSkk, 0, 0);
    grid->addWidget(rbMemory, 0, 1);
    grid->addWidget(rbSkkfph, 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("发票卷起始号："), group), 2, 0);
    grid->addWidget(edtQsh, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("发票卷终止号："), group), 2, 2);
    grid->addWidget(edtZzh, 2, 3);
    grid->addWidget(new QLabel(QStringLiteral("发票代码："), group), 3, 0);
    grid->addWidget(edtFpdm, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("发票卷起始号："), group), 4, 0);
    grid->addWidget(edtQshShow, 4, 1);
    grid->addWidget(new QLabel(QStringLiteral("发票卷终止号："), group), 4, 2);
    grid->addWidget(edtZzhShow, 4, 3);
    grid->addWidget(note, 5, 0, 1, 4);

    // Seven columns, matching the seven items each refresh appends per row; changing one side
    // needs the other changed too.
    qryfpff_ = new QStandardItemModel(0, 7, this);
    qryfpff_->setObjectName(QStringLiteral("qryfpff"));
    qryfpff_->setHorizontalHeaderLabels({QStringLiteral("序号"), QStringLiteral("发票代码"), QStringLiteral("起始号码"),
                                         QStringLiteral("终止号码"), QStringLiteral("分发日期"),
                                         QStringLiteral("发票号码段"), QStringLiteral("分发人")});
    dbgMain = new QTableView(this);
    dbgMain->setObjectName(QStringLiteral("dbgMain"));
    dbgMain->setModel(qryfpff_);
    // No editing and single-row selection: the grid only shows the distribution log and nothing is
    // written back from it.
    dbgMain->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgMain->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgMain->setSelectionMode(QAbstractItemView::SingleSelection);
    dbgMain->verticalHeader()->hide();
    dbgMain->horizontalHeader()->setStretchLastSection(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bar);
    layout->addWidget(group);
    layout->addWidget(dbgMain, 1);

    connect(tlbbFf, &QToolButton::clicked, this, &TfrmFpff::tlbbFfClick);
    connect(tlbbRefresh, &QToolButton::clicked, this, &TfrmFpff::tlbbRefreshClick);
    // Exit just rejects the dialog; nothing is pending at that point, because each distribution is
    // logged as soon as it succeeds.
    connect(tlbbExit, &QToolButton::clicked, this, &QDialog::reject);
    connect(rbSkk, &QRadioButton::clicked, this, &TfrmFpff::rbSkkClick);
    connect(rbMemory, &QRadioButton::clicked, this, &TfrmFpff::rbMemoryClick);
    connect(rbSkkfph, &QRadioButton::clicked, this, &TfrmFpff::rbSkkfphClick);
    // FormCreate runs the first refresh, so the grid is already filled before the dialog is shown.
    FormCreate();
}

TDataModule1& TfrmFpff::dm() { return *DataModule1; }

void TfrmFpff::FormCreate()
{
    setWindowTitle(QStringLiteral("发票分发"));
    tlbbRefreshClick();
}

void TfrmFpff::tlbbRefreshClick()
{
    // All rows are removed first so repeated refreshes do not duplicate entries, and the sequence
    // numbers restart from 1.
    qryfpff_->removeRows(0, qryfpff_->rowCount());
    QSqlQuery q = Db::exec(QStringLiteral("select * from fp_fpfs where nsrdjh=:nsrdjh"),
                           {{QStringLiteral("nsrdjh"), dm().TaxpayerId}});
    // xh is a display counter, not a stored column: rows show 1, 2, 3 in the order the query
    // returns them.
    int xh = 0;
    while (q.next()) {
        // A null or unreadable lgrq gives an invalid QDate, which shows as an empty cell rather
        // than a wrong date.
        const QDate lgrq = q.value(QStringLiteral("lgrq")).toDate();
        QList<QStandardItem*> row{
            new QStandardItem(QString::number(++xh)),
            new QStandardItem(q.value(QStringLiteral("fpdm")).toString()),
            new QStandardItem(Invoice::invoiceNoText(q.value(QStringLiteral("qshm")).toLongLong())),
            new QStandardItem(Invoice::invoiceNoText(q.value(QStringLiteral("zzhm")).toLongLong())),
            new QStandardItem(lgrq.isValid() ? lgrq.toString(QStringLiteral("yyyy-MM-dd")) : QString()),
            new QStandardItem(q.value(QStringLiteral("hmd")).toString()),
            new QStandardItem(q.value(QStringLiteral("czy")).toString())};
        for (QStandardItem* item : row)
            item->setTextAlignment(Qt::AlignCenter);
        qryfpff_->appendRow(row);
    }
    // Codes of 20 digits and number ranges are shown whole.
    dbgMain->resizeColumnsToContents();
}

void TfrmFpff::rbSkkClick()
{
    edtQsh->setEnabled(false);
    edtZzh->setEnabled(false);
}

// The memory option also takes whatever roll the device picks, so, like rbSkk, it disables the
// range fields.
void TfrmFpff::rbMemoryClick() { rbSkkClick(); }

void TfrmFpff::rbSkkfphClick()
{
    edtQsh->setEnabled(true);
    edtZzh->setEnabled(true);
    edtQsh->setFocus();
}

void TfrmFpff::tlbbFfClick()
{
    // Focus is taken off the range fields before they are read, and for the by-number option both
    // fields go through formatNumberField, so the checks below see the formatted text.
    tlbbFf->setFocus();
    if (rbSkkfph->isChecked()) {
        formatNumberField(edtQsh);
        formatNumberField(edtZzh);
    }
    // Answering no leaves everything unchanged, because nothing has been sent to the device yet.
    if (!Dialogs::askYesNo(this, QStringLiteral("是否确认要分发发票操作?")))
        return;

    // cmd owns the chosen command, and roll points at that same object's Roll member, so roll is
    // valid only while cmd lives, which is until this method returns.
    std::unique_ptr<CBaseData> cmd;
    DeviceBuffer* roll = nullptr;
    bool toMemory = false;
    if (rbSkkfph->isChecked()) {
        if (edtQsh->text().trimmed().isEmpty()) {
            Dialogs::info(this, QStringLiteral("请填写发票卷起始号!"));
            edtQsh->setFocus();
            return;
        }
        if (edtZzh->text().trimmed().isEmpty()) {
            Dialogs::info(this, QStringLiteral("请填写发票卷终止号!"));
            edtZzh->setFocus();
            return;
        }
        auto* c = new CDispenseInvoiceByidData;
        c->FirstNo = edtQsh->text().trimmed().toUInt();
        c->LastNo = edtZzh->text().trimmed().toUInt();
        roll = &c->Roll;
        cmd.reset(c);
    } else if (rbMemory->isChecked()) {
        auto* c = new CDispenseInvoiceToStorageData;
        roll = &c->Roll;
        cmd.reset(c);
        toMemory = true;
    } else {
        auto* c = new CDispenseInvoiceData;
        roll = &c->Roll;
        cmd.reset(c);
    }
    // Any nonzero result ends the method before the roll is read, shown or logged.
    if (run_(*cmd) != 0)
        return;

    const QByteArray r = roll->bytes();
    const QString code = BytesToHex(r, 0, 20);
    const quint32 first = DeviceRecords::le32(r, 12), last = DeviceRecords::le32(r, 16);
    // Only the memory option shows the returned roll in the display fields; for the card options
    // the roll is seen only in the grid after the refresh.
    if (toMemory) {
        edtFpdm->setText(code);
        edtQshShow->setText(Invoice::invoiceNoText(first));
        edtZzhShow->setText(Invoice::invoiceNoText(last));
    }
    // Every roll moved into the device is logged, the memory's too: the log is what tells the
    // register check which numbers the device was given.
    Invoice::logDistributedRoll(dm().TaxpayerId, code, first, last, dm().OperatorName);
    Dialogs::info(this, QStringLiteral("分发发票成功!"));
    // The refresh comes after logging, so the grid includes the row just written.
    tlbbRefreshClick();
}
