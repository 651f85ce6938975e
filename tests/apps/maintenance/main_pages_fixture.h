// The main page and the application logic over fake controls: a main page
// whose view binds fake outlets, a remote channel that records answers and
// hands its own posts back (as the session bus does), and a button panel.
#pragma once

#include <memory>
#include <vector>

#include "apps/maintenance/app_delegate.h"
#include "apps/maintenance/main_pages.h"
#include "maintenance_fixture.h"

namespace vemra::testing {

class FakeNotifications : public mainte::RemoteNotifications {
 public:
  std::unique_ptr<Registration> observe(Handler handler) override {
    handlers.push_back(std::make_shared<Handler>(std::move(handler)));
    struct Token : Registration {
      Token(std::vector<std::shared_ptr<Handler>>& all, std::shared_ptr<Handler> mine) : all_(all), mine_(mine) {}
      ~Token() override { std::erase(all_, mine_); }
      std::vector<std::shared_ptr<Handler>>& all_;
      std::shared_ptr<Handler> mine_;
    };
    return std::make_unique<Token>(handlers, handlers.back());
  }
  // Posts are delivered back to every observer, like a bus signal, but only
  // up to a depth, so that a loop of answers shows as many posts.
  void post(const std::string& object) override {
    posted.push_back(object);
    if (depth_ >= 4) return;
    ++depth_;
    deliver(object);
    --depth_;
  }
  void deliver(const std::string& object) {
    auto current = handlers;
    for (auto& h : current) (*h)(object);
  }
  std::vector<std::shared_ptr<Handler>> handlers;
  std::vector<std::string> posted;

 private:
  int depth_ = 0;
};

// The main page with its outlets bound to fake controls.
class FakeMainPages : public mainte::MainPages {
 public:
  using MainPages::MainPages;
  FakeText connect, select, search, menu;
  FakePopup popup;
  FakeScroll scroll;
  std::array<FakeCheck, mainte::kMenuCount> radioControls;
  std::array<FakeText, mainte::kMenuCount> labelControls;

 protected:
  void loadView() override {
    labelConnect = &connect;
    labelSelect = &select;
    buttonSearch = &search;
    labelMenu = &menu;
    popupPrinter = &popup;
    viewMenu = &scroll;
    for (std::size_t i = 0; i < mainte::kMenuCount; ++i) {
      radios[i] = &radioControls[i];
      labels[i] = &labelControls[i];
    }
  }
};

class FakeButtons : public wizard::ButtonPanel {
 public:
  void setButtonMask(int mask) override { masks.push_back(mask); }
  std::vector<int> masks;
};

}  // namespace vemra::testing
