// The remote selection channel's handlers: registrations that end while a
// notification is handed round, by the handler that runs or by another.
#include "apps/maintenance/notification_handlers.h"

#include <gtest/gtest.h>

#include <vector>

namespace vemra::mainte {
namespace {

using Registration = std::unique_ptr<RemoteNotifications::Registration>;

TEST(NotificationHandlers, ARegistrationEndedDuringARoundIsNotCalled) {
  NotificationHandlers handlers;
  std::vector<std::string> heard;
  Registration second;
  Registration first = handlers.add([&](const std::string& object) {
    heard.push_back("first " + object);
    second.reset();  // ends the next handler's registration
  });
  second = handlers.add([&](const std::string& object) { heard.push_back("second " + object); });
  Registration third = handlers.add([&](const std::string& object) { heard.push_back("third " + object); });
  handlers.deliver("echo");
  EXPECT_EQ(heard, (std::vector<std::string>{"first echo", "third echo"}));
  EXPECT_EQ(handlers.size(), 2u);
}

TEST(NotificationHandlers, AHandlerMayEndItsOwnRegistrationAndAddAnother) {
  NotificationHandlers handlers;
  std::vector<std::string> heard;
  Registration later;
  Registration once;
  once = handlers.add([&](const std::string& object) {
    const std::string kept = object;  // the argument outlives the registration
    once.reset();
    heard.push_back("once " + kept);
    later = handlers.add([&](const std::string& o) { heard.push_back("later " + o); });
  });
  handlers.deliver("a");
  handlers.deliver("b");
  EXPECT_EQ(heard, (std::vector<std::string>{"once a", "later b"})) << "an added handler hears the next round";
}

TEST(NotificationHandlers, RegistrationsMayOutliveTheHandlers) {
  Registration left;
  {
    NotificationHandlers handlers;
    left = handlers.add([](const std::string&) {});
  }
  left.reset();  // ends nothing, and touches nothing gone
}

}  // namespace
}  // namespace vemra::mainte
