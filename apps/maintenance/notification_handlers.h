// The handlers that hear the remote selection channel. A registration ends
// when it is destroyed, also while a notification is being handed round: a
// handler may end its own registration or another's, and a handler whose
// registration has ended is not called again.
#pragma once

#include <list>
#include <memory>
#include <string>

#include "apps/maintenance/remote_notifications.h"

namespace vemra::mainte {

class NotificationHandlers {
 public:
  using Handler = RemoteNotifications::Handler;

  std::unique_ptr<RemoteNotifications::Registration> add(Handler handler);
  // Calls every handler registered now whose registration has not ended by
  // its turn; handlers added meanwhile hear the next notification.
  void deliver(const std::string& object) const;
  std::size_t size() const { return handlers_->size(); }

 private:
  using List = std::list<std::shared_ptr<Handler>>;
  std::shared_ptr<List> handlers_ = std::make_shared<List>();
};

}  // namespace vemra::mainte
