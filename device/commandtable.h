#pragma once
// The command table (one row per command class, in the runner's order) and the device
// error-code table.
#include "device/commands.h"

#include <QString>

// What a worker does with the outcome.
enum class Outcome {
    Box,          // failure: ResultCode -1, error text in a box
    Text,         // failure: ResultCode -1, error text in ErrorText, no box
    TextBox,      // failure: both
    Quiet,        // failure: ResultCode -1 only
    NoResultCode, // ResultCode untouched; failure box or success box
    Network       // server exchange: ResultCode -1 and ErrorText, no box
};

// How the records of a stream operation reach the notifier.
enum class StreamLayout {
    None,
    Fixed,          // the record itself, recordSize bytes
    LengthPrefixed  // 32-bit little-endian byte count, then the bytes
};

// Result of a row's work function when an input length does not fit its buffer (no device
// call was made).
constexpr int kWorkBadInput = -0x7fff0002;

// Time-out column value meaning "the SerialTimeout setting".
constexpr int kSerialTimeout = -1;

struct CommandRow {
    CommandId id;
    const char* className;
    bool (*isClass)(const CBaseData& command); // the object is of this row's class
    const char* name;      // CommandName
    const char* progress;  // progress text of the runner
    int timeout;           // seconds, or kSerialTimeout
    Outcome outcome;
    const char* successBox; // nullptr: none
    bool noDataIsSuccess;   // "无有效数据!" counts as success
    StreamLayout stream;
    int recordSize;         // Fixed streams
    // One device call with the row's arguments (object checked with isClass first);
    // nullptr on network rows.
    int (*work)(CBaseData& command, int timeout);
};

// The 57 rows in order.
const CommandRow* commandTable();
// First row whose name equals `name`, or nullptr.
const CommandRow* findCommandRow(const QString& name);
const CommandRow& commandRow(CommandId id);
QString commandName(CommandId id);

// Device error texts.
inline const QString kUnknownErrorText = QStringLiteral("未知错误类型!");
inline const QString kNoValidDataText = QStringLiteral("无有效数据!");
// Text of an error byte (unsigned); kUnknownErrorText when not in the table.
QString deviceErrorText(int code);
// Asks the library for the last error: kUnknownErrorText when GetLastErrorNum itself fails.
QString lastDeviceErrorText();
// The same as a code: -1 when GetLastErrorNum itself fails.
int lastDeviceErrorCode();
// Number of entries of the error table and their codes, for tools.
int deviceErrorCount();
int deviceErrorCodeAt(int index);
