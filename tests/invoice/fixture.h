#pragma once
// An invoicing session on a fresh data root: the general kind "00000", an emulated device with
// one roll of invoices 1001-1100 on the user card, connected, and the synchronous runner.
#include "invoice/numbering.h"
#include "tests/support/mainfixture.h"

#include <QString>

class InvoiceFixture : public MainFixture {
protected:
    void SetUp() override;

    // Moves the roll from the user card into the device (the device then has a current invoice).
    void dispenseRoll();
    // Stores a complete invoice of the general kind: fp_zb, fp_ty and four fp_itemsnew rows.
    // lines: up to four (name, quantity text, price, amount).
    struct Line { QString name, qty, price, amount; };
    void storeInvoice(qint64 number, const QString& fpbz, const QString& kpje, const QString& payer,
                      const QList<Line>& lines, const QString& industry = QStringLiteral("商业"),
                      const QString& code = kRollCode);

    Invoice::DeviceRunner runner() const;

    static inline const QString kRollCode = QStringLiteral("01100000000000012345");
};
