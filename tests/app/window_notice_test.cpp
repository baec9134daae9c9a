// The window's notice reaches the desktop's notification service: a stand-in service on a
// private session bus (the test runs under dbus-run-session) records what it was sent.
#include "window_fixture.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QObject>
#include <QVariantMap>

namespace {
// Plays the desktop's notification service. The class info gives the exported slots the interface
// name under which the window's call arrives, and each call is kept as one line of text in Got,
// which the test compares.
class TNoticeService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

  public:
    QStringList Got;

  public slots:
    // The parameter types make up the D-Bus signature, here susssasa{sv}i, so changing one of them
    // would keep the call from matching this slot.
    uint Notify(const QString &app, uint replaces, const QString &icon, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints,
                int timeout) {
        // The sizes of actions and hints are added, so a single 0 in the line shows that both were
        // empty.
        Got << QStringList{app,
                           QString::number(replaces),
                           icon,
                           summary,
                           body,
                           QString::number(actions.size() + hints.size()),
                           QString::number(timeout)}
                   .join('|');
        // The id returned is the number of calls so far: 1 for the first, and never 0.
        return uint(Got.size());
    }
};

const QString Service = QStringLiteral("org.freedesktop.Notifications");

TEST_F(WindowTest, ANoticeReachesTheDesktopsNotificationService) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        GTEST_SKIP() << "no session bus (ctest runs this under dbus-run-session)";
    Attach("dvd+rw");
    Open();
    // No service yet: the notice goes nowhere, and the window goes on.
    ASSERT_FALSE(bus.interface()->isServiceRegistered(Service).value());
    Window->Notify("Plivanto", "Erase done.");

    TNoticeService service;
    ASSERT_TRUE(bus.registerService(Service));
    ASSERT_TRUE(bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &service,
                                   QDBusConnection::ExportAllSlots));
    Window->Notify("Plivanto", "Write done with error (Aborted by user).");
    // The wait keeps the event loop running so that the call can be delivered, for ten seconds at
    // most.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service.Got.isEmpty(); }, 10000));
    // The whole list is compared, so the notice sent before the service existed must not turn up
    // late.
    EXPECT_EQ(service.Got,
              QStringList{"Plivanto|0|plivanto|Plivanto|Write done with error (Aborted by "
                          "user).|0|-1"});
    // The session bus connection outlives this test. A name left registered would break the check
    // above that no service exists if the test ran again in the same process.
    bus.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    bus.unregisterService(Service);
}
} // namespace

#include "window_notice_test.moc"
