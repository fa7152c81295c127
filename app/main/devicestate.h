#pragma once
// The program's picture of the fiscal device: connect, disconnect, status,
// initialisation and the refresh of the device, taxpayer, tax-item, household
// and settings state into TDataModule1 and the tables dj_nsrxx, fp_qyyphd and
// sys_fh. No window here: each command goes through the runner given to the
// constructor (the modal runner window in the program, the synchronous runner
// in tests and tools).
#include <QByteArray>
#include <QString>
#include <functional>

class CBaseData;
class TDataModule1;

// Runs one command and returns when its outcome is in the object.
using CommandRunner = std::function<void(CBaseData&)>;

class DeviceStateRefresh {
public:
    DeviceStateRefresh(TDataModule1& dm, CommandRunner runner);

    // CConnectMachineData; true when the device is now online. When `followUp`
    // and the main window is shown, the status query and the refresh follow;
    // the activation passes false because it runs both itself right after.
    bool connect(bool followUp = true);
    // CDisConnectMachineData; on success offline and refreshed.
    bool disconnect();
    // CMachineStatusUpData: DeviceInitialised from the reported state (failure
    // and state 1 count as not initialised). Returns the state, 0 on failure.
    int queryStatus();
    // CInitTaxEquipment: true on success (DeviceInitialised then true).
    bool initialise();

    // GetAllInfo without the status panels: the device steps when online and
    // initialised, then the settings and the taxpayer details from the database.
    void getAllInfo();
    // After a command that may have changed the device's taxpayer data (monitoring write-back,
    // 完税, 更新用户信息, 更新分户编号): the taxpayer record and the households read again from an
    // online, initialised device, then the local state as at the end of getAllInfo. False when
    // the taxpayer record could not be read.
    bool refreshTaxpayer();

    bool loadMachineDate();
    bool loadFactoryInfo();
    bool LoadNsrxx();
    bool LoadSzsm();
    bool LoadFhbh();
    bool loadDeclareCycMedia();

    // Database side of the steps (also used by the steps above).
    static void storeTaxpayer(TDataModule1& dm, const QByteArray& userRecord);
    static void storeTaxItems(int count, const QByteArray& itemTable);
    static void storeHouseholds(TDataModule1& dm, int count, const QByteArray& entries);
    // Settings from sys_bmzd, read fresh at each refresh so that a saved value is
    // never replaced by an older one.
    static void readSettings(TDataModule1& dm);
    static void readTaxpayerDetails(TDataModule1& dm);

private:
    // Settings, time limit, household number and taxpayer details from the database.
    void readLocalState();

    TDataModule1& dm_;
    CommandRunner run_;
};
