#pragma once
// Writing declaration or check data to media: the texts of each operation that lead to a
// card change, and the common ending of a write (success box, card-change dialog or error box).
#include <QString>
#include <QStringList>

class QWidget;

namespace CardChange {

enum Operation { Declaration = 1, CheckData = 2, CheckDataByPeriod = 3 };

// Device error texts after which the operator changes the card (or disk) and resumes.
const QStringList& texts(int operation);
bool leadsToChange(int operation, const QString& errorText);

// Caption of the card-change dialog of the operation.
QString caption(int operation);

// Ends a write that the device answered with `resultCode` / `errorText`: on success the
// success box; on a card-change text the card-change dialog (CardChangeOperation and
// CardChangeMessage set first); otherwise the error text in an error box. True when the data
// are written: at once, or after card changes that ended in success.
bool finishWrite(QWidget* parent, int operation, int resultCode, const QString& errorText,
                 const QString& successText);

} // namespace CardChange
