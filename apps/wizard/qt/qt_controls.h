// The controls of the wizard logic over Qt widgets: labels, fields and buttons
// as text controls, check boxes and radio buttons, pop-ups, radio matrices,
// pictures, scrolled areas and the step stack. Each adapter watches its
// widget and does nothing once the widget is gone.
#pragma once

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <memory>
#include <vector>

#include "apps/wizard/controls.h"
#include "apps/wizard/wizard_sheet.h"

namespace vemra::wizard::qt {

class WidgetControl : public virtual Control {
 public:
  explicit WidgetControl(QWidget* widget) : widget_(widget) {}
  void setEnabled(bool enabled) override;
  // The widget's own state, whatever its parents'.
  bool isEnabled() const override;
  void setHidden(bool hidden) override;
  bool isHidden() const override;

 protected:
  QPointer<QWidget> widget_;
};

// QLabel, QLineEdit or any QAbstractButton.
class TextOutlet : public TextControl, public WidgetControl {
 public:
  explicit TextOutlet(QWidget* widget) : WidgetControl(widget) {}
  void setText(const std::string& text) override;
  std::string text() const override;
  void setDimmed(bool dimmed) override;
};

// A QLineEdit.
class FieldOutlet : public FieldControl, public WidgetControl {
 public:
  explicit FieldOutlet(QLineEdit* field);
  void setText(const std::string& text) override;
  std::string text() const override;
  void setDimmed(bool dimmed) override;
  void onTextChanged(std::function<void()> handler) override { changed_ = std::move(handler); }
  void onEditingEnded(std::function<void()> handler) override { ended_ = std::move(handler); }
  void selectAllText() override;

 private:
  QPointer<QLineEdit> field_;
  std::function<void()> changed_;
  std::function<void()> ended_;
};

// A checkable QAbstractButton; unchecking the checked radio of an exclusive
// group switches the whole group off.
class CheckOutlet : public CheckControl, public WidgetControl {
 public:
  explicit CheckOutlet(QAbstractButton* button) : WidgetControl(button), button_(button) {}
  void setText(const std::string& text) override;
  std::string text() const override;
  void setDimmed(bool dimmed) override;
  void setOn(bool on) override;
  bool isOn() const override;

 private:
  QPointer<QAbstractButton> button_;
};

// Items carry their number as item data.
class PopupOutlet : public PopupControl, public WidgetControl {
 public:
  explicit PopupOutlet(QComboBox* box) : WidgetControl(box), box_(box) {}
  void removeAllItems() override;
  void addItem(const std::string& title, std::int64_t value) override;
  int itemCount() const override;
  std::string itemTitle(int index) const override;
  std::int64_t itemValue(int index) const override;
  int selectedIndex() const override;
  void selectItem(int index) override;

 private:
  QPointer<QComboBox> box_;
};

// Radio cells in a button group whose ids are row * columns + column.
class MatrixOutlet : public MatrixControl, public WidgetControl {
 public:
  MatrixOutlet(QWidget* matrix, QButtonGroup* group, int columns)
      : WidgetControl(matrix), group_(group), columns_(columns) {}
  int selectedRow() const override;
  int selectedColumn() const override;
  void selectCell(int row, int column) override;

 private:
  QPointer<QButtonGroup> group_;
  int columns_;
};

class ImageOutlet : public ImageControl, public WidgetControl {
 public:
  explicit ImageOutlet(QLabel* label) : WidgetControl(label), label_(label) {}
  void setImageFile(const std::string& path) override;

 private:
  QPointer<QLabel> label_;
};

class ProgressOutlet : public ProgressControl, public WidgetControl {
 public:
  explicit ProgressOutlet(QProgressBar* bar) : WidgetControl(bar), bar_(bar) {}
  void setMaximum(int maximum) override;
  int maximum() const override;
  void setValue(int value) override;
  int value() const override;

 private:
  QPointer<QProgressBar> bar_;
};

// A dialog shown window-modal over its parent's window.
class PanelOutlet : public PanelControl, public WidgetControl {
 public:
  explicit PanelOutlet(QDialog* panel) : WidgetControl(panel), panel_(panel) {}
  void showAsSheet() override;
  void endSheet() override;

 private:
  QPointer<QDialog> panel_;
};

// Scrolls once the content is laid out (on the next turn of the loop).
class ScrollOutlet : public ScrollControl, public WidgetControl {
 public:
  explicit ScrollOutlet(QScrollArea* area) : WidgetControl(area), area_(area) {}
  void scrollToTop() override;
  void scrollToBottom() override;

 private:
  void scrollTo(bool bottom);
  QPointer<QScrollArea> area_;
};

class StepsOutlet : public WizardSteps {
 public:
  explicit StepsOutlet(QStackedWidget* stack) : stack_(stack) {}
  int count() const override;
  int selected() const override;
  void select(int step) override;

 private:
  QPointer<QStackedWidget> stack_;
};

// The adapters of one view, kept as long as the view's logic.
class Outlets {
 public:
  template <typename Adapter, typename Widget, typename... More>
  Adapter* bind(Widget* widget, More... more) {
    auto adapter = std::make_unique<Adapter>(widget, more...);
    Adapter* raw = adapter.get();
    adapters_.push_back(std::move(adapter));
    return raw;
  }

 private:
  std::vector<std::shared_ptr<void>> adapters_;
};

std::string toStd(const QString& text);
QString toQt(const std::string& text);

// The one look of every page set's steps: the step label ("Step 2") small
// and grey, the step's title bold and larger.
void styleStepLabel(QLabel* label);
void styleStepTitle(QLabel* label);

}  // namespace vemra::wizard::qt
