// The adjustment page sets over fake controls and a strict mock of their
// printer operations: every operation must be expected, in order, with its
// arguments; each answers the code it was given. The string table answers
// every key with the key's own name, so tests see which key a control got.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "apps/maintenance/adjust_pages.h"
#include "wizard_fakes.h"

namespace vemra::testing {

class FakeImage : public wizard::ImageControl, public FakeControlBase {
 public:
  void setImageFile(const std::string& path) override { file = path; }
  std::string file;
};

class FakePanel : public wizard::PanelControl, public FakeControlBase {
 public:
  void showAsSheet() override { shown = true; }
  void endSheet() override { shown = false; }
  bool shown = false;
};

class StrictAdjustOperations : public mainte::AdjustOperations {
 public:
  ~StrictAdjustOperations() override {
    for (const auto& e : expected_) ADD_FAILURE() << "expected but never called: " << e.what;
  }
  // The next call must be `what`; it answers `result` (and x for getPositionX).
  void expect(std::string what, int result = 0, std::int8_t x = 0) {
    expected_.push_back({std::move(what), result, x});
  }
  bool allCalled() const { return expected_.empty(); }

  int resetColorAndSendCheckColor(bool reset) override { return call("resetColorAndSendCheckColor(" + b(reset) + ")"); }
  int adjustColor(int v) override { return call("adjustColor(" + n(v) + ")"); }
  int resetFireAndSendCheckFire(int head) override { return call("resetFireAndSendCheckFire(" + n(head) + ")"); }
  int adjustFire(int head, int v) override { return call("adjustFire(" + n(head) + "," + n(v) + ")"); }
  int getFireDone() const override { return fireDone; }
  void setFireDone(int done) override { fireDone = done; }
  int sendCheckSameHead(int group, bool reset) override {
    return call("sendCheckSameHead(" + n(group) + "," + b(reset) + ")");
  }
  int adjustSameHead(int group, int v) override { return call("adjustSameHead(" + n(group) + "," + n(v) + ")"); }
  int getSameDone() const override { return sameDone; }
  void setSameDone(int done) override { sameDone = done; }
  int resetFeedAndSendCheckFeed1() override { return call("resetFeedAndSendCheckFeed1()"); }
  int adjustFeed(int f, int r) override { return call("adjustFeed(" + n(f) + "," + n(r) + ")"); }
  int sendCheckFeed2() override { return call("sendCheckFeed2()"); }
  int setBeltAndHead2(int a, int bb, int c, int d) override {
    return call("setBeltAndHead2(" + n(a) + "," + n(bb) + "," + n(c) + "," + n(d) + ")");
  }
  void setPosBack(int medium) override { posBack = medium; }
  int sendCheckPos(bool reset) override { return call("sendCheckPos(" + b(reset) + ")"); }
  int getPositionX(std::int8_t& x) override { return call("getPositionX()", &x); }
  int adjustPos(int x, int y) override { return call("adjustPos(" + n(x) + "," + n(y) + ")"); }
  void showAlert(int code) override { alerts.push_back(code); }
  void showAlertIf(int code) override {
    if (code != 0) alerts.push_back(code);
  }

  int fireDone = 0;
  int sameDone = 0;
  int posBack = -1;
  std::vector<int> alerts;

 private:
  struct Expected {
    std::string what;
    int result;
    std::int8_t x;
  };
  static std::string n(int v) { return std::to_string(v); }
  static std::string b(bool v) { return v ? "YES" : "NO"; }
  int call(const std::string& what, std::int8_t* x = nullptr) {
    if (expected_.empty()) {
      ADD_FAILURE() << "unexpected call " << what;
      return 0;
    }
    const Expected e = expected_.front();
    expected_.pop_front();
    EXPECT_EQ(what, e.what) << "calls out of order";
    if (x) *x = e.x;
    return e.result;
  }
  std::deque<Expected> expected_;
};

// A page set whose view binds a fake for every control of its table.
template <typename Pages>
class FakeAdjustView : public Pages {
 public:
  using Pages::Pages;
  FakeSteps steps{static_cast<int>(this->mainte::AdjustPages::table().steps.size())};

  template <typename T>
  T& fake(std::string_view name) {
    T* control = this->template outlet<T>(name);
    if (!control) ADD_FAILURE() << "no control " << name;
    return *control;
  }

 protected:
  void loadView() override {
    for (const auto& step : this->mainte::AdjustPages::table().steps) {
      for (const mainte::ControlSpec& c : step) this->bindOutlet(c.outlet, make(c.kind));
    }
    this->_tab = &steps;
  }

 private:
  wizard::Control* make(mainte::ControlKind kind) {
    using K = mainte::ControlKind;
    switch (kind) {
      case K::Check:
      case K::Cell:
        return keep<FakeCheck>();
      case K::Popup:
        return keep<FakePopup>();
      case K::Image:
        return keep<FakeImage>();
      case K::Matrix:
        return keep<FakeMatrix>();
      case K::Panel:
        return keep<FakePanel>();
      default:
        return keep<FakeText>();
    }
  }
  template <typename T>
  T* keep() {
    auto control = std::make_shared<T>();
    controls_.push_back(control);
    return control.get();
  }
  std::vector<std::shared_ptr<wizard::Control>> controls_;
};

// The titles of a signed value pop-up from +top down to -top ("+2", "+1",
// "0", "-1", "-2"), or from -top up to +top, and their values.
inline std::vector<std::string> signedTitles(int top, bool descending) {
  std::vector<std::string> out;
  for (int i = 0; i <= 2 * top; ++i) {
    const int v = descending ? top - i : i - top;
    out.push_back(v > 0 ? "+" + std::to_string(v) : std::to_string(v));
  }
  return out;
}
inline std::vector<std::int64_t> signedValues(int top, bool descending) {
  std::vector<std::int64_t> out;
  for (int i = 0; i <= 2 * top; ++i) out.push_back(descending ? top - i : i - top);
  return out;
}

// A page set shown by a sheet of its own: the sheet's callback values
// (button masks, page codes) are recorded.
template <typename Pages>
struct AdjustFixture {
  AdjustFixture() {
    for (const auto key : mainte::kAllIdsKeys) desktop.strings.texts[std::string(key)] = std::string(key);
  }
  void show() { sheet.setPages(pages); }
  void next() { sheet.actionNextButton(); }
  void back() { sheet.actionBackButton(); }
  int step() const { return pages->page(); }
  int mask() const {
    for (auto it = callbacks.rbegin(); it != callbacks.rend(); ++it)
      if (*it >= 0) return *it;
    return -100;
  }
  // Walks forward with Next until the step is current (each Next must move on).
  void nextTo(int target) {
    while (step() < target) {
      const int before = step();
      next();
      if (step() == before) {
        ADD_FAILURE() << "Next stayed on step " << before;
        return;
      }
    }
  }
  template <typename T>
  T& fake(std::string_view name) {
    return pages->template fake<T>(name);
  }
  // Answers the result question: column 0 Yes, 1 No.
  void answer(const char* matrix, int column) {
    fake<FakeMatrix>(matrix).selectCell(0, column);
    pages->selectResult();
  }

  FakeHost host;
  FakeServices desktop;
  StrictAdjustOperations ops;
  std::vector<int> callbacks;
  int terminated = 0;
  wizard::NSWizardSheet sheet{host, desktop.services, [this](int v) { callbacks.push_back(v); },
                              [this] { ++terminated; }};
  std::shared_ptr<FakeAdjustView<Pages>> pages = std::make_shared<FakeAdjustView<Pages>>(ops);
};

}  // namespace vemra::testing
