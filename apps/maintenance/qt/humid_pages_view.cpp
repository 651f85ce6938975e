// Layout of the humidifier schedule page set.
#include "apps/maintenance/qt/humid_pages_view.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>

namespace vemra::mainte::qt {

using namespace wizard::qt;

// Builds the four pages of the humidifier schedule in step order. The second page is a grid with a
// heading row and one row per day, whose check box, start and stop fields share an index into the
// page set's arrays. Clicks on a day and on the extension choice are passed to the page set, which
// decides what follows from them.
void HumidPagesView::loadView() {
  StepWidgets w("HumidPages", outlets_, _tab);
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
  auto* grid = new QGridLayout;
  label2Weekday = w.message("label2Weekday", grid, 0, 0);
  label2Start = w.message("label2Start", grid, 0, 1);
  label2End = w.message("label2End", grid, 0, 2);
  for (std::size_t d = 0; d < kHumidDays; ++d) {
    // Row 0 holds the headings, so day index 0 stands in row 1.
    const int row = static_cast<int>(d) + 1;
    const std::string n = std::to_string(d + 1);
    check2Day[d] = w.checkBox(("check2Day" + n).c_str(), grid, row, 0);
    // checkBox returns the outlet and not the widget, so the box is looked up by the name it was
    // just given. The two names must stay the same, or there is no box to connect.
    auto* box = view_->findChild<QCheckBox*>(QString::fromStdString("check2Day" + n));
    QLineEdit* start = nullptr;
    QLineEdit* stop = nullptr;
    text2Start[d] = w.loneField(("text2Start" + n).c_str(), start);
    text2Stop[d] = w.loneField(("text2Stop" + n).c_str(), stop);
    grid->addWidget(start, row, 1);
    grid->addWidget(stop, row, 2);
    // Days are reported counting from 1: the box at index 0 calls pushDay2(1).
    const int identifier = row;
    QObject::connect(box, &QCheckBox::clicked, view_, [this, identifier] { pushDay2(identifier); });
  }
  // The contents use columns 0 to 2; the empty column 3 takes the spare width.
  grid->setColumnStretch(3, 1);
  w.step()->addLayout(grid);
  label2Note = w.message("label2Note");
  w.stretch();

  w.addStep();
  label3Step = w.stepLabel("label3Step");
  label3Title = w.title("label3Title");
  label3Message = w.message("label3Message");
  matrix3Extension = w.radioColumn("matrix3Extension", {"radio3Extension1", "radio3Extension2", "radio3Extension3"},
                                   {&radio3Extension[0], &radio3Extension[1], &radio3Extension[2]});
  w.onChoice("matrix3Extension", [this] { selectExtension(); });
  label3Note = w.message("label3Note");
  w.stretch();

  w.addStep();
  label4Step = w.stepLabel("label4Step");
  label4Title = w.title("label4Title");
  label4Message = w.message("label4Message");
  w.stretch();
}

}  // namespace vemra::mainte::qt
