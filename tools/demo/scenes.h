#pragma once
// The scripted demonstration: after the login and the template choice it runs
// each scene in turn on the running main window. A scene drives the real
// windows as a user would and saves screenshots through the context.
#include <QString>
#include <functional>
#include <vector>

class QWidget;

class DemoContext {
public:
    explicit DemoContext(QString dir) : dir_(std::move(dir)) {}
    // Saves a picture of the widget as `name` (e.g. "05-operators.png").
    void save(QWidget* w, const QString& name) const;
    // Processes events until `done` holds or `timeoutMs` passed; true when it held.
    static bool waitUntil(const std::function<bool()>& done, int timeoutMs);
    // Processes events for `ms` milliseconds.
    static void pause(int ms);
    // Opens the main window's action; `onModal` runs once its modal window is up
    // (take screenshots there and close the window). False when no opener.
    bool openAction(const QString& actionName, QWidget* mainWindow,
                    const std::function<void(QWidget* modal)>& onModal) const;
    // Writes a line to the demonstration log (standard output).
    static void say(const QString& text);
    QString dir() const { return dir_; }

private:
    QString dir_;
};

struct DemoScene {
    const char* name;
    std::function<void(DemoContext&, QWidget* mainWindow)> run;
};

// Every scene, in the order they run.
const std::vector<DemoScene>& demoScenes();

// The scenes, one per subsystem, in the order they run.
// Operators, backup and restore.
void sceneFoundation(DemoContext& ctx, QWidget* mainWindow);
// Print setup, the template editor, a filled form and its printout.
void scenePrint(DemoContext& ctx, QWidget* mainWindow);
// Master data and inventory: customers, categories, goods, a purchase, the stock, settings.
void sceneMasterdata(DemoContext& ctx, QWidget* mainWindow);
// 正常开票: payer by pinyin initials and two item rows.
void sceneInvoice(DemoContext& ctx, QWidget* mainWindow);
// Device information: taxpayer view, self-test, machine data report.
void sceneDeclare(DemoContext& ctx, QWidget* mainWindow);
// The issue road: issue, refund and void with their printouts, distribution, register check.
void sceneIssue(DemoContext& ctx, QWidget* mainWindow);
// Inventory at work: the inventory template, goods and a purchase, an invoice sold from stock.
void sceneStock(DemoContext& ctx, QWidget* mainWindow);
// The queries and reports: detail query with its preview, sales list.
void sceneReports(DemoContext& ctx, QWidget* mainWindow);
// Network tax service: a data declaration and a purchase.
void sceneNet(DemoContext& ctx, QWidget* mainWindow);
