// Layout of the printer clock page set.
#include "apps/maintenance/qt/time_pages_view.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>

namespace vemra::mainte::qt {

// Lays out the clock page set in two steps, the clock beside its label and then a closing message,
// filling the inherited outlets as it goes.
void TimePagesView::loadView() {
  StepWidgets w("TimePages", outlets_, _tab);
  view_ = w.view();

  w.addStep();
  label1Step = w.stepLabel("label1Step");
  label1Title = w.title("label1Title");
  label1Message = w.message("label1Message");
  QLabel* clock = w.clockRow("label1Time", label1Time, "text1Time", text1Time);
  // Changes a copy of the label's own font: 10 points become 20, in the same family.
  QFont big = clock->font();
  big.setPointSizeF(big.pointSizeF() * 2);
  big.setBold(true);
  clock->setFont(big);
  label1Note = w.message("label1Note");
  w.stretch();

  w.addStep();
  label2Step = w.stepLabel("label2Step");
  label2Title = w.title("label2Title");
  label2Message = w.message("label2Message");
  w.stretch();
}

}  // namespace vemra::mainte::qt
