// The remote selection channel over QtDBus.
#include "apps/maintenance/qt/dbus_notifications.h"

#include <QDBusMessage>
#include <QPointer>

namespace vemra::mainte::qt {

DbusNotifications::DbusNotifications(QDBusConnection connection) : connection_(std::move(connection)) {
  if (connection_.isConnected()) {
    connected_ = connection_.connect(QString(), kBusPath, kBusInterface, kBusSignal, this, SLOT(onNotify(QString)));
  }
  if (!connected_) qWarning("VemraMainte: no session bus; remote selection is off");
}

std::unique_ptr<RemoteNotifications::Registration> DbusNotifications::observe(Handler handler) {
  struct Token final : Registration {
    Token(DbusNotifications* owner, std::list<Handler>::iterator it) : owner_(owner), it_(it) {}
    ~Token() override {
      if (owner_) owner_->handlers_.erase(it_);
    }
    QPointer<DbusNotifications> owner_;
    std::list<Handler>::iterator it_;
  };
  handlers_.push_back(std::move(handler));
  return std::make_unique<Token>(this, std::prev(handlers_.end()));
}

void DbusNotifications::post(const std::string& object) {
  if (!connected_) return;
  QDBusMessage signal = QDBusMessage::createSignal(kBusPath, kBusInterface, kBusSignal);
  signal << QString::fromStdString(object);
  connection_.send(signal);
}

void DbusNotifications::onNotify(const QString& object) {
  const std::string text = object.toStdString();
  // A handler may end its own registration while it runs.
  for (auto it = handlers_.begin(); it != handlers_.end();) {
    auto current = it++;
    (*current)(text);
  }
}

}  // namespace vemra::mainte::qt
