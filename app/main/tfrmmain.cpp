/*
 * The main window: the query panel, the invoice list (an InvoiceList::Model in a QTableView), the
 * button row, a four-panel status bar, and menus and a toolbar built from MainActions::table().
 * Each menu action and the two invoice buttons go through runAction, which first drains the list's
 * running query, re-checks the enabled state, and then calls the window's own handler or opens the
 * registered window of that name. Device commands go through runDeviceCommand, which wraps
 * runner_, and the DeviceStateRefresh object uses the same route. A 200 ms timer keeps the enabled
 * states and the device panel current. The first activation, and each return from another program,
 * run FormActivate: login, status, full refresh and the current month's list. Shared state lives
 * in DataModule1.
 */
#include "app/main/tfrmmain.h"

#include "invoice/registerwindows.h"

#include "core/dataroot.h"
#include "core/lifecycle.h"
#include "core/logging.h"
#include "core/datamodule.h"
#include "device/commands.h"
#include "device/tfrmpackage.h"
#include "core/dialogs/dialogservice.h"
#include "core/widgets/formparts.h"
#include "core/helpers/helpers.h"
#include "app/main/actionrules.h"
#include "core/windowregistry.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDesktopServices>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// Dereferences the global DataModule1; updateActions checks for null before any call reaches here.
TDataModule1& dm() { return *DataModule1; }

const QString kExitQuestion = QStringLiteral("您确认要退出系统吗?            ");
} // namespace

// The default runner runs a command through ::runCommand with this window as parent. The device
// object's runner calls runDeviceCommand, so a runner set later with setCommandRunner is used too,
// and the actions are re-evaluated after each command. buildUi must come before buildActions and
// FormCreate, because both use the buttons and the status panels it creates.
TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    runner_ = [this](CBaseData& command) { ::runCommand(&command, this); };
    device_ = std::make_unique<DeviceStateRefresh>(dm(), [this](CBaseData& c) { runDeviceCommand(c); });
    buildUi();
    buildActions();
    setWindowState(windowState() | Qt::WindowMaximized);
    FormCreate();

    actionTimer_ = new QTimer(this);
    actionTimer_->setInterval(200);
    connect(actionTimer_, &QTimer::timeout, this, &TfrmMain::updateActions);
    actionTimer_->start();
    // An operator change rewrites the operator panel; a change of the device's taxpayer data
    // reloads the taxpayer from the device.
    connect(DataModule1, &TDataModule1::operatorChanged, this, &TfrmMain::writeOperatorPanel);
    connect(DataModule1, &TDataModule1::deviceTaxpayerChanged, this, &TfrmMain::refreshTaxpayer);

    // Coming back to the program from another one counts as an activation.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // Only after the first activation, when this window is the active one and no modal dialog
        // is open; the call is queued so that it runs outside the signal.
        if (state == Qt::ApplicationActive && activatedOnce_ && isActiveWindow() && !QApplication::activeModalWidget())
            QTimer::singleShot(0, this, &TfrmMain::FormActivate);
    });
    updateActions();
}

TfrmMain::~TfrmMain() = default;

// Replaces the runner used for every later device command, including those from the device object.
void TfrmMain::setCommandRunner(CommandRunner runner) { runner_ = std::move(runner); }

void TfrmMain::runDeviceCommand(CBaseData& command)
{
    runner_(command);
    updateActions();
}

QAction* TfrmMain::action(const QString& name) const { return actions_.value(name); }

// Panels are numbered 1 to 4; any other number gives an empty string.
QString TfrmMain::statusPanelText(int panel) const
{
    return panel >= 1 && panel <= 4 ? panels_[panel - 1]->text() : QString();
}

// ---------------------------------------------------------------- layout

