// The remote selection channel on the session bus: a signal "Notify" with one
// string argument on the object /com/zorvane/sarvo/mainte, interface
// com.zorvane.sarvo.mainte, sent by any program to everyone listening. The
// program listens for it and answers with the same signal carrying "echo".
#pragma once

#include <QDBusConnection>
#include <QObject>

#include "apps/maintenance/notification_handlers.h"
#include "apps/maintenance/remote_notifications.h"

namespace vemra::mainte::qt {

inline constexpr const char* kBusPath = "/com/zorvane/sarvo/mainte";
inline constexpr const char* kBusInterface = "com.zorvane.sarvo.mainte";
inline constexpr const char* kBusSignal = "Notify";

class DbusNotifications final : public QObject, public RemoteNotifications {
  Q_OBJECT

 public:
  // Without a session bus nothing is heard and posts go nowhere.
  explicit DbusNotifications(QDBusConnection connection = QDBusConnection::sessionBus());
  std::unique_ptr<Registration> observe(Handler handler) override;
  void post(const std::string& object) override;
  bool connected() const { return connected_; }

 private slots:
  void onNotify(const QString& object);

 private:
  QDBusConnection connection_;
  bool connected_ = false;
  NotificationHandlers handlers_;
};

}  // namespace vemra::mainte::qt
