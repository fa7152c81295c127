#pragma once
// One running copy per data root: a lock file plus a local server whose name
// carries the searched title "invdesk is run already!" (the marker).
#include <QString>
#include <memory>

class QLocalServer;
class QLockFile;

class SingleInstance {
public:
    static inline const QString kSearchedTitle = QStringLiteral("invdesk is run already!");
    static inline const QString kMarkerCaption = QStringLiteral("invdeskyj is run already!");

    explicit SingleInstance(const QString& dataRoot);
    ~SingleInstance();
    // True when another copy's marker answers on this data root.
    bool anotherRunning();
    // Takes the lock (the guard against two copies starting at once) and
    // raises the marker; false when another copy holds the lock.
    bool acquire();
    QString markerName() const { return markerName_; }

private:
    QString dataRoot_;
    QString markerName_;
    std::unique_ptr<QLockFile> lock_;
    std::unique_ptr<QLocalServer> marker_;
};