void TfrmMain::buildUi()
{
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 0, 4, 4);

    auto* band = new QLabel(kAppTitle, central);
    band->setObjectName(QStringLiteral("imgBand"));
    band->setMinimumHeight(48);
    band->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    band->setStyleSheet(QStringLiteral(
        "QLabel#imgBand { color: white; font-size: 20px; font-weight: bold; padding-left: 16px;"
        " background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #1f4e8c, stop:1 #7fb2e5); }"));
    layout->addWidget(band);

    auto* query = new QWidget(central);
    query->setObjectName(QStringLiteral("pnlQuery"));
    auto* grid = new QGridLayout(query);
    rbKprq_ = new QRadioButton(QStringLiteral("按开票日期"), query);
    rbKprq_->setObjectName(QStringLiteral("rbKprq"));
    rbKprq_->setChecked(true);
    rbFphm_ = new QRadioButton(QStringLiteral("按发票号码"), query);
    rbFphm_->setObjectName(QStringLiteral("rbFphm"));
    dtpQsrq_ = new QDateEdit(QDate::currentDate(), query);
    dtpQsrq_->setObjectName(QStringLiteral("dtpQsrq"));
    dtpZzrq_ = new QDateEdit(QDate::currentDate(), query);
    dtpZzrq_->setObjectName(QStringLiteral("dtpZzrq"));
    for (QDateEdit* d : {dtpQsrq_, dtpZzrq_}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    // Date mode is checked at start: both of its pickers are usable, the number fields are not.
    auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), query);
    edtQshm_ = new QLineEdit(query);
    edtQshm_->setObjectName(QStringLiteral("edtQshm"));
    edtZzhm_ = new QLineEdit(query);
    edtZzhm_->setObjectName(QStringLiteral("edtZzhm"));
    for (QLineEdit* e : {edtQshm_, edtZzhm_}) {
        e->setValidator(digits);
        // Invoice numbers have at most 10 digits, and the validator allows digits only.
        e->setMaxLength(10);
        e->setEnabled(false);
        // Leaving a number field rewrites its text in the padded number form.
        connect(e, &QLineEdit::editingFinished, this, [this, e] { numberFieldLeft(e); });
    }
    cbFplx_ = new QComboBox(query);
    cbFplx_->setObjectName(QStringLiteral("cbFplx"));
    cbFplx_->addItems(InvoiceList::typeNames());
    bbtnQueryByDate_ = FormParts::button(QStringLiteral("按开票日期查询"), QStringLiteral("bbtnQueryByDate"), query);
    bbtnQueryByNo_ = FormParts::button(QStringLiteral("按发票号码查询"), QStringLiteral("bbtnQueryByNo"), query);

    grid->addWidget(rbKprq_, 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("起始日期："), query), 0, 1);
    grid->addWidget(dtpQsrq_, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("截止日期："), query), 0, 3);
    grid->addWidget(dtpZzrq_, 0, 4);
    grid->addWidget(new QLabel(QStringLiteral("发票类型："), query), 0, 5);
    grid->addWidget(cbFplx_, 0, 6);
    grid->addWidget(bbtnQueryByDate_, 0, 7);
    grid->addWidget(rbFphm_, 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("起始号码："), query), 1, 1);
    grid->addWidget(edtQshm_, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("终止号码："), query), 1, 3);
    grid->addWidget(edtZzhm_, 1, 4);
    grid->addWidget(bbtnQueryByNo_, 1, 7);
    grid->setColumnStretch(8, 1);
    layout->addWidget(query);

    model_ = new InvoiceList::Model(this);
    lvMain_ = new QTableView(central);
    lvMain_->setObjectName(QStringLiteral("lvMain"));
    lvMain_->setModel(model_);
    lvMain_->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvMain_->setSelectionMode(QAbstractItemView::SingleSelection);
    lvMain_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvMain_->verticalHeader()->setVisible(false);
    lvMain_->verticalHeader()->setDefaultSectionSize(20);
    lvMain_->setShowGrid(false);
    lvMain_->setWordWrap(false);
    connect(lvMain_, &QTableView::doubleClicked, this, &TfrmMain::lvMainDblClick);
    for (int c = 0; c < InvoiceList::ColumnCount; ++c)
        lvMain_->setColumnWidth(c, InvoiceList::columnWidths().at(c));
    layout->addWidget(lvMain_, 1);

    bbtnZckp_ = FormParts::button(QStringLiteral("正常开票"), QStringLiteral("bbtnZckp"), central);
    bbtnFpkj_ = FormParts::button(QStringLiteral("退票开具"), QStringLiteral("bbtnFpkj"), central);
    // Disabled at start; updateActions enables it once a row is selected.
    bbtnFpkj_->setEnabled(false);
    bbtnFpch_ = FormParts::button(QStringLiteral("空白作废"), QStringLiteral("bbtnFpch"), central);
    bbtnRefresh_ = FormParts::button(QStringLiteral("查询(&R)"), QStringLiteral("bbtnRefresh"), central);
    FormParts::buttonRow(layout, {bbtnZckp_, bbtnFpkj_, bbtnFpch_, bbtnRefresh_});
    setCentralWidget(central);

    auto* status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("stbInfo"));
    status->setSizeGripEnabled(false);
    const int widths[4] = {250, 300, 150, 150};
    for (int i = 0; i < 4; ++i) {
        panels_[i] = new QLabel(status);
        panels_[i]->setObjectName(QStringLiteral("stbInfoPanel%1").arg(i + 1));
        panels_[i]->setMinimumWidth(widths[i]);
        panels_[i]->setFrameShape(QFrame::StyledPanel);
        // The last panel takes the remaining width.
        status->addPermanentWidget(panels_[i], i == 3 ? 1 : 0);
    }
    setStatusBar(status);

    connect(rbKprq_, &QRadioButton::clicked, this, &TfrmMain::rbKprqClick);
    connect(rbFphm_, &QRadioButton::clicked, this, &TfrmMain::rbFphmClick);
    // Changing the start date moves the end date to the last day of that month.
    connect(dtpQsrq_, &QDateEdit::dateChanged, this,
            [this](const QDate& d) { dtpZzrq_->setDate(InvoiceList::monthEnd(d)); });
    // All three buttons run the same query; the checked radio button decides the mode.
    connect(bbtnQueryByDate_, &QPushButton::clicked, this, &TfrmMain::RefreshZtxx);
    connect(bbtnQueryByNo_, &QPushButton::clicked, this, &TfrmMain::RefreshZtxx);
    connect(bbtnRefresh_, &QPushButton::clicked, this, &TfrmMain::RefreshZtxx);
    connect(bbtnFpkj_, &QPushButton::clicked, this, &TfrmMain::bbtnFpkjClick);
    // Go through runAction so that the same enabled checks apply as in the menus.
    connect(bbtnZckp_, &QPushButton::clicked, this, [this] { runAction(QStringLiteral("atZckp")); });
    connect(bbtnFpch_, &QPushButton::clicked, this, [this] { runAction(QStringLiteral("atFpch")); });
    connect(lvMain_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TfrmMain::updateActions);
}

