// Layout of the network settings page set.
#include "apps/maintenance/qt/ip_pages_view.h"

#include <QGridLayout>

namespace vemra::mainte::qt {

// Builds the four pages of the network settings in step order: assignment, addresses, host name
// and end. A change of the assignment is passed to the page set at once. The entry fields are made
// without a place of their own and are then put beside their captions in a grid.
void IpPagesView::loadView() {
  StepWidgets w("IpPages", outlets_, _tab);
  view_ = w.view();

  w.addStep();
  label1Step = w.stepLabel("label1Step");
  label1Title = w.title("label1Title");
  matrix1Select = w.radioColumn("matrix1Select", {"radio1Manual", "radio1Auto"}, {&radio1Manual, &radio1Auto});
  w.onChoice("matrix1Select", [this] { selectAssign(); });
  w.stretch();

  w.addStep();
  label2Step = w.stepLabel("label2Step");
  label2Title = w.title("label2Title");
  label2Message = w.message("label2Message");
  auto* grid = new QGridLayout;
  label2Address = w.message("label2Address", grid, 0, 0);
  label2Mask = w.message("label2Mask", grid, 1, 0);
  label2Gateway = w.message("label2Gateway", grid, 2, 0);
  // One pointer serves all the fields, and loneField sets it to the field just made. Each field
  // must be put in its grid before the next call, or the pointer to it is lost.
  QLineEdit* edit = nullptr;
  text2Address = w.loneField("text2Address", edit);
  grid->addWidget(edit, 0, 1);
  text2Mask = w.loneField("text2Mask", edit);
  grid->addWidget(edit, 1, 1);
  text2Gateway = w.loneField("text2Gateway", edit);
  grid->addWidget(edit, 2, 1);
  grid->setColumnStretch(2, 1);
  w.step()->addLayout(grid);
  w.stretch();

  w.addStep();
  label3Step = w.stepLabel("label3Step");
  label3Title = w.title("label3Title");
  label3Message = w.message("label3Message");
  auto* row = new QGridLayout;
  label3Hostname = w.message("label3Hostname", row, 0, 0);
  text3Hostname = w.loneField("text3Hostname", edit);
  // The pointer now means the host name field, so this width limit leaves the address fields as
  // they are.
  edit->setMaximumWidth(280);
  row->addWidget(edit, 0, 1);
  row->setColumnStretch(2, 1);
  w.step()->addLayout(row);
  label3Stored = w.message("label3Stored");
  label3Note = w.message("label3Note");
  w.stretch();

  w.addStep();
  label4Step = w.stepLabel("label4Step");
  label4Title = w.title("label4Title");
  label4Message = w.message("label4Message");
  w.stretch();
}

}  // namespace vemra::mainte::qt
