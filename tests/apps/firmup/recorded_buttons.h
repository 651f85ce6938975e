// The firmware update program's button panel as the tests see it: every
// button mask the program applied, in order.
#pragma once

#include <vector>

#include "apps/firmup/app_delegate.h"

namespace vemra::firmup::testing {

class RecordedButtons : public ButtonPanel {
 public:
  void setButtons(const ButtonStates& states) override { shown.push_back(states); }
  std::vector<ButtonStates> shown;
};

}  // namespace vemra::firmup::testing
