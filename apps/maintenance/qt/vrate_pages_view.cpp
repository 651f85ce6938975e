// Layout of the V-rating and serial number page set.
#include "apps/maintenance/qt/vrate_pages_view.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QRadioButton>

namespace vemra::mainte::qt {

using namespace wizard::qt;

// Lays out three steps: a grid to choose a head, a form for its number and V-rating, and a closing
// message. The index h runs through the whole first step, linking a head's names, group id, grid
// row and two outlets, so both name arrays must keep the same head order.
void VRatePagesView::loadView() {
  StepWidgets w("VRatePages", outlets_, _tab);
  view_ = w.view();
  // The array size is fixed by kVRateHeads: a name too many won't compile, but a name too few
  // leaves a null pointer at the end.
  static constexpr const char* kRadios[kVRateHeads] = {"radio1Color1", "radio1Color2",   "radio1White1",
                                                       "radio1White2", "radio1Special1", "radio1Special2"};
  static constexpr const char* kStatus[kVRateHeads] = {"label1Color1", "label1Color2",   "label1White1",
                                                       "label1White2", "label1Special1", "label1Special2"};

  w.addStep();
  label1Step = w.stepLabel("label1Step");
  label1Title = w.title("label1Title");
  label1Message = w.message("label1Message");
  auto* grid = new QGridLayout;
  // This widget only lends the matrix its object name. The radio buttons aren't its children, so
  // hiding it leaves them visible.
  auto* cells = new QWidget(view_);
  cells->setObjectName("matrix1Head");
  cells->hide();  // the cells stand in the grid beside their done marks
  // The group, not a common container, makes the buttons exclusive and gives each its head index
  // as id.
  auto* group = new QButtonGroup(view_);
  for (std::size_t h = 0; h < kVRateHeads; ++h) {
    auto* radio = new QRadioButton(view_);
    radio->setObjectName(kRadios[h]);
    group->addButton(radio, static_cast<int>(h));
    grid->addWidget(radio, static_cast<int>(h), 0);
    radio1Head[h] = outlets_.bind<TextOutlet>(static_cast<QWidget*>(radio));
    label1Head[h] = w.message(kStatus[h], grid, static_cast<int>(h), 1);
  }
  // Column 2 is empty and takes the spare width, which keeps the marks close to their buttons.
  grid->setColumnStretch(2, 1);
  w.step()->addLayout(grid);
  // Bound after the loop, when the group already holds a button for each head.
  matrix1Head = outlets_.bind<MatrixOutlet>(cells, group, 1);
  w.stretch();

  w.addStep();
  label2Step = w.stepLabel("label2Step");
  label2Title = w.title("label2Title");
  label2Message = w.message("label2Message");
  auto* form = new QGridLayout;
  label2Select = w.message("label2Select", form, 0, 0);
  label2Head = w.message("label2Head", form, 0, 1);
  label2Number = w.message("label2Number", form, 1, 0);
  QLineEdit* number = nullptr;
  // loneField leaves the placing to the caller, as the edit belongs in a grid cell beside its
  // caption.
  text2Number = w.loneField("text2Number", number);
  form->addWidget(number, 1, 1);
  label2VRate = w.message("label2VRate", form, 2, 0);
  auto* popup = new QComboBox(view_);
  popup->setObjectName("popup2VRate");
  form->addWidget(popup, 2, 1);
  popup2VRate = outlets_.bind<PopupOutlet>(popup);
  QObject::connect(popup, &QComboBox::activated, view_, [this] { selectVRate(); });
  form->setColumnStretch(2, 1);
  w.step()->addLayout(form);
  w.stretch();

  w.addStep();
  label3Step = w.stepLabel("label3Step");
  label3Title = w.title("label3Title");
  label3Message = w.message("label3Message");
  w.stretch();
}

}  // namespace vemra::mainte::qt
