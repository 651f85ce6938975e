// The network settings page set's widgets: the assignment choice, the
// address fields, the host name field, and the end.
#pragma once

#include <QPointer>
#include <QWidget>

#include "apps/maintenance/ip_pages.h"
#include "apps/wizard/qt/qt_controls.h"
#include "apps/wizard/qt/qt_wizard_window.h"

namespace vemra::mainte::qt {

class IpPagesView final : public IpPages, public wizard::qt::QtPagesView {
 public:
  using IpPages::IpPages;
  ~IpPagesView() override;
  QWidget* pagesWidget() override;

 protected:
  void loadView() override;

 private:
  QPointer<QWidget> view_;
  wizard::qt::Outlets outlets_;
};

}  // namespace vemra::mainte::qt
