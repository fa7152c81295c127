#pragma once
// Openers of the issue road's windows for the main window's actions.
namespace Invoice {
// The invoice window's print button (the issue road), "退票开具" (atTpkj), "空白作废" (atFpch), "发票分发" (atFpff), "发票数据核对" (atFpsjhd), and the
// register check after going online at start-up (kStartupCheck).
void registerIssueWindows();
} // namespace Invoice
