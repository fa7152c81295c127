/*
 * Carries records that the device library pushes through a callback to Qt receiver objects.
 * installDeviceNotifier hooks notify into the library, and DeviceMessageReceiver instances join a
 * process-wide registry on construction, leave it on destruction, and ask the library for messages
 * with registerFor. ScopedStreamLayout sets, for the current thread and until it goes out of
 * scope, how notify cuts raw bytes into a record. notify then checks the handle against the
 * registry and either delivers on the receiver's own thread or queues the call and blocks until it
 * has been handled or dropped.
 */
#include "device/devicenotifier.h"

#include "core/logging.h"
#include "device/norfell/norfell.h"

#include <QSemaphore>
#include <QThread>

#include <memory>
#include <mutex>
#include <unordered_set>

namespace {

// Live receivers: a handle that is not one of them (destroyed, or never a receiver) gets no call.
std::mutex g_registryMutex;
std::unordered_set<const void*>& registry()
{
    static std::unordered_set<const void*> set;
    return set;
}

// Thread-local, so notify only sees a layout set on the thread that runs the callback; on any
// other thread it reads None and drops the record.
thread_local StreamLayout t_layout = StreamLayout::None;
thread_local int t_recordSize = 0;

// Longest length-prefixed record accepted.
constexpr quint32 kMaxRecord = 1u << 20;

// Releases the waiting library thread when the queued call is done or dropped.
class Release {
public:
    explicit Release(std::shared_ptr<QSemaphore> done) : done_(std::move(done)) {}
    ~Release() { done_->release(); }
    Release(const Release&) = delete;
    Release& operator=(const Release&) = delete;

private:
    std::shared_ptr<QSemaphore> done_;
};

void notify(void*, void* handle, unsigned int msg, uintptr_t wparam, const void* lparam)
{
    if (!handle || !lparam)
        return;
    QByteArray record;
    const auto* p = static_cast<const unsigned char*>(lparam);
    switch (t_layout) {
    case StreamLayout::Fixed:
        record = QByteArray(reinterpret_cast<const char*>(p), t_recordSize);
        break;
    case StreamLayout::LengthPrefixed: {
        const quint32 n = quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
        // Caps a length read from device memory at 1 MiB before copying; a larger count is logged
        // and the record dropped.
        if (n > kMaxRecord) {
            Log::error(QStringLiteral("设备记录长度异常: %1").arg(n));
            return;
        }
        record = QByteArray(reinterpret_cast<const char*>(p + 4), static_cast<qsizetype>(n));
        break;
    }
    case StreamLayout::None:
        Log::error(QStringLiteral("设备记录无法识别(消息 %1)，已忽略").arg(msg));
        return;
    }

    std::unique_lock<std::mutex> lock(g_registryMutex);
    if (!registry().count(handle)) {
        lock.unlock();
        Log::error(QStringLiteral("设备记录的接收对象不存在(消息 %1)，已忽略").arg(msg));
        return;
    }
    auto* receiver = static_cast<DeviceMessageReceiver*>(handle);
    if (receiver->thread() == QThread::currentThread()) {
        lock.unlock();
        receiver->deviceMessage(msg, wparam, record);
        return;
    }
    // Posted while the registry is locked, so the receiver cannot be destroyed before the post;
    // once posted, destroying it drops the call and releases the wait.
    auto done = std::make_shared<QSemaphore>();
    auto release = std::make_shared<Release>(done);
    QMetaObject::invokeMethod(
        receiver,
        [receiver, msg, wparam, record, release] { receiver->deviceMessage(msg, wparam, record); },
        Qt::QueuedConnection);
    // Drops notify's own reference so the queued lambda holds the only one; destroying the lambda,
    // whether after it runs or unrun when the receiver dies, destroys Release and releases the
    // semaphore.
    release.reset();
    lock.unlock();
    // Waits only after unlocking, because a receiver destructor blocked on the mutex could
    // otherwise never drop the queued call.
    done->acquire();
}

} // namespace

DeviceMessageReceiver::DeviceMessageReceiver(QObject* parent) : QObject(parent)
{
    std::lock_guard<std::mutex> lock(g_registryMutex);
    registry().insert(static_cast<const void*>(this));
}

DeviceMessageReceiver::~DeviceMessageReceiver()
{
    std::lock_guard<std::mutex> lock(g_registryMutex);
    registry().erase(static_cast<const void*>(this));
}

void DeviceMessageReceiver::registerFor(unsigned int msg)
{
    RegisterMessageNotifyHandle(static_cast<void*>(this), msg);
}

void DeviceMessageReceiver::unregisterAll() { RegisterMessageNotifyHandle(nullptr, 0); }

void DeviceMessageReceiver::deviceMessage(unsigned int msg, quintptr wparam, const QByteArray& record)
{
    emit recordReceived(msg, wparam, record);
}

void installDeviceNotifier() { NorfellSetNotifier(&notify, nullptr); }

ScopedStreamLayout::ScopedStreamLayout(StreamLayout layout, int recordSize)
    : previousLayout_(t_layout), previousSize_(t_recordSize)
{
    t_layout = layout;
    t_recordSize = recordSize;
}

ScopedStreamLayout::~ScopedStreamLayout()
{
    t_layout = previousLayout_;
    t_recordSize = previousSize_;
}