void TfrmMain::buildActions()
{
    // Action names with a handler here run that handler; every other action name opens the
    // registered window of the same name.
    handlers_ = {
        {QStringLiteral("atLogin"), [this] { atLoginExecute(); }},
        {QStringLiteral("atDisconnect"), [this] { atDisconnectExecute(); }},
        {QStringLiteral("atcsh"), [this] { atcshExecute(); }},
        {QStringLiteral("atFhgx"), [this] { atFhgxExecute(); }},
        {QStringLiteral("atYhgx"), [this] { atYhgxExecute(); }},
        {QStringLiteral("atJqsjcx"), [this] { atJqsjcxExecute(); }},
        {QStringLiteral("atGzzt"), [this] { atGzztExecute(); }},
        {QStringLiteral("atJkxx"), [this] { atJkxxExecute(); }},
        {QStringLiteral("atZckp"), [this] { atZckpExecute(); }},
        {QStringLiteral("atTpkj"), [this] { atTpkjExecute(); }},
        {QStringLiteral("atFpch"), [this] { atFpchExecute(); }},
        {QStringLiteral("atFpsjhd"), [this] { atFpsjhdExecute(); }},
        {QStringLiteral("atopen"), [this] { atopenExecute(); }},
        {QStringLiteral("atChangeuser"), [this] { atChangeuserExecute(); }},
    };

    QHash<QString, QMenu*> menus;
    QHash<QString, QMenu*> subMenus;
    for (const QString& title : MainActions::menus()) {
        QMenu* m = menuBar()->addMenu(title);
        m->setObjectName(QStringLiteral("mnu") + title);
        m->setToolTipsVisible(true); // a disabled entry tells why (MainActions::disabledReason)
        menus.insert(title, m);
    }
    for (const MainActions::ActionDef& def : MainActions::table()) {
        auto* act = new QAction(def.caption, this);
        act->setObjectName(def.name);
        // Starts disabled; updateActions sets the real state.
        act->setEnabled(false);
        const QString name = def.name;
        connect(act, &QAction::triggered, this, [this, name] { runAction(name); });
        actions_.insert(def.name, act);
        QMenu* menu = menus.value(def.menu);
        // Submenus are created on first use and keyed "menu/subMenu", so submenus with the same
        // title under different menus stay apart.
        if (!def.subMenu.isEmpty()) {
            const QString key = def.menu + QLatin1Char('/') + def.subMenu;
            if (!subMenus.contains(key))
                subMenus.insert(key, menu->addMenu(def.subMenu));
            menu = subMenus.value(key);
        }
        menu->addAction(act);
        // A hidden entry is still in actions_ and can still run through runAction by its name.
        if (def.hiddenInMenu)
            act->setVisible(false);
    }

    auto* bar = new QToolBar(QStringLiteral("工具栏"), this);
    bar->setObjectName(QStringLiteral("tlbMain"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    const QList<QPair<QString, QString>> dropDowns{
        {QStringLiteral("tlbbXtgl"), QStringLiteral("系统管理")}, {QStringLiteral("tlbbSz"), QStringLiteral("设置")},
        {QStringLiteral("tlbbFpgl"), QStringLiteral("发票管理")}, {QStringLiteral("tlbbSjcx"), QStringLiteral("数据查询")},
        {QStringLiteral("tlbbSwgl"), QStringLiteral("税务管理")}, {QStringLiteral("tlbbWscb"), QStringLiteral("网上抄报")}};
    for (const auto& [objName, title] : dropDowns) {
        auto* b = FormParts::toolButton(bar, objName, title);
        // The toolbar button opens the same QMenu object as the menu bar entry, looked up by
        // title.
        b->setMenu(menus.value(title));
        b->setPopupMode(QToolButton::InstantPopup);
    }
    auto* help = FormParts::toolButton(bar, QStringLiteral("tlbbHelp"), QStringLiteral("帮助"));
    connect(help, &QToolButton::clicked, this, &TfrmMain::helpClick);
    auto* exit = FormParts::toolButton(bar, QStringLiteral("tlbbExit"), QStringLiteral("退出系统"));
    connect(exit, &QToolButton::clicked, this, &TfrmMain::exitClick);
    addToolBar(Qt::TopToolBarArea, bar);

    auto* helpMenu = menuBar()->addMenu(QStringLiteral("帮助"));
    helpMenu->setObjectName(QStringLiteral("mnuHelp"));
    helpMenu->addAction(QStringLiteral("使用手册"), this, &TfrmMain::helpClick);
    helpMenu->addAction(QStringLiteral("退出系统"), this, &TfrmMain::exitClick);
}

void TfrmMain::updateActions()
{
    if (!DataModule1)
        return;
    const unsigned conds = MainActions::conditions(dm());
    for (const MainActions::ActionDef& def : MainActions::table()) {
        // An action is enabled when its rule allows the current conditions and it is either
        // handled here (Kind::Own) or has a registered window.
        const bool enabled = def.rule.allows(conds) &&
                             (def.kind == MainActions::Kind::Own || isWindowRegistered(def.name));
        QAction* a = actions_.value(def.name);
        if (!a)
            continue;
        if (a->isEnabled() != enabled)
            a->setEnabled(enabled);
        // A disabled action shows its reason as tooltip and status tip, and an enabled one shows
        // its caption. The tips are set only when they change, because this runs every 200 ms.
        const QString reason = enabled ? QString() : MainActions::disabledReason(def, conds);
        const QString tip = reason.isEmpty() ? def.caption : reason;
        if (a->toolTip() != tip) {
            a->setToolTip(tip);
            a->setStatusTip(reason);
        }
    }
    // The invoice buttons mirror their actions; this relies on atZckp and atFpch being in the
    // action table.
    bbtnZckp_->setEnabled(actions_.value(QStringLiteral("atZckp"))->isEnabled());
    bbtnFpch_->setEnabled(actions_.value(QStringLiteral("atFpch"))->isEnabled());
    const bool selected = lvMain_->selectionModel() && lvMain_->selectionModel()->hasSelection();
    // A refund needs a selected row and a registered atZckp window, since it opens that window.
    bbtnFpkj_->setEnabled(selected && isWindowRegistered(QStringLiteral("atZckp")));
    bbtnQueryByDate_->setEnabled(rbKprq_->isChecked());
    bbtnQueryByNo_->setEnabled(rbFphm_->isChecked());
    writeDevicePanel();
}

// The enabled state is recomputed before the check, so a stale enabled flag cannot let a blocked
// action through, and it is recomputed again afterwards for what the action changed.
void TfrmMain::runAction(const QString& name)
{
    // The list's query must not stay open while another window works on the database.
    model_->fetchAll();
    updateActions();
    QAction* a = actions_.value(name);
    if (!a || !a->isEnabled())
        return; // a disabled action does nothing
    if (auto h = handlers_.value(name))
        h();
    else
        openWindow(name);
    updateActions();
}

void TfrmMain::openWindow(const QString& name)
{
    // Each window opened from here is followed by a re-evaluation of the actions.
    openRegisteredWindow(name, this);
    updateActions();
}

// ---------------------------------------------------------------- creation and activation

void TfrmMain::FormCreate()
{
    setWindowTitle(kAppTitle + QStringLiteral("V") + FileVersionText());
    // Settings are read from sys_bmzd at every refresh (GetAllInfo).
    dm().InventoryEnabled = LoadFlagJXC();
    writeTemplatePanel();
    writeTaxpayerPanel();
    writeDevicePanel();
    writeOperatorPanel();
}

void TfrmMain::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !activatedOnce_) {
        activatedOnce_ = true;
        QTimer::singleShot(0, this, &TfrmMain::FormActivate);
    }
}

