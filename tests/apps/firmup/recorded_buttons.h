// The firmware update program's button panel as the tests see it: every
// button mask the program applied, in order.
#pragma once

#include <vector>

#include "apps/firmup/app_delegate.h"

namespace vemra::firmup::testing {

class RecordedButtons : public wizard::ButtonPanel {
 public:
  void setButtonMask(int mask) override { shown.push_back(buttonStates(mask)); }
  std::vector<ButtonStates> shown;
};

}  // namespace vemra::firmup::testing
