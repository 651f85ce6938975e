// The window of a wizard program: the host view that shows the current page
// set, and the Close, Back, Next and Finish buttons. The buttons take no
// keyboard focus, so that pressing one never ends the editing of a field (and
// fires its end-of-editing action) a second time.
#pragma once

#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <array>
#include <functional>

#include "apps/wizard/wizard_sheet.h"

namespace vemra::wizard::qt {

// A page set whose view is a widget.
class QtPagesView {
 public:
  virtual ~QtPagesView() = default;
  virtual QWidget* pagesWidget() = 0;
};

class WizardWindow : public QWidget, public WizardHost, public ButtonPanel {
 public:
  explicit WizardWindow(QWidget* parent = nullptr);

  void addPages(NSWizardPages& pages) override;
  void removePages(NSWizardPages& pages) override;

  // Enables each button by its bit (Close 1, Back 2, Next 4, Finish 8); all
  // four stay visible.
  void setButtonMask(int mask) override;
  // Calls action with the button's bit when it is pressed.
  void onButton(std::function<void(int)> action) { action_ = std::move(action); }
  QPushButton* button(int bit) const;
  QWidget* hostView() const { return host_; }

 private:
  QWidget* host_;
  std::array<QPushButton*, 4> buttons_{};
  std::function<void(int)> action_;
};

}  // namespace vemra::wizard::qt
