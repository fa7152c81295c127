#pragma once
// Opens the master data and inventory windows from the main window: customers, invoice
// items, goods categories, goods, purchase orders and their query, the stock count and
// the system settings.
class QWidget;

namespace Masterdata {
void registerWindows();
} // namespace Masterdata
