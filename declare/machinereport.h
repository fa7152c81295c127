#pragma once
// The text lines of the machine data report: one section per chosen content, each read from the
// device with its own command; a section whose command fails adds nothing.
#include <QDateTime>
#include <QStringList>

#include <functional>

class CBaseData;
class QFont;
class QPainter;

namespace MachineReport {

struct Contents {
    bool factory = true;   // 机器出厂数据
    bool status = true;    // 机器工作状态
    bool user = true;      // 纳税用户信息
    bool taxItems = true;  // 税种税目信息
    bool machineTime = true;
    bool pcTime = true;
};

// Runs one command and returns its ResultCode.
using Run = std::function<int(CBaseData&)>;

// The report starts with a blank line; with nothing chosen (or every command failing) it holds
// only that line.
QStringList build(const Contents& contents, const Run& run, const QDateTime& pcTime);

// True when the report holds more than its first blank line.
inline bool hasContent(const QStringList& lines) { return lines.size() > 1; }

// The state line of the report for a device state.
QString statusLine(int status);

inline const QString kTitle = QStringLiteral("机内数据报表");

// Draws the title and the lines with their top-left corner at `origin`, in the painter's device
// units: title bold 12 pt at (50, 10), lines 10 pt from (50, 30), each next one lower by the text
// height plus 5.
void draw(QPainter& painter, const QPoint& origin, const QStringList& lines, const QFont& base);

} // namespace MachineReport
