#pragma once
// Network identity authentication and the close of the server session, plus the runner and
// wait helpers the network windows share.
#include "core/datamodule.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>

class CBaseData;
class QWidget;

namespace Net {

inline const QString kAuthenticationFailedText = QStringLiteral("网络身份认证失败!");

// Runs one command and returns its ResultCode. The program uses the runner window; tests may
// install the synchronous runner (same worker, no one-second ticks). A server exchange that the
// user cancelled also ends the session here (the key is dropped): nothing more is sent to a
// server the user gave up waiting for, not even the close request.
using CommandRunner = std::function<int(CBaseData* command, QWidget* parent)>;
void setCommandRunner(CommandRunner runner); // empty: back to the runner window
int runNetCommand(CBaseData* command, QWidget* parent);
// Waits `seconds` (window messages keep being processed, with the hourglass cursor when
// `hourglass`), then runs `command`. The runner window is up from the start of the wait with the
// command's progress text and counts the whole time.
int runNetCommandAfter(int seconds, CBaseData* command, QWidget* parent, bool hourglass = true);

// Session key and key proof from the card's 128-byte answer: bytes 96-111 are the key, the
// proof is bytes 112-127 encrypted under it. False when the answer is shorter than 128 bytes.
bool deriveSessionKey(QByteArrayView signature, QByteArray* key, QByteArray* proof);

// Reads the device, sends the card number, lets the card answer the challenge, derives and
// proves the session key. 0 on success, -1 on failure (the caller then shows
// kAuthenticationFailedText). Fills the data module's session values.
// `leadInSeconds`: a wait before its first command (runNetCommandAfter).
int NetworkAuthenticate(QWidget* parent, int leadInSeconds = 0);
// NetworkAuthenticate; on failure shows kAuthenticationFailedText and returns false.
bool authenticateOrWarn(QWidget* parent, int leadInSeconds = 0);

// Copies the current session's id and key into a server command.
template <typename Command>
void stampSession(Command& command)
{
    command.ServerSessionId = DataModule1->ServerSessionId;
    command.SessionKey = DataModule1->SessionKey;
}

// Sends the close request of the current session: -1 at once (nothing sent or shown) without a
// session key; a failure is shown. 0 on success.
int CloseServerSession(QWidget* parent);

// Waits `seconds` while window messages keep being processed, with the hourglass cursor.
void waitProcessingEvents(int seconds, bool hourglass = true);

// Lengths of the long (50 s) and short (30 s) waits of the data declaration: settings
// `netwait`/01 and `netwait`/02 in sys_bmzd, in seconds; the defaults when a row is missing or
// not a number of 0 or more.
int longWaitSeconds();
int shortWaitSeconds();
// Stores both wait lengths in sys_bmzd (the demonstration and tests shorten them).
void setWaitSettings(int longSeconds, int shortSeconds);

} // namespace Net
