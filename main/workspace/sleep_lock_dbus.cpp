// Linux: an inhibitor lock of the login manager (its Inhibit call over
// D-Bus). The lock is a file descriptor; closing it gives the lock back.
#include "workspace/sleep_inhibitor.h"

#include <config.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcSleep, "orvane.sleep")

// The reply comes on the event loop: the interface thread never waits for it.
constexpr int CALL_TIMEOUT_MS = 5000;

QDBusConnection bus_for(const QString& address)
{
    if (address.isEmpty())
        return QDBusConnection::systemBus();
    return QDBusConnection::connectToBus(address, QStringLiteral("orvane-sleep-") + address);
}

class LoginManagerLock final : public SleepInhibitor::Lock {
public:
    LoginManagerLock(QObject* owner, const QString& address, std::function<void()> granted)
    {
        QDBusConnection bus = bus_for(address);
        if (!bus.isConnected()) {
            qCDebug(lcSleep) << "no bus to ask for an inhibitor lock";
            return;
        }
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
        call << QStringLiteral("sleep:idle") << config::APP_NAME << QStringLiteral("正在处理视频")
             << QStringLiteral("block");
        // Parented to the owner and deleted with this lock: a late reply after
        // a release is dropped, and with it the descriptor it carries.
        watcher_ = new QDBusPendingCallWatcher(bus.asyncCall(call, CALL_TIMEOUT_MS), owner);
        QObject::connect(watcher_, &QDBusPendingCallWatcher::finished, watcher_,
                         [this, granted = std::move(granted)](QDBusPendingCallWatcher* done) {
                             const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *done;
                             if (reply.isError() || !reply.value().isValid()) {
                                 qCDebug(lcSleep) << "no inhibitor lock:" << reply.error().message();
                                 return;
                             }
                             fd_ = reply.value();
                             if (granted)
                                 granted();
                         });
    }

    ~LoginManagerLock() override { delete watcher_; }

    bool granted() const override { return fd_.isValid(); }

private:
    QDBusPendingCallWatcher* watcher_ = nullptr;
    QDBusUnixFileDescriptor fd_;  // closed with the last copy: the lock goes back
};

}  // namespace

std::unique_ptr<SleepInhibitor::Lock> make_sleep_lock(QObject* owner, const QString& bus_address,
                                                      std::function<void()> granted)
{
    return std::make_unique<LoginManagerLock>(owner, bus_address, std::move(granted));
}