// inActivate_ guards against re-entry while a step opens a modal window. The Guard resets it on
// every exit, early returns and exceptions included, and atLoginExecute reads it to leave the
// status query and refresh to this method.
void TfrmMain::FormActivate()
{
    if (inActivate_ || ending_)
        return;
    inActivate_ = true;
    activatedOnce_ = true;
    struct Guard { bool& b; ~Guard() { b = false; } } guard{inActivate_};

    runAction(QStringLiteral("atLogin")); // does nothing while online
    // The status is queried only when the login left the device online.
    if (dm().DeviceOnline)
        device_->queryStatus();
    // MainShown is set before the refresh, which is what lets a connect from here on run its own
    // follow-up steps.
    dm().MainShown = true;
    GetAllInfo();
    // Stops when a step has begun ending the program.
    if (ending_)
        return;
    // Once per run, after going online: the invoice register against the device's memory.
    if (!registerChecked_ && dm().DeviceOnline && dm().DeviceInitialised
        && isWindowRegistered(QStringLiteral("atFpsjhdStartup"))) {
        registerChecked_ = true;
        openRegisteredWindow(QStringLiteral("atFpsjhdStartup"), this);
    }

    {
        // With the start date's signal blocked, setting both pickers to today does not move the
        // end date. Setting the start to the first of the month then fires the month-end handler,
        // and the end date is set again explicitly.
        const QSignalBlocker block(dtpQsrq_);
        dtpQsrq_->setDate(QDate::currentDate());
        dtpZzrq_->setDate(QDate::currentDate());
    }
    cbFplx_->setCurrentIndex(0);
    const QDate today = QDate::currentDate();
    dtpQsrq_->setDate(QDate(today.year(), today.month(), 1));
    dtpZzrq_->setDate(InvoiceList::monthEnd(today));
    // Runs the query for the current month with all invoice types, then clears any selection so
    // that the refund button starts disabled.
    RefreshZtxx();
    lvMain_->clearSelection();
    updateActions();
}

