#pragma once
// Delivery of device stream records to windows. The program calls installDeviceNotifier() once
// at start. A window owns a DeviceMessageReceiver (or derives from it), registers it for a
// message number with registerFor(), and gets every record of the following stream commands
// on the receiver's thread before the library call returns.
#include "device/commandtable.h"

#include <QByteArray>
#include <QObject>

class DeviceMessageReceiver : public QObject {
    Q_OBJECT
public:
    explicit DeviceMessageReceiver(QObject* parent = nullptr);
    ~DeviceMessageReceiver() override;

    // Makes this object the library's notify handle for message `msg`
    // (RegisterMessageNotifyHandle); it stays so until another registration.
    void registerFor(unsigned int msg);
    // Clears the library's notify handle: no records are reported.
    static void unregisterAll();

    // Called for each record, on this object's thread: msg as registered, wparam the sequence
    // number, record the record's bytes (for length-prefixed streams the bytes after the
    // count). The default emits recordReceived.
    virtual void deviceMessage(unsigned int msg, quintptr wparam, const QByteArray& record);

signals:
    void recordReceived(unsigned int msg, quintptr wparam, const QByteArray& record);
};

// Installs the library's notifier (idempotent).
void installDeviceNotifier();

// Layout of the records that stream calls made on this thread report while the guard lives.
// The worker sets it from the command table; other direct callers of stream functions set it
// themselves. Without one, records are dropped and logged.
class ScopedStreamLayout {
public:
    ScopedStreamLayout(StreamLayout layout, int recordSize);
    ~ScopedStreamLayout();
    ScopedStreamLayout(const ScopedStreamLayout&) = delete;
    ScopedStreamLayout& operator=(const ScopedStreamLayout&) = delete;

private:
    StreamLayout previousLayout_;
    int previousSize_;
};
