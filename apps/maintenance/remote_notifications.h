// The remote selection channel: another program posts a request text
// ("printer=NAME&menu=N") and the program answers with "echo", both under one
// notification name. Carried on the session bus by the widget layer.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace vemra::mainte {

// The notification's name on the bus.
inline constexpr const char* kNotificationName = "com.zorvane.sarvo.mainte";
// The object text of an answer.
inline constexpr const char* kEchoObject = "echo";

class RemoteNotifications {
 public:
  using Handler = std::function<void(const std::string& object)>;
  // Ends its registration when destroyed.
  class Registration {
   public:
    virtual ~Registration() = default;
  };

  virtual ~RemoteNotifications() = default;
  // Every notification (the program's own answers included) reaches handler
  // on the main thread while the registration lives.
  virtual std::unique_ptr<Registration> observe(Handler handler) = 0;
  virtual void post(const std::string& object) = 0;
};

}  // namespace vemra::mainte
