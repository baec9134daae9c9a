// The window's notices through the freedesktop notification service.
#include "desktop_notice.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

namespace {
const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");
} // namespace

void ShowDesktopNotice(const QString &summary, const QString &body) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusConnectionInterface *names = bus.isConnected() ? bus.interface() : nullptr;
    if (!names || !names->isServiceRegistered(Service).value())
        return;
    QDBusMessage call =
        QDBusMessage::createMethodCall(Service, Path, Service, QStringLiteral("Notify"));
    // Application name, no notice to replace, icon, summary, body, no actions, no hints, and
    // the service's own expiry.
    call << QStringLiteral("Plivanto") << 0u << QStringLiteral("plivanto") << summary << body
         << QStringList() << QVariantMap() << -1;
    bus.send(call);
}