// ---------------------------------------------------------------- device state

void TfrmMain::atLoginExecute()
{
    // Within the activation the status query and the refresh follow once,
    // from the activation itself.
    device_->connect(!inActivate_);
    writeDevicePanel();
    // The template, operator and taxpayer panels are rewritten only once the main window has been
    // shown.
    if (dm().MainShown) {
        writeTemplatePanel();
        writeOperatorPanel();
        writeTaxpayerPanel();
    }
    updateActions();
}

void TfrmMain::atDisconnectExecute()
{
    // The panels are rewritten only on a successful disconnect; the actions are re-evaluated
    // either way.
    if (device_->disconnect()) {
        writeTemplatePanel();
        writeDevicePanel();
        writeOperatorPanel();
        writeTaxpayerPanel();
    }
    updateActions();
}

void TfrmMain::atcshExecute()
{
    // On failure the program keeps running. On success it tells the user and ends, setting ending_
    // first so that closing does not ask for confirmation.
    if (!device_->initialise()) {
        updateActions();
        return;
    }
    updateActions();
    Dialogs::info(this, QStringLiteral("税控器初始化成功!请重新启动开票系统"));
    ending_ = true;
    Lifecycle::endProgram(0);
}

// The device refresh first, then all four panels from its results.
void TfrmMain::GetAllInfo()
{
    device_->getAllInfo();
    writeTemplatePanel();
    writeDevicePanel();
    writeOperatorPanel();
    writeTaxpayerPanel();
    updateActions();
}

