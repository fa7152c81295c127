#pragma once
// The steps the master-data lists share for add, edit and delete: the refusal without a
// selected row, the editor shown in its FormMode, and the confirmed removal.
#include "core/datamodule.h"

#include <QString>
#include <functional>

class QWidget;

namespace Masterdata {

// "当前没有可修改的记录选中!" without a row; returns hasRow.
bool hasRowToEdit(QWidget* parent, bool hasRow);
// "当前没有删除的记录选中!" without a row; returns hasRow.
bool hasRowToDelete(QWidget* parent, bool hasRow);

// Sets FormMode (0 add, 1 edit) and shows the editor modally.
template <class Editor>
void showEditor(QWidget* parent, int formMode)
{
    DataModule1->FormMode = formMode;
    Editor window(parent);
    window.exec();
}

// Asks `question`; on yes runs `remove`, which returns false where it refused (having said
// why) and the list is left as it is. A database error is logged and shown as `failText`.
// True when the list is to be refreshed.
bool removeConfirmed(QWidget* parent, const QString& question, const QString& failText,
                     const std::function<bool()>& remove);

} // namespace Masterdata
