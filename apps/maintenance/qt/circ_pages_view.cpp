// Layout of the ink circulation schedule page set.
#include "apps/maintenance/qt/circ_pages_view.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QRadioButton>

namespace vemra::mainte::qt {

using namespace wizard::qt;

// Builds the three pages of the circulation schedule in step order; what is added goes to the page
// begun by the latest addStep. The time fields and their Long cells are laid out by hand in one
// grid, since each cell stands beside its field. A field and its cell share an index, and the
// array, the button group and the object names must keep to it.
void CircPagesView::loadView() {
  StepWidgets w("CircPages", outlets_, _tab);
  view_ = w.view();

  w.addStep();
  label1Step = w.stepLabel("label1Step");
  label1Title = w.title("label1Title");
  label1Message = w.message("label1Message");
  matrix1Schedule = w.radioColumn("matrix1Schedule", {"radio1Schedule1", "radio1Schedule2"},
                                  {&radio1Schedule1, &radio1Schedule2});
  w.stretch();

  w.addStep();
  label2Step = w.stepLabel("label2Step");
  label2Title = w.title("label2Title");
  label2Message = w.message("label2Message");
  w.clockRow("label2Time", label2Time, "text2Time", text2Time);
  label2Sche = w.message("label2Sche");
  auto* grid = new QGridLayout;
  // A button group is exclusive by default, so at most one field is marked Long.
  auto* group = new QButtonGroup(view_);
  auto* cells = new QWidget(view_);
  cells->setObjectName("matrix2Long");
  cells->hide();  // the matrix's cells stand beside their fields
  for (std::size_t i = 0; i < kCircFields; ++i) {
    // Object names count from 1 and indexes from 0: index 0 is text2Sche1 with long1.
    const std::string name = "text2Sche" + std::to_string(i + 1);
    QLineEdit* edit = nullptr;
    text2Sche[i] = w.loneField(name.c_str(), edit);
    // The grid fills downwards, four to a column. Index 5 goes to row 1 with its field in grid
    // column 2 and its cell in column 3.
    grid->addWidget(edit, static_cast<int>(i % 4), static_cast<int>(i / 4) * 2);
    auto* cell = new QRadioButton("Long", view_);
    cell->setObjectName(QString("long%1").arg(i + 1));
    group->addButton(cell, static_cast<int>(i));
    grid->addWidget(cell, static_cast<int>(i % 4), static_cast<int>(i / 4) * 2 + 1);
  }
  grid->setColumnStretch(4, 1);
  w.step()->addLayout(grid);
  matrix2Long = outlets_.bind<MatrixOutlet>(cells, group, 1);
  label2Note = w.message("label2Note");
  w.stretch();

  w.addStep();
  label3Step = w.stepLabel("label3Step");
  label3Title = w.title("label3Title");
  label3Message = w.message("label3Message");
  w.stretch();
}

}  // namespace vemra::mainte::qt
