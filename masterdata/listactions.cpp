/*
 * Message-box guards for edit and delete when no row is selected, and a removal that runs only
 * after a confirmation.
 */
#include "masterdata/listactions.h"

#include "core/db/database.h"
#include "core/dialogs/dialogservice.h"
#include "core/logging.h"

namespace Masterdata {

bool hasRowToEdit(QWidget* parent, bool hasRow)
{
    if (!hasRow)
        Dialogs::info(parent, QStringLiteral("当前没有可修改的记录选中!"));
    return hasRow;
}

bool hasRowToDelete(QWidget* parent, bool hasRow)
{
    if (!hasRow)
        Dialogs::info(parent, QStringLiteral("当前没有删除的记录选中!"));
    return hasRow;
}

bool removeConfirmed(QWidget* parent, const QString& question, const QString& failText,
                     const std::function<bool()>& remove)
{
    if (!Dialogs::askYesNo(parent, question))
        return false;
    try {
        // Answering no returns false. A database error is logged and shown as failText, and true
        // is still returned, so the caller refreshes the list.
        return remove();
    } catch (const DbError& e) {
        Log::error(e.text());
        Dialogs::info(parent, failText);
    }
    return true;
}

} // namespace Masterdata
