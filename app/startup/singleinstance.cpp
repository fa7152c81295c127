/*
 * Keeps one running copy per data root. anotherRunning probes for a local server whose name joins
 * the searched title and a hash of the root. acquire takes a lock file in the root and then
 * listens under that name. The destructor closes the server and releases the lock.
 */
#include "app/startup/singleinstance.h"

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

SingleInstance::SingleInstance(const QString& dataRoot) : dataRoot_(dataRoot)
{
    // Local server names are global to the user: the data root keeps copies on
    // different roots apart.
    const QByteArray rootHash = QCryptographicHash::hash(dataRoot.toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
    markerName_ = kSearchedTitle + QLatin1Char('-') + QString::fromLatin1(rootHash);
}

SingleInstance::~SingleInstance()
{
    if (marker_)
        marker_->close();
    if (lock_)
        lock_->unlock();
}

bool SingleInstance::anotherRunning()
{
    QLocalSocket socket;
    socket.connectToServer(markerName_);
    if (!socket.waitForConnected(200))
        return false;
    socket.disconnectFromServer();
    return true;
}

bool SingleInstance::acquire()
{
    lock_ = std::make_unique<QLockFile>(dataRoot_ + QStringLiteral("/invdesk.lock"));
    lock_->setStaleLockTime(0);
    if (!lock_->tryLock(0))
        return false;
    marker_ = std::make_unique<QLocalServer>();
    // A name left behind by a copy that ended without closing its server would make listen fail,
    // so it is cleared first.
    QLocalServer::removeServer(markerName_);
    marker_->listen(markerName_);
    return true;
}
