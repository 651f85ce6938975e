// The Qt widgets behind the wizard's controls, as the pages use them: texts
// into labels, fields and buttons, radio groups and matrices switched on and
// all off, pop-up items with their numbers, fields that report typing and
// the end of editing, and steps that stay within their stack.
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>

#include "apps/wizard/qt/qt_controls.h"
#include "qt_test_support.h"

namespace vemra::wizard::qt {
namespace {

// Each test creates real Qt widgets as children of one window, binds them through Outlets and then
// works only with the control pointer that bind returns. What goes in through the control is
// checked either through the control again or on the widget itself. That shows where a control
// deliberately differs from plain Qt, as with the enabled state, switching off a radio and
// selections out of range. Few tests show the window, since only focus, typing and sheets need it.
class QtControlsTest : public ::testing::Test {
 protected:
  // Declared first because Qt needs its application object before a QWidget can be constructed,
  // and members are built in the order they are declared.
  QApplication& application = testing::offscreenApplication();
  QWidget window;
  // Destroyed before window, because members go in reverse order, so the widgets behind the
  // controls still exist while the outlets are torn down.
  Outlets outlets;
};

TEST_F(QtControlsTest, TextsGoIntoLabelsFieldsAndButtons) {
  // All three go in as plain QWidget pointers, so the one outlet type must tell label, field and
  // button apart at run time.
  auto* label = outlets.bind<TextOutlet>(static_cast<QWidget*>(new QLabel(&window)));
  auto* field = outlets.bind<TextOutlet>(static_cast<QWidget*>(new QLineEdit(&window)));
  auto* button = outlets.bind<TextOutlet>(static_cast<QWidget*>(new QPushButton(&window)));
  for (TextControl* c : {label, field, button}) {
    // The last two bytes are one UTF-8 letter, so the text must come back byte for byte after Qt
    // has held it as UTF-16.
    c->setText("Heads alignment \xC3\xA9");
    EXPECT_EQ(c->text(), "Heads alignment \xC3\xA9");
  }
  label->setEnabled(false);
  EXPECT_FALSE(label->isEnabled());
  // QWidget::isEnabled() is false for any child of a disabled window, so the control cannot simply
  // pass that on; it must report the button's own setting.
  window.setEnabled(false);
  button->setEnabled(true);
  EXPECT_TRUE(button->isEnabled()) << "a control's own state, whatever its window's";
  button->setHidden(true);
  EXPECT_TRUE(button->isHidden());
}

TEST_F(QtControlsTest, RadioGroupSwitchesOnAndAllOff) {
  auto* group = new QButtonGroup(&window);
  std::vector<CheckControl*> radios;
  for (int i = 0; i < 3; ++i) {
    auto* radio = new QRadioButton(&window);
    group->addButton(radio, i);
    radios.push_back(outlets.bind<CheckOutlet>(static_cast<QAbstractButton*>(radio)));
  }
  radios[1]->setOn(true);
  radios[2]->setOn(true);
  EXPECT_FALSE(radios[1]->isOn());
  EXPECT_TRUE(radios[2]->isOn());
  // Qt ignores setChecked(false) on the checked button of an exclusive group, so reaching "none
  // on" takes more than that call. The last check makes sure the group still is exclusive
  // afterwards.
  radios[2]->setOn(false);
  EXPECT_FALSE(radios[0]->isOn() || radios[1]->isOn() || radios[2]->isOn());
  EXPECT_TRUE(group->exclusive());
}

TEST_F(QtControlsTest, MatrixCellsByRowAndColumn) {
  auto* matrix = new QWidget(&window);
  auto* grid = new QGridLayout(matrix);
  auto* group = new QButtonGroup(matrix);
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 2; ++column) {
      auto* cell = new QRadioButton(matrix);
      grid->addWidget(cell, row, column);
      // The id packs row and column, and the 2 given to MatrixOutlet must match it: cell (2, 1)
      // has id 5, which unpacks as row 5 / 2 = 2 and column 5 % 2 = 1.
      group->addButton(cell, row * 2 + column);
    }
  }
  auto* outlet = outlets.bind<MatrixOutlet>(matrix, group, 2);
  // Qt gives -1 as the checked id when no button is on. Plain division would make that row 0 (-1 /
  // 2), so an empty selection needs a case of its own.
  EXPECT_EQ(outlet->selectedRow(), -1);
  outlet->selectCell(2, 1);
  EXPECT_EQ(outlet->selectedRow(), 2);
  EXPECT_EQ(outlet->selectedColumn(), 1);
  outlet->selectCell(-1, -1);
  EXPECT_EQ(outlet->selectedRow(), -1);
  EXPECT_EQ(outlet->selectedColumn(), -1);
}

