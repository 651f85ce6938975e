// Registrations that may end while a notification is handed round.
#include "apps/maintenance/notification_handlers.h"

#include <vector>

namespace vemra::mainte {

std::unique_ptr<RemoteNotifications::Registration> NotificationHandlers::add(Handler handler) {
  // The list alone owns the handlers; a registration knows its handler and
  // the list without keeping either alive.
  struct Token final : RemoteNotifications::Registration {
    Token(std::weak_ptr<List> list, std::weak_ptr<Handler> handler) : list_(std::move(list)), handler_(handler) {}
    ~Token() override {
      const auto list = list_.lock();
      const auto handler = handler_.lock();
      if (list && handler) list->remove(handler);
    }
    std::weak_ptr<List> list_;
    std::weak_ptr<Handler> handler_;
  };
  handlers_->push_back(std::make_shared<Handler>(std::move(handler)));
  return std::make_unique<Token>(handlers_, handlers_->back());
}

void NotificationHandlers::deliver(const std::string& object) const {
  const std::vector<std::weak_ptr<Handler>> round(handlers_->begin(), handlers_->end());
  for (const auto& entry : round) {
    // Held while it runs, so that a handler that ends its own registration
    // finishes its call.
    if (const auto handler = entry.lock()) (*handler)(object);
  }
}

}  // namespace vemra::mainte