void TfrmMain::writeTemplatePanel()
{
    // Shown as "name(file)".
    panels_[0]->setText(dm().TemplateName + QStringLiteral("(") + dm().TemplateFile + QStringLiteral(")"));
}

void TfrmMain::writeTaxpayerPanel() { panels_[1]->setText(dm().TaxpayerName); }

void TfrmMain::writeDevicePanel()
{
    // Written only on a change, because updateActions calls this every 200 ms.
    const QString text = dm().DeviceOnline ? QStringLiteral("税控器联机") : QStringLiteral("税控器脱机");
    if (panels_[2]->text() != text)
        panels_[2]->setText(text);
}

// The deadline belongs to the device, not to the operator: an operator switch keeps it.
void TfrmMain::writeOperatorPanel()
{
    panels_[3]->setText(QStringLiteral("用户名:") + dm().OperatorName + QStringLiteral("[") + dm().OperatorId +
                        QStringLiteral("]") + QStringLiteral(" 用户类别:") + dm().OperatorRole +
                        QStringLiteral("  开票截止日期:") +
                        dm().InvoiceDeadline.toString(QStringLiteral("yyyy-MM-dd")));
}

void TfrmMain::refreshTaxpayer()
{
    // Connected to deviceTaxpayerChanged in the constructor; the panels are rewritten even when
    // the read fails.
    device_->refreshTaxpayer();
    writeTaxpayerPanel();
    writeOperatorPanel();
    updateActions();
}

// ---------------------------------------------------------------- device actions

void TfrmMain::atFhgxExecute()
{
    CUpdateBillIdData cmd;
    runDeviceCommand(cmd);
    // A ResultCode of 0 is success; only then is the taxpayer data reported as changed.
    if (cmd.ResultCode == 0)
        dm().deviceTaxpayerDataChanged();
}

void TfrmMain::atYhgxExecute()
{
    CUpdateUserInfoData cmd;
    runDeviceCommand(cmd);
    if (cmd.ResultCode == 0)
        dm().deviceTaxpayerDataChanged();
}

