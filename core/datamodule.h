#pragma once
// TDataModule1: owner of the one database connection and the state that all
// windows share. One instance for the whole run (DataModule1).
#include "core/db/money.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>

class TDataModule1 : public QObject {
    Q_OBJECT
public:
    explicit TDataModule1(QObject* parent = nullptr);
    ~TDataModule1() override;

    // Opens the connection (settings from the local configuration) and reads
    // the serial port. A failed connection is logged and handed back in *error
    // ("数据库连接失败!错误原因:\r\n" + the provider's text) for the caller to show;
    // start-up goes on.
    bool DataModuleCreate(QString* error = nullptr);
    // Closes the connection and shuts the logging down.
    void DataModuleDestroy();

    // Schema and settings upgrade (Upgrade::runAll): returns the warnings for the
    // caller to show; throws Upgrade::StepError naming the step that failed.
    // The template fix-up of the entry layouts is print/templatefixup.h.
    QStringList dbupdate();

    // --- shared state ---
    QString BuildTag;
    QString EditionCode;
    QByteArray PacketHeader;
    std::atomic<bool> DeviceOnline{false};
    bool DeviceInitialised = false;
    bool MainShown = false;
    int FormMode = 9;

    QString OperatorId;
    QString OperatorName;
    QString OperatorRole;
    QString UiStyle;

    QString TemplateFile;
    QString TemplateName;
    int InventoryEnabled = 2;

    std::atomic<int> ComPort{0};
    int BaudRate = 0;
    QString AutoSaveCustomer = QStringLiteral("0");
    QString AutoSaveItem = QStringLiteral("0");
    QString AutoRefreshMain = QStringLiteral("0");
    QString CopyPreviousItems = QStringLiteral("0");
    QString RealTimeInvoicing = QStringLiteral("0");
    QString DelayFlag = QStringLiteral("0");
    QString FrameSize;
    QString NetTimeout;
    QString ServerUrl;
    QString SerialTimeout = QStringLiteral("30");

    int DeclareDeadlineDays = 0;
    QString DeclareCycle;
    QString DeclareMedia;
    int HouseholdCount = 0;
    quint16 HouseholdNo = 0; // four BCD digits on the device: 0..9999
    quint8 TaxItemCount = 0;
    QByteArray TaxItems;     // TaxItemCount records of 48 bytes
    QByteArray FactoryInfo;  // 48 bytes
    QByteArray UserInfo;     // 276 bytes
    QString MachineNo;
    QString SoftwareVersion;
    QDateTime MachineTime;

    QString TaxpayerId;
    QString TaxpayerName;
    QString TaxpayerCode;
    QString CardNo;
    QDate AppStartDate;
    QDate InvoiceDeadline;
    QString TaxOfficeCode, TaxOfficeName, RegistrationNo, Address, Phone, Bank, BankAccount, Payee;

    // The invoice in hand.
    QString InvoiceCode;
    QString InvoiceNo;
    QString RefundedInvoiceNo;
    QString RefundedInvoiceCode;
    QString KindCode;
    Money DeviceAmount;
    bool RefundedOnDeviceOnly = false;
    bool PrintSetupFromInvoice = false;

    // Network session.
    QString ServerSessionId;
    QByteArray SessionKey;    // 16 bytes
    QByteArray IdentityBlock; // 24 bytes

    int CardChangeOperation = 0;
    QString CardChangeMessage;

    QString ReportDateRange;
    QString ReportFirstNo;
    QString ReportLastNo;
    int RollLookupNo = 0;

    // Edit keys of the list windows.
    QString EditOperatorId;
    QString EditCustomerName;
    int EditCategoryNo = 0;
    QString EditGoodsNo;
    QString ItemName;
    QString EditStockGoodsNo;
    QString EditStockGoodsName;
    bool ItemPrefill = false;
    int ItemAddCancelled = 0;

    bool isTechnicalStaff() const;

    // To be called after a device command that may have changed the taxpayer data on the device
    // (monitoring write-back, 完税, 更新用户信息, 更新分户编号): whoever keeps the local copy
    // (the main window's device state) reads them back, so dj_nsrxx, the shared taxpayer values
    // and the status bar follow the device.
    void deviceTaxpayerDataChanged() { emit deviceTaxpayerChanged(); }

signals:
    // Emitted after the operator changed (login, switch).
    void operatorChanged();
    // See deviceTaxpayerDataChanged().
    void deviceTaxpayerChanged();
};

extern TDataModule1* DataModule1;

inline const QString kTechnicalRole = QStringLiteral("技术维护人员");
inline const QString kAppTitle = QStringLiteral("Brenvik税控开票软件(网税版)");
