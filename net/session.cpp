/*
 * Runs device and server commands for the network windows and performs the identity authentication
 * that opens a server session. Commands go through an installed runner if there is one, otherwise
 * through runCommand. After each command, a cancelled network exchange drops the session key.
 * NetworkAuthenticate chains five commands and leaves the session id, identity block and key in
 * the data module. stampSession copies these into later server commands, and CloseServerSession
 * ends the session with them. Wait lengths are read from settings, with fallbacks.
 */
#include "net/session.h"

#include "core/datamodule.h"
#include "core/db/database.h"
#include "core/db/settingkeys.h"
#include "core/dialogs/dialogservice.h"
#include "core/logging.h"
#include "device/commands.h"
#include "device/tfrmpackage.h"
#include "net/bodies.h"
#include "net/packet.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>

#include <algorithm>

namespace Net {

namespace {

CommandRunner& runnerSlot()
{
    // Empty until setCommandRunner installs one; while it is empty, commands take the runCommand
    // path.
    static CommandRunner runner;
    return runner;
}

// Every failure gives the fallback: a closed database, a database error, text that is not a
// number, or a negative value. For example, " 20 " gives 20, while "-5" or "abc" gives the
// fallback.
int waitSetting(SettingKey key, int fallback)
{
    try {
        if (!Db::isOpen())
            return fallback;
        bool ok = false;
        const int n = Settings::value(key).trimmed().toInt(&ok);
        return ok && n >= 0 ? n : fallback;
    } catch (const DbError&) {
        return fallback;
    }
}

} // namespace

void setCommandRunner(CommandRunner runner) { runnerSlot() = std::move(runner); }

namespace {
// A cancelled exchange leaves no session to talk to.
int endSessionIfCancelled(CBaseData* command, int rc)
{
    // Only network commands carry CancelRequested; other commands pass through untouched. The
    // result code is always returned unchanged.
    auto* net = dynamic_cast<CNetworkData*>(command);
    if (net && net->CancelRequested.load() && DataModule1)
        DataModule1->SessionKey.clear();
    return rc;
}

class OverrideCursor {
public:
    // The cursor is changed only under a QApplication. A core-only application, such as one
    // without widgets, gets no cursor change.
    explicit OverrideCursor(bool on) : on_(on && qobject_cast<QApplication*>(QCoreApplication::instance()))
    {
        if (on_)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~OverrideCursor()
    {
        if (on_)
            QApplication::restoreOverrideCursor();
    }

private:
    bool on_;
};
} // namespace

int runNetCommand(CBaseData* command, QWidget* parent)
{
    return runNetCommandAfter(0, command, parent, false);
}

int runNetCommandAfter(int seconds, CBaseData* command, QWidget* parent, bool hourglass)
{
    // With an installed runner, the lead-in wait runs here in the event loop. Otherwise runCommand
    // gets the wait in milliseconds while the hourglass is held. A negative wait counts as zero.
    if (runnerSlot()) {
        waitProcessingEvents(seconds, hourglass);
        return endSessionIfCancelled(command, runnerSlot()(command, parent));
    }
    const OverrideCursor cursor(hourglass && seconds > 0);
    return endSessionIfCancelled(command, runCommand(command, parent, std::max(seconds, 0) * 1000));
}

bool deriveSessionKey(QByteArrayView signature, QByteArray* key, QByteArray* proof)
{
    // The key (96..111) and the proof source (112..127) both lie within the first 128 bytes.
    if (signature.size() < 128)
        return false;
    *key = signature.sliced(96, 16).toByteArray();
    *proof = aesEncrypt(*key, signature.sliced(112, 16));
    return true;
}

int NetworkAuthenticate(QWidget* parent, int leadInSeconds)
{
    TDataModule1* dm = DataModule1;
    if (!dm)
        return -1;
    try {
        Log::info(QStringLiteral("开始网络身份认证..."));
        // Cleared first, so a failure at any later step leaves no session from an earlier run
        // behind.
        dm->SessionKey.clear();
        dm->ServerSessionId.clear();
        if (dm->IdentityBlock.size() != kIdentitySize)
            dm->IdentityBlock = QByteArray(kIdentitySize, '\0');

        CTaxEquipmentInfoUpData factory;
        // The lead-in wait applies to this first command only.
        if (runNetCommandAfter(leadInSeconds, &factory, parent) != 0)
            return -1;
        CUserInfoUpData user;
        if (runNetCommand(&user, parent) != 0)
            return -1;
        dm->UserInfo = user.UserInfo.bytes();
        dm->IdentityBlock = identityBlock(factory.FactoryInfo.bytes(), dm->UserInfo);

        CAuthenticateData card;
        card.CardNo = cardNoOf(dm->IdentityBlock);
        if (runNetCommand(&card, parent) != 0) {
            Dialogs::error(parent, card.ErrorText);
            return -1;
        }
        dm->ServerSessionId = card.ServerSessionId;
        if (card.Challenge.size() < 128)
            return -1;

        CGenerateEsignData esign;
        esign.Challenge.assign(card.Challenge);
        esign.Length = 129;
        if (runNetCommand(&esign, parent) != 0)
            return -1;

        QByteArray key, proof;
        deriveSessionKey(esign.Signature.bytes(), &key, &proof);
        CAESToServerData aes;
        aes.ServerSessionId = dm->ServerSessionId;
        aes.SessionKey = key;
        aes.Key.assign(proof);
        if (runNetCommand(&aes, parent) != 0) {
            Dialogs::error(parent, aes.ErrorText);
            return -1;
        }
        // A completed transport is not enough: the server must also accept the key, otherwise its
        // reply text is shown.
        if (aes.Accepted != 1) {
            Dialogs::error(parent, aes.ReplyText);
            return -1;
        }
        // The key is stored only after the server accepts it, so a refused key is never stamped
        // into later commands.
        dm->SessionKey = key;
        if (dm->SessionKey.size() >= 16) {
            Log::info(QStringLiteral("网络身份认证成功!"));
            return 0;
        }
        Dialogs::info(parent, QStringLiteral("无法获取密钥!"));
        return -1;
    } catch (const std::exception& e) {
        Log::error(QStringLiteral("网络身份认证出现异常: ") + QString::fromUtf8(e.what()));
        dm->SessionKey.clear();
        Dialogs::error(parent, QStringLiteral("网络身份认证出现异常!"));
        return -1;
    }
}

bool authenticateOrWarn(QWidget* parent, int leadInSeconds)
{
    if (NetworkAuthenticate(parent, leadInSeconds) == 0)
        return true;
    Dialogs::error(parent, kAuthenticationFailedText);
    return false;
}

int CloseServerSession(QWidget* parent)
{
    if (!DataModule1)
        return -1;
    CDisconnectFromServerData close;
    stampSession(close);
    // With no key, because the user never authenticated or the key was dropped after a cancel,
    // nothing is sent and nothing is shown.
    if (close.SessionKey.size() < 16)
        return -1;
    if (runNetCommand(&close, parent) == 0)
        return 0;
    Dialogs::error(parent, close.ErrorText);
    return -1;
}

void waitProcessingEvents(int seconds, bool hourglass)
{
    if (seconds <= 0)
        return;
    if (hourglass && qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::setOverrideCursor(Qt::WaitCursor);
    QElapsedTimer clock;
    clock.start();
    const qint64 limit = static_cast<qint64>(seconds) * 1000;
    // Handles events for up to 50 ms, then sleeps 10 ms, so windows stay responsive without a busy
    // loop. The wait lasts at least the given number of seconds.
    while (clock.elapsed() < limit) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
    if (hourglass && qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::restoreOverrideCursor();
}

int longWaitSeconds() { return waitSetting(SettingKey::NetLongWait, 50); }

void setWaitSettings(int longSeconds, int shortSeconds)
{
    // Both values are written in one transaction, so either both are stored or neither is.
    Db::transaction([&] {
        Settings::write(SettingKey::NetLongWait, QString::number(longSeconds));
        Settings::write(SettingKey::NetShortWait, QString::number(shortSeconds));
    });
}
int shortWaitSeconds() { return waitSetting(SettingKey::NetShortWait, 30); }

} // namespace Net
