// The widgets of an adjustment page set, built from its table: one page of
// the step stack per step, texts and controls on the left and pictures on the
// right, example panels as window-modal dialogs. Object names are the outlet
// names.
#pragma once

#include <QPointer>
#include <QWidget>

#include "apps/maintenance/adjust_pages.h"
#include "apps/wizard/qt/qt_controls.h"
#include "apps/wizard/qt/qt_wizard_window.h"

namespace vemra::mainte::qt {

// Builds the widgets of the page set's table, binds them as its outlets and
// its step view, and wires their actions; the view's root widget.
QWidget* buildAdjustView(AdjustPages& pages, wizard::qt::Outlets& outlets);

template <typename Pages>
class AdjustPagesView final : public Pages, public wizard::qt::QtPagesView {
 public:
  using Pages::Pages;
  ~AdjustPagesView() override { delete view_.data(); }
  QWidget* pagesWidget() override {
    this->loadViewIfNeeded();
    return view_;
  }

 protected:
  void loadView() override { view_ = buildAdjustView(*this, outlets_); }

 private:
  QPointer<QWidget> view_;
  wizard::qt::Outlets outlets_;
};

}  // namespace vemra::mainte::qt
