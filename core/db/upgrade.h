#pragma once
// The schema and settings upgrade run at every start: an ordered list of
// named steps, each of which leaves a database it already upgraded unchanged.
// Each step runs in its own transaction: a failing step leaves nothing of itself
// behind, the steps before it stay done, the steps after it do not run.
// A new step goes at the end of the list in upgrade.cpp.
#include "core/db/database.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace Upgrade {
struct Step {
    QString name;
    // Texts for the user (the start goes on) are appended to `warnings`; a failure throws.
    std::function<void(QStringList& warnings)> run;
};

// A step failed: its name, the cause, and the warnings of the steps before it.
class StepError : public DbError {
public:
    StepError(const QString& step, const QString& cause, const QStringList& warnings);
    const QString& step() const { return step_; }
    const QString& cause() const { return cause_; }
    const QStringList& warnings() const { return warnings_; }

private:
    QString step_;
    QString cause_;
    QStringList warnings_;
};

const std::vector<Step>& steps();
// Runs every step in order; returns the warnings for the caller to show. Throws StepError
// (logged) naming the step that failed.
QStringList runAll();
// The same over a given list (runAll runs steps()).
QStringList runSteps(const std::vector<Step>& list);
// The text of a failed step: "数据库升级步骤“<name>”失败: <cause>".
QString stepFailedText(const QString& step, const QString& cause);
// The message shown when a table holds the name of a view the program needs.
QString viewBlockedText(const QString& view);
} // namespace Upgrade
