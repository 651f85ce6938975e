// The remote selection channel over QtDBus.
#include "apps/maintenance/qt/dbus_notifications.h"

#include <QDBusMessage>

namespace vemra::mainte::qt {

// Joins the remote selection channel to the session bus: the constructor subscribes, arriving
// signals are handed to the registered handlers, and posts leave as the same signal.
DbusNotifications::DbusNotifications(QDBusConnection connection) : connection_(std::move(connection)) {
  if (connection_.isConnected()) {
    // SLOT is matched as text at run time, so a changed name or argument of onNotify compiles but
    // fails to connect.
    connected_ = connection_.connect(QString(), kBusPath, kBusInterface, kBusSignal, this, SLOT(onNotify(QString)));
  }
  if (!connected_) qWarning("VemraMainte: no session bus; remote selection is off");
}

std::unique_ptr<RemoteNotifications::Registration> DbusNotifications::observe(Handler handler) {
  return handlers_.add(std::move(handler));
}

void DbusNotifications::post(const std::string& object) {
  // Without a subscription a post is dropped silently.
  if (!connected_) return;
  QDBusMessage signal = QDBusMessage::createSignal(kBusPath, kBusInterface, kBusSignal);
  signal << QString::fromStdString(object);
  connection_.send(signal);
}

void DbusNotifications::onNotify(const QString& object) { handlers_.deliver(object.toStdString()); }

}  // namespace vemra::mainte::qt
