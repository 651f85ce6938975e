// The page sets' building blocks.
#include "apps/maintenance/qt/step_widgets.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QRadioButton>

namespace vemra::mainte::qt {

using namespace wizard::qt;

// Builds a page set's widgets one step at a time and binds them to outlets in the same pass. The
// constructor creates the view with its step stack and writes the stack's outlet through steps;
// addStep then opens a page and points layout_ at it. Later calls append to that layout unless
// given another, so addStep must come first: layout_ is null until then. The builder doesn't
// delete the view; the caller takes it over from view(), and the widgets outlast the builder.
StepWidgets::StepWidgets(const char* name, Outlets& outlets, wizard::WizardSteps*& steps)
    : view_(new QWidget), outlets_(outlets) {
  view_->setObjectName(name);
  auto* outer = new QVBoxLayout(view_);
  outer->setContentsMargins(0, 0, 0, 0);
  stack_ = new QStackedWidget(view_);
  stack_->setObjectName("_tab");
  outer->addWidget(stack_);
  steps = outlets_.bind<StepsOutlet>(stack_);
}

QVBoxLayout* StepWidgets::addStep() {
  auto* step = new QWidget(stack_);
  // The name is taken before the step joins the stack, so count() is still its own index: the
  // first step is step0, the second step1.
  step->setObjectName(QString("step%1").arg(stack_->count()));
  stack_->addWidget(step);
  layout_ = new QVBoxLayout(step);
  return layout_;
}

QLabel* StepWidgets::rawLabel(const char* name, QLayout* into) {
  // view_ is just the first parent. Once the layout belongs to a step's widget, Qt moves the label
  // under that widget.
  auto* label = new QLabel(view_);
  label->setObjectName(name);
  label->setWordWrap(true);
  (into ? into : layout_)->addWidget(label);
  return label;
}

wizard::TextControl* StepWidgets::stepLabel(const char* name) {
  QLabel* label = rawLabel(name);
  styleStepLabel(label);
  return outlets_.bind<TextOutlet>(static_cast<QWidget*>(label));
}

wizard::TextControl* StepWidgets::title(const char* name) {
  QLabel* label = rawLabel(name);
  styleStepTitle(label);
  return outlets_.bind<TextOutlet>(static_cast<QWidget*>(label));
}

wizard::TextControl* StepWidgets::message(const char* name, QLayout* into) {
  return outlets_.bind<TextOutlet>(static_cast<QWidget*>(rawLabel(name, into)));
}

wizard::FieldControl* StepWidgets::field(const char* name, QLineEdit** widget, QLayout* into) {
  QLineEdit* edit = nullptr;
  // loneField creates and binds the edit; this method adds the placing and, if asked, hands the
  // widget back.
  auto* outlet = loneField(name, edit);
  (into ? into : layout_)->addWidget(edit);
  if (widget) *widget = edit;
  return outlet;
}

wizard::FieldControl* StepWidgets::loneField(const char* name, QLineEdit*& widget) {
  // The edit is in no layout yet. Until the caller places it, it stays a loose child of view_,
  // outside the step.
  widget = new QLineEdit(view_);
  widget->setObjectName(name);
  widget->setMaximumWidth(120);
  return outlets_.bind<FieldOutlet>(widget);
}

wizard::CheckControl* StepWidgets::checkBox(const char* name, QLayout* into) {
  auto* box = new QCheckBox(view_);
  box->setObjectName(name);
  (into ? into : layout_)->addWidget(box);
  return outlets_.bind<CheckOutlet>(static_cast<QAbstractButton*>(box));
}

wizard::TextControl* StepWidgets::message(const char* name, QGridLayout* grid, int row, int column) {
  // Unlike the labels from rawLabel, this one doesn't wrap, so its text stays on one line in its
  // cell.
  auto* label = new QLabel(view_);
  label->setObjectName(name);
  grid->addWidget(label, row, column);
  return outlets_.bind<TextOutlet>(static_cast<QWidget*>(label));
}

wizard::CheckControl* StepWidgets::checkBox(const char* name, QGridLayout* grid, int row, int column) {
  auto* box = new QCheckBox(view_);
  box->setObjectName(name);
  grid->addWidget(box, row, column);
  return outlets_.bind<CheckOutlet>(static_cast<QAbstractButton*>(box));
}

void StepWidgets::onChoice(const char* matrixName, std::function<void()> chosen) {
  auto* matrix = view_->findChild<QWidget*>(matrixName);
  // The group is looked for among the matrix's children, where radioColumn puts it, so call this
  // after radioColumn. If the matrix is missing or its group has another parent, nothing is
  // connected and nothing is reported.
  auto* group = matrix ? matrix->findChild<QButtonGroup*>() : nullptr;
  if (group) QObject::connect(group, &QButtonGroup::idClicked, view_, [chosen = std::move(chosen)] { chosen(); });
}

QLabel* StepWidgets::clockRow(const char* labelName, wizard::TextControl*& label, const char* clockName,
                              wizard::TextControl*& clock) {
  auto* row = new QHBoxLayout;
  label = message(labelName, row);
  // rawLabel is used in place of message because the caller needs the widget itself, for instance
  // to change its font; the outlet is bound separately.
  QLabel* shown = rawLabel(clockName, row);
  clock = outlets_.bind<TextOutlet>(static_cast<QWidget*>(shown));
  row->addStretch(1);
  layout_->addLayout(row);
  return shown;
}

wizard::MatrixControl* StepWidgets::radioColumn(const char* name, std::initializer_list<const char*> rowNames,
                                                std::initializer_list<wizard::TextControl**> rowOutlets,
                                                QLayout* into) {
  auto* matrix = new QWidget(view_);
  matrix->setObjectName(name);
  auto* column = new QVBoxLayout(matrix);
  column->setContentsMargins(12, 4, 0, 4);
  auto* group = new QButtonGroup(matrix);
  auto outlet = rowOutlets.begin();
  int row = 0;
  for (const char* rowName : rowNames) {
    auto* radio = new QRadioButton(matrix);
    radio->setObjectName(rowName);
    // Ids count up from 0 in the order of rowNames, so a row's id is its position.
    group->addButton(radio, row++);
    column->addWidget(radio);
    // rowOutlets may be shorter than rowNames. With three names and the outlets {&a, nullptr}, row
    // 0 is bound to a, row 1 is skipped for its null entry, and row 2 finds the list used up.
    if (outlet != rowOutlets.end()) {
      if (*outlet) **outlet = outlets_.bind<TextOutlet>(static_cast<QWidget*>(radio));
      ++outlet;
    }
  }
  // The column starts with its first row chosen. An empty list has no button 0, hence the test.
  if (row > 0) group->button(0)->setChecked(true);
  (into ? into : layout_)->addWidget(matrix);
  return outlets_.bind<MatrixOutlet>(matrix, group, 1);
}

}  // namespace vemra::mainte::qt
