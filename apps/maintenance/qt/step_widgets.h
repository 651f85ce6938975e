// Building blocks of the page sets' views: a step stack whose steps are laid
// out top to bottom, with the labels, fields, check boxes and radio matrices
// bound as outlets of the page's logic. Object names are the outlet names.
#pragma once

#include <QButtonGroup>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>
#include <initializer_list>

#include "apps/wizard/qt/qt_controls.h"
#include "apps/wizard/qt/qt_wizard_window.h"

namespace vemra::mainte::qt {

class StepWidgets {
 public:
  // The page set's view named name, with its step stack bound as steps.
  StepWidgets(const char* name, wizard::qt::Outlets& outlets, wizard::WizardSteps*& steps);

  QWidget* view() const { return view_; }
  // Starts a new step; what follows is added to it.
  QVBoxLayout* addStep();
  QVBoxLayout* step() const { return layout_; }

  // A step label, a bold title, a wrapped message.
  wizard::TextControl* stepLabel(const char* name);
  wizard::TextControl* title(const char* name);
  wizard::TextControl* message(const char* name, QLayout* into = nullptr);
  // A line of text with a QLabel in the given layout (or the step).
  QLabel* rawLabel(const char* name, QLayout* into = nullptr);
  wizard::FieldControl* field(const char* name, QLineEdit** widget = nullptr, QLayout* into = nullptr);
  // A field that the caller places itself.
  wizard::FieldControl* loneField(const char* name, QLineEdit*& widget);
  wizard::CheckControl* checkBox(const char* name, QLayout* into = nullptr);
  // The same placed in a cell of a grid.
  wizard::TextControl* message(const char* name, QGridLayout* grid, int row, int column);
  wizard::CheckControl* checkBox(const char* name, QGridLayout* grid, int row, int column);
  // A one-column matrix of radio buttons; each row's button is bound to its
  // text outlet in rows (may be null entries).
  wizard::MatrixControl* radioColumn(const char* name, std::initializer_list<const char*> rowNames,
                                     std::initializer_list<wizard::TextControl**> rowOutlets,
                                     QLayout* into = nullptr);
  // Calls chosen when the operator clicks a cell of the matrix of that name.
  void onChoice(const char* matrixName, std::function<void()> chosen);
  // A label and the computer's clock beside it, on a line of their own;
  // answers the clock's label widget.
  QLabel* clockRow(const char* labelName, wizard::TextControl*& label, const char* clockName,
                   wizard::TextControl*& clock);
  // Space that takes what is left of the step.
  void stretch() { layout_->addStretch(1); }
  wizard::qt::Outlets& outlets() { return outlets_; }

 private:
  QPointer<QWidget> view_;
  QStackedWidget* stack_;
  QVBoxLayout* layout_ = nullptr;
  wizard::qt::Outlets& outlets_;
};

// A page set's logic with its widgets: the view is loaded on first use and
// goes with the page set; loadView builds it with a StepWidgets.
template <typename Pages>
class StepPagesView : public Pages, public wizard::qt::QtPagesView {
 public:
  using Pages::Pages;
  ~StepPagesView() override { delete view_.data(); }
  QWidget* pagesWidget() override {
    this->loadViewIfNeeded();
    return view_;
  }

 protected:
  QPointer<QWidget> view_;
  wizard::qt::Outlets outlets_;
};

}  // namespace vemra::mainte::qt
