#pragma once
// TfrmMain: the program's hub. Menus and tool bar of actions enabled by one
// rule table, the device state, the status bar and the list of issued invoices.
#include "app/main/devicestate.h"
#include "app/main/invoicelist.h"

#include <QHash>
#include <QMainWindow>
#include <functional>

class QAction;
class QModelIndex;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class QTimer;
class QToolButton;

class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    // Uses the shared state of DataModule1 and the open database. Device
    // commands run in the modal runner window unless a runner is set.
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    // Replaces the way device commands are run (tests: the synchronous runner).
    void setCommandRunner(CommandRunner runner);
    DeviceStateRefresh& deviceState() { return *device_; }

    QAction* action(const QString& name) const;
    QString statusPanelText(int panel) const; // panel 1..4
    InvoiceList::Model* listModel() const { return model_; }

public slots:
    void FormCreate();
    void FormActivate();
    void updateActions();

    void atLoginExecute();
    void atDisconnectExecute();
    void atcshExecute();
    void GetAllInfo();
    void atFhgxExecute();
    void atYhgxExecute();
    void atJqsjcxExecute();
    void atGzztExecute();
    void atJkxxExecute();
    void atZckpExecute();
    void atTpkjExecute();
    void atFpchExecute();
    // "发票数据核对": the register check; the list shows what it stored.
    void atFpsjhdExecute();
    void atopenExecute();
    void atChangeuserExecute();
    // The device's taxpayer data may have changed: read them back and rewrite the status bar.
    void refreshTaxpayer();

    void RefreshZtxx();
    void bbtnFpkjClick();
    // Double click on a list row: the stored invoice shown again (mode 6).
    void lvMainDblClick(const QModelIndex& index);
    void rbKprqClick();
    void rbFphmClick();
    void helpClick();
    void exitClick();

    // Template inventory flag: 2 without a template, else the JXC attribute.
    int LoadFlagJXC() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildUi();
    void buildActions();
    void runAction(const QString& name);
    void openWindow(const QString& name);
    void writeTemplatePanel();
    void writeTaxpayerPanel();
    void writeDevicePanel();
    void writeOperatorPanel();
    void refreshAfterInvoicing();
    void runDeviceCommand(CBaseData& command);
    void numberFieldLeft(QLineEdit* edit);

    QHash<QString, QAction*> actions_;
    QHash<QString, std::function<void()>> handlers_;
    CommandRunner runner_;
    std::unique_ptr<DeviceStateRefresh> device_;
    InvoiceList::Model* model_ = nullptr;
    QTimer* actionTimer_ = nullptr;

    QRadioButton* rbKprq_ = nullptr;
    QRadioButton* rbFphm_ = nullptr;
    QDateEdit* dtpQsrq_ = nullptr;
    QDateEdit* dtpZzrq_ = nullptr;
    QLineEdit* edtQshm_ = nullptr;
    QLineEdit* edtZzhm_ = nullptr;
    QComboBox* cbFplx_ = nullptr;
    QPushButton* bbtnQueryByDate_ = nullptr;
    QPushButton* bbtnQueryByNo_ = nullptr;
    QTableView* lvMain_ = nullptr;
    QPushButton* bbtnZckp_ = nullptr;
    QPushButton* bbtnFpkj_ = nullptr;
    QPushButton* bbtnFpch_ = nullptr;
    QPushButton* bbtnRefresh_ = nullptr;
    QLabel* panels_[4] = {};

    bool inActivate_ = false;
    bool activatedOnce_ = false;
    bool registerChecked_ = false;
    bool ending_ = false;
};
