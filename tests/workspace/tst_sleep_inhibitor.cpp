#include "workspace/sleep_inhibitor.h"

#include <config.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusUnixFileDescriptor>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <poll.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The login manager's part in an inhibitor lock: it hands out one end of a
// pipe and keeps the other; the lock is given back when every copy of the
// handed-out end is closed, which the kept end sees as the end of the pipe.
class LoginManagerStandIn : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    QStringList asked;  // what, who, why, mode of the last call
    int kept_end = -1;

    ~LoginManagerStandIn() override
    {
        if (kept_end >= 0)
            ::close(kept_end);
    }

    // Readable at once: the pipe ended, every lock given back.
    bool lock_given_back() const
    {
        pollfd p{kept_end, POLLIN, 0};
        char byte = 0;
        return ::poll(&p, 1, 0) == 1 && ::read(kept_end, &byte, 1) == 0;
    }

public slots:
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why, const QString& mode)
    {
        asked = {what, who, why, mode};
        int ends[2];
        if (::pipe(ends) != 0)
            return {};
        if (kept_end >= 0)
            ::close(kept_end);
        kept_end = ends[0];
        QDBusUnixFileDescriptor handed(ends[1]);  // a copy of its own
        ::close(ends[1]);
        return handed;
    }
};

}  // namespace

class SleepInhibitorTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void lock_held_until_released();
    void release_before_the_reply_keeps_nothing();
    void no_login_manager_holds_nothing();

private:
    QProcess bus_;
    QString address_;
    std::unique_ptr<LoginManagerStandIn> manager_;
    // A new stand-in on the bus; the address, or empty when it cannot serve.
    QString serve_manager();
    QDBusConnection server() const { return QDBusConnection::connectToBus(address_, u"manager"_s); }
};

void SleepInhibitorTest::initTestCase()
{
    const QString daemon = QStandardPaths::findExecutable(u"dbus-daemon"_s);
    if (daemon.isEmpty())
        QSKIP("dbus-daemon is not installed");
    bus_.start(daemon, {u"--session"_s, u"--nofork"_s, u"--print-address=1"_s});
    QVERIFY(bus_.waitForStarted());
    QTRY_VERIFY(bus_.canReadLine());
    address_ = QString::fromUtf8(bus_.readLine()).trimmed();
    QVERIFY(!address_.isEmpty());
    QVERIFY(server().isConnected());
    QVERIFY(server().registerService(u"org.freedesktop.login1"_s));
}

void SleepInhibitorTest::cleanupTestCase()
{
    if (bus_.state() != QProcess::NotRunning) {
        bus_.kill();
        bus_.waitForFinished();
    }
}

QString SleepInhibitorTest::serve_manager()
{
    server().unregisterObject(u"/org/freedesktop/login1"_s);
    manager_ = std::make_unique<LoginManagerStandIn>();
    if (!server().registerObject(u"/org/freedesktop/login1"_s, manager_.get(), QDBusConnection::ExportAllSlots))
        return {};
    return address_;
}

void SleepInhibitorTest::lock_held_until_released()
{
    const QString address = serve_manager();
    QVERIFY(!address.isEmpty());
    if (!(QDBusConnection::connectToBus(address, u"probe"_s).connectionCapabilities() &
          QDBusConnection::UnixFileDescriptorPassing))
        QSKIP("this bus cannot pass file descriptors");

    SleepInhibitor inhibitor(nullptr, address);
    QSignalSpy granted(&inhibitor, &SleepInhibitor::lock_granted);
    inhibitor.hold();
    QVERIFY(inhibitor.held());
    QTRY_COMPARE(granted.size(), 1);
    QVERIFY(inhibitor.granted());
    QCOMPARE(manager_->asked, (QStringList{u"sleep:idle"_s, config::APP_NAME, u"正在处理视频"_s, u"block"_s}));

    QVERIFY(!manager_->lock_given_back());

    inhibitor.release();
    QVERIFY(!inhibitor.held());
    QTRY_VERIFY(manager_->lock_given_back());
}

void SleepInhibitorTest::release_before_the_reply_keeps_nothing()
{
    const QString address = serve_manager();
    QVERIFY(!address.isEmpty());
    SleepInhibitor inhibitor(nullptr, address);
    QSignalSpy granted(&inhibitor, &SleepInhibitor::lock_granted);
    inhibitor.hold();
    inhibitor.release();
    // The manager answers after the release: its lock is dropped at once.
    QTRY_VERIFY(manager_->kept_end >= 0);
    QTRY_VERIFY(manager_->lock_given_back());
    QCOMPARE(granted.size(), 0);
}

void SleepInhibitorTest::no_login_manager_holds_nothing()
{
    server().unregisterObject(u"/org/freedesktop/login1"_s);
    QVERIFY(server().unregisterService(u"org.freedesktop.login1"_s));

    SleepInhibitor inhibitor(nullptr, address_);
    QSignalSpy granted(&inhibitor, &SleepInhibitor::lock_granted);
    inhibitor.hold();
    // A call sent after the request on the inhibitor's own connection (named
    // after the address): the bus answers in order, so once this answer is
    // in, the request's error has been handled and no grant came.
    const QDBusConnection same = QDBusConnection::connectToBus(address_, u"orvane-sleep-"_s + address_);
    QDBusPendingCallWatcher sentinel(same.asyncCall(QDBusMessage::createMethodCall(
        u"org.freedesktop.DBus"_s, u"/org/freedesktop/DBus"_s, u"org.freedesktop.DBus"_s, u"GetId"_s)));
    bool answered = false;
    connect(&sentinel, &QDBusPendingCallWatcher::finished, this, [&answered] { answered = true; });
    QTRY_VERIFY(answered);
    QVERIFY(inhibitor.held());
    QVERIFY(!inhibitor.granted());
    QCOMPARE(granted.size(), 0);
    inhibitor.release();

    // Nothing at the address at all: holding still returns, and holds nothing.
    SleepInhibitor nowhere(nullptr, u"unix:path=/nonexistent/bus"_s);
    nowhere.hold();
    QVERIFY(!nowhere.granted());
}

QTEST_GUILESS_MAIN(SleepInhibitorTest)
#include "tst_sleep_inhibitor.moc"