void TfrmMain::atJqsjcxExecute()
{
    CMachineDateUpData cmd;
    runDeviceCommand(cmd);
    if (cmd.ResultCode != 0)
        return;
    // The device time comes as 7 BCD bytes from the start of cmd.DateTime.
    const QDateTime t = BcdToDateTime(QByteArrayView(cmd.DateTime.data(), 7));
    Dialogs::info(this, QStringLiteral("当前时间:") + t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

void TfrmMain::atGzztExecute()
{
    CMachineStatusUpData cmd;
    runDeviceCommand(cmd);
    if (cmd.ResultCode != 0)
        return;
    QString text;
    // Codes 1 to 4 have their own messages; any other code gets the unknown-state message.
    switch (cmd.Status) {
    case 1: text = QStringLiteral("税控器处于未初始化状态!"); break;
    case 2: text = QStringLiteral("税控器处于发票用完状态!"); break;
    case 3: text = QStringLiteral("税控器处于锁机状态!"); break;
    case 4: text = QStringLiteral("税控器处于正常工作状态!"); break;
    default: text = QStringLiteral("机器状态未知!"); break;
    }
    Dialogs::info(this, text);
}

void TfrmMain::atJkxxExecute()
{
    CGetSuperviseDataData cmd;
    runDeviceCommand(cmd);
    if (cmd.ResultCode != 0)
        return;
    Dialogs::info(this, QStringLiteral("完税成功!"));
    dm().deviceTaxpayerDataChanged();
}

void TfrmMain::refreshAfterInvoicing()
{
    // Refreshes the list only when AutoRefreshMain is "1".
    if (dm().AutoRefreshMain == QLatin1String("1"))
        RefreshZtxx();
}

void TfrmMain::atZckpExecute()
{
    // FormMode 3 is set for this entry; the refund path sets 4 before opening the same window.
    dm().FormMode = 3;
    openWindow(QStringLiteral("atZckp"));
    refreshAfterInvoicing();
    // Pops every pushed override cursor, not just one, so none is left over from the invoice
    // window.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    unsetCursor();
}

void TfrmMain::atTpkjExecute()
{
    openWindow(QStringLiteral("atTpkj"));
    refreshAfterInvoicing();
}

void TfrmMain::atFpchExecute()
{
    openWindow(QStringLiteral("atFpch"));
    refreshAfterInvoicing();
}

void TfrmMain::atFpsjhdExecute()
{
    openWindow(QStringLiteral("atFpsjhd"));
    RefreshZtxx();
}

void TfrmMain::atopenExecute()
{
    // After this window the template panel and InventoryEnabled are read again from the current
    // template file.
    openWindow(QStringLiteral("atopen"));
    writeTemplatePanel();
    dm().InventoryEnabled = LoadFlagJXC();
    updateActions();
}

void TfrmMain::atChangeuserExecute()
{
    openWindow(QStringLiteral("atChangeuser"));
    writeOperatorPanel();
    updateActions();
}

// Returns 2 when no template file is set and 0 when the file cannot be read or parsed (that case
// is logged). Otherwise it returns the root element's JXC attribute as an integer, 0 when it is
// missing or not a number.
int TfrmMain::LoadFlagJXC() const
{
    if (dm().TemplateFile.isEmpty())
        return 2;
    const QString path = DataRoot::path(QStringLiteral("Template/kpfile/") + dm().TemplateFile);
    QFile f(path);
    QDomDocument doc;
    if (!f.open(QIODevice::ReadOnly) || !doc.setContent(&f)) {
        Log::error(QStringLiteral("模板文件无法读取: ") + path);
        return 0;
    }
    return doc.documentElement().attribute(QStringLiteral("JXC")).trimmed().toInt();
}

// ---------------------------------------------------------------- invoice list

void TfrmMain::rbKprqClick()
{
    // Date mode: the pickers are usable and the number fields are not; updateActions enables the
    // matching query button.
    dtpQsrq_->setEnabled(true);
    dtpZzrq_->setEnabled(true);
    edtQshm_->setEnabled(false);
    edtZzhm_->setEnabled(false);
    updateActions();
}

void TfrmMain::rbFphmClick()
{
    dtpQsrq_->setEnabled(false);
    dtpZzrq_->setEnabled(false);
    edtQshm_->setEnabled(true);
    edtZzhm_->setEnabled(true);
    edtQshm_->setFocus();
    updateActions();
}

void TfrmMain::numberFieldLeft(QLineEdit* edit)
{
    // The text is set only when it changes, so leaving an unchanged field does not emit
    // textChanged.
    const QString normalised = InvoiceList::normaliseNumberText(edit->text());
    if (normalised != edit->text())
        edit->setText(normalised);
}

void TfrmMain::RefreshZtxx()
{
    // Both the dates and the numbers are copied whatever the mode; validate and the Cursor use
    // only the fields of the chosen mode.
    InvoiceList::Criteria c;
    c.mode = rbFphm_->isChecked() ? InvoiceList::Mode::ByNumber : InvoiceList::Mode::ByDate;
    c.from = dtpQsrq_->date();
    c.to = dtpZzrq_->date();
    c.firstNo = edtQshm_->text();
    c.lastNo = edtZzhm_->text();
    c.typeIndex = cbFplx_->currentIndex();
    const QString problem = InvoiceList::validate(c);
    if (!problem.isEmpty()) {
        Dialogs::info(this, problem);
        // Focus goes to the start field when it is empty and otherwise to the end field, which is
        // the one validate complained about.
        if (c.mode == InvoiceList::Mode::ByNumber)
            (c.firstNo.trimmed().isEmpty() ? edtQshm_ : edtZzhm_)->setFocus();
        return;
    }
    model_->start(c, dm().TaxpayerId);
    updateActions();
}

void TfrmMain::lvMainDblClick(const QModelIndex& index)
{
    // A row index past the loaded rows gives null, and the double-click then does nothing.
    const InvoiceList::Row* r = model_->rowAt(index.row());
    if (!r)
        return;
    Invoice::openStoredInvoice(this, r->code, r->number, QString(QLatin1Char(r->flag)), r->name);
    refreshAfterInvoicing();
}

void TfrmMain::bbtnFpkjClick()
{
    // The list is drained first so that its query is closed before the device command and the
    // invoice window.
    model_->fetchAll();
    const QModelIndexList rows = lvMain_->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return;
    const int row = rows.first().row();
    const InvoiceList::Row* r = model_->rowAt(row);
    if (!r)
        return;
    // The checks run in order: the row's template name against the current template, the template
    // file on disk, then the flag.
    if (r->name != dm().TemplateName) {
        Dialogs::info(this, QStringLiteral("当前发票模板与开票模板不一致，请更换当前模板!"));
        return;
    }
    if (!QFileInfo::exists(DataRoot::path(QStringLiteral("Template/kpfile/") + dm().TemplateFile))) {
        Dialogs::info(this, dm().TemplateFile + QStringLiteral("模板文件不存在!"));
        return;
    }
    const QString number = InvoiceList::cellText(*r, row, InvoiceList::ColNumber);
    // The code and the padded number are stored before the flag checks, so a rejected row still
    // leaves them in dm.
    dm().RefundedInvoiceCode = r->code;
    dm().RefundedInvoiceNo = number;
    if (r->flag == '2') {
        Dialogs::info(this, QStringLiteral("发票号码：[") + number + QStringLiteral("]为退票，不能再退票!"));
        return;
    }
    if (r->flag != '1') {
        Dialogs::info(this, QStringLiteral("废票不能退票!"));
        return;
    }
    CInvoiceByNumData cmd;
    // The stored number is cast to 32 bits; first and last are the same number, so the command
    // covers one invoice.
    cmd.FirstNo = quint32(r->number);
    cmd.LastNo = quint32(r->number);
    runDeviceCommand(cmd); // the outcome does not matter here
    dm().FormMode = 4;
    openWindow(QStringLiteral("atZckp"));
    refreshAfterInvoicing();
}

// ---------------------------------------------------------------- help and exit

void TfrmMain::helpClick()
{
    const QString file = DataRoot::path(QStringLiteral("help/index.html"));
    // A missing help file gives an error instead of an attempt to open it; a failed open is
    // reported too.
    if (!QFileInfo::exists(file)) {
        Dialogs::error(this, QStringLiteral("帮助文件不存在: ") + file);
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(file)))
        Dialogs::error(this, QStringLiteral("无法打开帮助文件: ") + file);
}

void TfrmMain::exitClick() { close(); }

void TfrmMain::closeEvent(QCloseEvent* event)
{
    // When the program is already ending (after initialisation, or a confirmed close) the window
    // closes without asking.
    if (ending_) {
        event->accept();
        return;
    }
    if (!Dialogs::askOkCancel(this, kExitQuestion)) {
        event->ignore();
        return;
    }
    event->accept();
    ending_ = true;
    // The streaming query and the action timer are stopped before the program ends, so neither
    // runs again during shutdown.
    model_->cancel();
    actionTimer_->stop();
    Lifecycle::endProgram(0);
}
