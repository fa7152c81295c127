#pragma once
// A data root with the delivered database, an emulated device with two rolls of 100 invoices on
// the user card (connected, first roll dispensed), the synchronous runner for the issue road,
// and the fields of the delivered entry layout "00000".
#include "invoice/invoicerecord.h"
#include "invoice/issueroad.h"
#include "device/emulator/emulator.h"
#include "tests/support/mainfixture.h"

#include <QMap>

class IssueFixture : public MainFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Rolls on the user card at the start.
    virtual std::vector<emu::Roll> rolls() const
    {
        return {emu::Roll{kCode.toStdString(), 1, 100}, emu::Roll{kCode.toStdString(), 101, 200}};
    }
    // Whether SetUp dispenses the first roll and reads its code and number.
    virtual bool dispenseAtStart() const { return true; }
    // Dispenses the next roll from the user card to the tax-control card.
    void dispense();
    // Code and number the device offers now.
    void readCodeAndNumber();

    // The delivered layout's fields with the texts of `values` (by Name).
    static Invoice::FormFields form(const QMap<QString, QString>& values);
    // Issues (mode 3) or refunds (modes 4, 5) `fields` through the road's steps; returns the
    // SaveInvoice result, or -1 when the device refused. *fields gets the printed values.
    int issue(Invoice::FormFields* fields, int mode = 3);
    // One invoice of `lines` rows of 10.00 each, issued and stored; returns its number.
    quint32 issueSimple(int lines = 1, const QString& payer = QStringLiteral("北岸商贸"));

    // fp_zb rows as "fphm:fpbz:kpje[:yfphm]" in number order.
    static QStringList registerRows();

    QString statePath() const { return deviceStatePath(); }
    DeviceRunner run;
    static const QString kCode;
};
