// The colour adjustment's steps and hooks.
#include "apps/maintenance/color_pages.h"

namespace vemra::mainte {
namespace {

using namespace controls;

}  // namespace

// Describes the colour adjustment as a table of seven steps and supplies the hooks that talk to
// the printer. The base class keeps the table and takes the navigation from it, with startStep to
// preset controls and stopStep to decide whether a step may be left. Step numbers are zero-based
// positions in the table, so inserting a step means changing the flow and both hooks together.
const AdjustPagesTable& ColorPages::table() {
  // Static, because AdjustPages keeps only a reference to it. In the flow, backRestarts is 2 | 4 =
  // 6, so Back on step 1 or 2 runs the start of step 0 or 1 first. The result step's example
  // button opens panel4Example, which is declared on the value step, so a rename affects both.
  static const AdjustPagesTable table{
      "ColorPages",
      {
          {heading("label0Step", Ids::IDS_STEP1), title("label0Title", Ids::IDS_COLOR1_1),
           text("label0Message", Ids::IDS_COLOR1_2), check("check0Finish", Ids::IDS_COLOR1_3, ControlAction::Confirm)},
          {heading("label2Step", Ids::IDS_STEP2), title("label2Title", Ids::IDS_FIRE2_1),
           text("label2Note", Ids::IDS_FIRE2_4), text("label2Memo", Ids::IDS_COLOR2_5),
           text("label2Caution", Ids::IDS_CAUTION), check("check2Reset", Ids::IDS_POS2_RESET),
           text("label2Message", Ids::IDS_IMPACT6_2), image("image2", "Impact3.png")},
          {heading("label3Step", Ids::IDS_STEP3), title("label3Title", Ids::IDS_FIRE3_1),
           text("label3Note", Ids::IDS_FIRE3_3), text("label3Message", Ids::IDS_COLOR3_2),
           image("image3", "Impact4.png")},
          {heading("label4Step", Ids::IDS_STEP4), title("label4Title", Ids::IDS_COLOR4_1),
           text("label4Message", Ids::IDS_COLOR4_2), text("label4Number", Ids::IDS_COLOR4_YOKO),
           popup("popup4Number", kColorScale),
           button("button4Example", Ids::IDS_EXAMPLE, ControlAction::Example, "panel4Example"),
           text("label4Note", Ids::IDS_NEXT), panel("panel4Example"),
           on("panel4Example", text("label4Print", Ids::IDS_COLOR_EXAM1_1)),
           on("panel4Example", button("label4Close", Ids::IDS_CLOSE, ControlAction::ClosePanel))},
          {heading("label5Step", Ids::IDS_STEP5), title("label5Title", Ids::IDS_FIRE5_1),
           text("label5Note", Ids::IDS_FIRE3_3), text("label5Message", Ids::IDS_COLOR5_2),
           image("image5", "Impact4.png")},
          {heading("label6Step", Ids::IDS_STEP6), title("label6Title", Ids::IDS_FIRE6_1),
           text("label6Message", Ids::IDS_IMPACT5_1), matrix("matrix6Result", 2, ControlAction::Result),
           cell("radio6Yes", Ids::IDS_YES), cell("radio6No", Ids::IDS_NO),
           button("button6Example", Ids::IDS_EXAMPLE, ControlAction::Example, "panel4Example"),
           text("label6Note", Ids::IDS_NEXT),
           button("button6Readjust", Ids::IDS_FIRE6_READJUST, ControlAction::Readjust),
           text("label6ReturnTitle", Ids::IDS_IMPACT5_2),
           button("button6Return", Ids::IDS_IMPACT5_RETURN, ControlAction::Return)},
          {heading("label7Step", Ids::IDS_STEP7), title("label7Title", Ids::IDS_RADIO_COLOR),
           text("label7Message", Ids::IDS_COLOR_ALLDONE)},
      },
      withResultQuestion({.confirmStep = 0,
                          .confirmCheck = "check0Finish",
                          .valueStep = 3,
                          .secondPrintStep = 4,
                          .resultStep = 5,
                          .returnStep = 1,
                          .returnChecks = true,
                          .backRestarts = 1u << 1 | 1u << 2}),
      {}};
  return table;
}

// table() here is this class's static one, so it can be called before the base is constructed.
ColorPages::ColorPages(AdjustOperations& operations) : AdjustPages(operations, table()) {}

void ColorPages::startStep(int step) {
  // Clearing the box makes a reset need a new tick for each pass; a leftover tick would reset the
  // stored adjustment again.
  if (step == 1) setOn("check2Reset", false);
  if (step == 3) selectNoChange("popup4Number");
}

bool ColorPages::stopStep(int step) {
  // A code other than success goes to the alert through passed and keeps the operator on the step.
  if (step == 1) return passed(ops().resetColorAndSendCheckColor(isOn("check2Reset")));
  // selectedValue gives the scale's value for the chosen item, not its position in the pop-up.
  if (step == 3) return passed(ops().adjustColor(selectedValue("popup4Number")));
  return true;
}

}  // namespace vemra::mainte
