#pragma once
// The schema and settings upgrade run at every start: an ordered list of
// named steps, each of which leaves a database it already upgraded unchanged.
// A new step goes at the end of the list in upgrade.cpp.
#include <QString>
#include <functional>
#include <vector>

namespace Upgrade {
struct Step {
    QString name;
    std::function<void()> run;
};
const std::vector<Step>& steps();
// Runs every step in order; throws DbError on failure.
void runAll();
// The message shown when a table holds the name of a view the program needs.
QString viewBlockedText(const QString& view);
} // namespace Upgrade