TEST_F(QtControlsTest, PopupItemsCarryTheirNumbers) {
  auto* popup = outlets.bind<PopupOutlet>(new QComboBox(&window));
  EXPECT_EQ(popup->selectedIndex(), -1);
  popup->addItem("VemraNet", 0x20000008);
  // As a signed 64-bit number this is -2147483648. An item that kept only the low 32 bits, read as
  // unsigned, would return 0x80000000 and fail the comparison below.
  popup->addItem("Wide", 0xFFFFFFFF80000000ll);
  EXPECT_EQ(popup->itemCount(), 2);
  EXPECT_EQ(popup->itemValue(1), static_cast<std::int64_t>(0xFFFFFFFF80000000ll));
  popup->selectItem(1);
  EXPECT_EQ(popup->itemTitle(popup->selectedIndex()), "Wide");
  // With two items, 7 is past the end: the selection is cleared, not left on item 1.
  popup->selectItem(7);
  EXPECT_EQ(popup->selectedIndex(), -1);
  popup->removeAllItems();
  EXPECT_EQ(popup->itemCount(), 0);
}

TEST_F(QtControlsTest, FieldReportsTypingAndTheEndOfEditingNotItsOwnChanges) {
  auto* edit = new QLineEdit(&window);
  auto* field = outlets.bind<FieldOutlet>(edit);
  int changed = 0, ended = 0;
  field->onTextChanged([&] { ++changed; });
  field->onEditingEnded([&] { ++ended; });
  field->setText("09:30");
  EXPECT_EQ(changed, 0) << "a text the program puts in is not an edit";
  window.show();
  edit->setFocus();
  QTest::keyClicks(edit, "12");
  EXPECT_EQ(changed, 2);
  // Losing the focus also ends editing in a QLineEdit, so the focus stays put until the single
  // report from Return has been counted.
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(ended, 1);
  field->selectAllText();
  EXPECT_EQ(edit->selectedText(), edit->text());
}

TEST_F(QtControlsTest, StepsStayWithinTheirStack) {
  auto* stack = new QStackedWidget(&window);
  for (int i = 0; i < 3; ++i) stack->addWidget(new QWidget(stack));
  StepsOutlet steps(stack);
  EXPECT_EQ(steps.count(), 3);
  steps.select(2);
  EXPECT_EQ(steps.selected(), 2);
  // Valid steps are 0 to 2. One past the end and one before the start are both ignored, so step 2
  // stays; a pop-up drops its selection instead.
  steps.select(3);
  steps.select(-1);
  EXPECT_EQ(steps.selected(), 2);
}

TEST_F(QtControlsTest, ProgressAndPanel) {
  auto* progress = outlets.bind<ProgressOutlet>(new QProgressBar(&window));
  // The maximum goes first: a QProgressBar starts with a range of 0 to 100 and ignores a value
  // outside its range.
  progress->setMaximum(42001);
  progress->setValue(42001);
  EXPECT_EQ(progress->value(), progress->maximum());
  auto* dialog = new QDialog(&window);
  auto* panel = outlets.bind<PanelOutlet>(dialog);
  window.show();
  // The call has to return while the dialog is still up, unlike QDialog::exec(), or the checks
  // that follow would not be reached.
  panel->showAsSheet();
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
  panel->endSheet();
  EXPECT_FALSE(dialog->isVisible());
}

}  // namespace
}  // namespace vemra::wizard::qt
