// The platen feeding adjustment's steps and hooks.
#include "apps/maintenance/feed_pages.h"

namespace vemra::mainte {
namespace {

using namespace controls;

}  // namespace

// Describes the ten-step feeding wizard as data and adds the two hooks that tie it to the printer.
// The constructor hands the table to AdjustPages; startStep then prepares the controls of a step,
// and stopStep reads them and runs the operation that belongs to leaving it. Hooks and table rules
// count steps from 0 while the control names count from 1, so step 3 is the page with "label4Step"
// and "popup4Forward". The hooks find controls by these name strings, which the compiler does not
// check, so a renamed control must be renamed in the hooks as well.
const AdjustPagesTable& FeedPages::table() {
  // Built on the first call and kept until the program ends, so the returned reference stays valid
  // for the page sets constructed from it. The rules after the step list refer to steps by
  // position: inserting a step means renumbering valueStep, resultStep and the others, the bit in
  // backRestarts, and the cases in both hooks.
  static const AdjustPagesTable table{
      "FeedPages",
      {
          {heading("label1Step", Ids::IDS_STEP1), title("label1Title", Ids::IDS_IMPACT_PRECHECK1),
           text("label1Message", Ids::IDS_IMPACT_PRECHECK2),
           check("check1Finish", Ids::IDS_IMPACT_PRECHECK3, ControlAction::Confirm)},
          {heading("label2Step", Ids::IDS_STEP2), title("label2Title", Ids::IDS_FIRE2_1),
           text("label2Message", Ids::IDS_IMPACT1_2), text("label2Note", Ids::IDS_FIRE2_4, Ids::IDS_IMPACT1_4),
           text("label2Caution", Ids::IDS_CAUTION)},
          {heading("label3Step", Ids::IDS_STEP3), title("label3Title", Ids::IDS_FIRE3_1),
           text("label3Message", Ids::IDS_IMPACT2_2), text("label3Note", Ids::IDS_FIRE3_3)},
          {heading("label4Step", Ids::IDS_STEP4), title("label4Title", Ids::IDS_IMPACT3_2),
           text("label4Message", Ids::IDS_FIRE4_2), popup("popup4Forward", kFeedingScale, "F"),
           popup("popup4Reverse", kFeedingScale, "R"), text("label4Note", Ids::IDS_NEXT),
           button("button4Example", Ids::IDS_EXAMPLE, ControlAction::Example, "panel4Example"), panel("panel4Example"),
           on("panel4Example", text("label4Print", Ids::IDS_IMPACT_EXAM1_1)),
           on("panel4Example", button("label4Close", Ids::IDS_CLOSE, ControlAction::ClosePanel))},
          {heading("label5Step", Ids::IDS_STEP5), title("label5Title", Ids::IDS_FIRE5_1),
           text("label5Message", Ids::IDS_IMPACT4_2), text("label5Note", Ids::IDS_FIRE3_3)},
          resultQuestion(heading("label6Step", Ids::IDS_STEP6), title("label6Title", Ids::IDS_FIRE6_1),
                         Ids::IDS_IMPACT5_1, text("label6GoodMessage", Ids::IDS_IMPACT_EXAM2_1),
                         text("label6BadMessage", Ids::IDS_IMPACT_EXAM2_2)),
          {heading("label7Step", Ids::IDS_STEP7), title("label7Title", Ids::IDS_FIRE2_1),
           text("label7Message", Ids::IDS_IMPACT1_2), text("label7Note", Ids::IDS_FIRE2_4, Ids::IDS_IMPACT1_4),
           text("label7Caution", Ids::IDS_CAUTION)},
          {heading("label8Step", Ids::IDS_STEP8), title("label8Title", Ids::IDS_FIRE3_1),
           text("label8Message", Ids::IDS_IMPACT7_1), text("label8Note", Ids::IDS_FIRE3_3)},
          {heading("label9Step", Ids::IDS_STEP9), title("label9Title", Ids::IDS_IMPACT8_1),
           text("label9Message", Ids::IDS_FIRE4_2), popup("popup9A", kFeedingScale, "A"),
           popup("popup9B", kFeedingScale, "B"), popup("popup9C", kFeedingScale, "C"),
           popup("popup9D", kFeedingScale, "D"),
           button("button9Example", Ids::IDS_EXAMPLE, ControlAction::Example, "panel9Example"), panel("panel9Example"),
           on("panel9Example", text("label9Example", Ids::IDS_IMPACT_EXAM3_1)),
           on("panel9Example", button("button9Close", Ids::IDS_CLOSE, ControlAction::ClosePanel))},
          {heading("label10Step", Ids::IDS_STEP10), title("label10Title", Ids::IDS_RADIO_IMPACT),
           text("label10Message", Ids::IDS_IMPACT_TO_MAIN)},
      },
      withResultQuestion({.confirmStep = 0,
                          .confirmCheck = "check1Finish",
                          .valueStep = 3,
                          .secondPrintStep = 4,
                          .resultStep = 5,
                          .returnStep = 1,
                          .returnChecks = false,  // the print follows when step 1 is left again
                          .backRestarts = 1u << 1}),
      {}};
  return table;
}

// table() is static, so it can be called here although the FeedPages object is not yet constructed
// while its base is being initialised.
FeedPages::FeedPages(AdjustOperations& operations) : AdjustPages(operations, table()) {}

// Puts both carriage popups on their no-change entry when the value step starts, so a choice left
// from an earlier round is not sent again by accident.
void FeedPages::startStep(int step) {
  if (step == 3) {
    selectNoChange("popup4Forward");
    selectNoChange("popup4Reverse");
  }
}

// Runs one printer operation for each of steps 1, 3, 6 and 8 and returns whether it passed. Steps
// 1 and 6 print a pattern, steps 3 and 8 send the values read from it, so the order of the steps
// is also the order of the commands.
bool FeedPages::stopStep(int step) {
  switch (step) {
    case 1:
      // returnStep is 1, so a further round after a bad second print passes through here again and
      // starts from a fresh reset and print.
      return passed(ops().resetFeedAndSendCheckFeed1());
    case 3:
      return passed(ops().adjustFeed(selectedValue("popup4Forward"), selectedValue("popup4Reverse")));
    case 6:
      return passed(ops().sendCheckFeed2());
    case 8: {
      // Each value goes out as one two's-complement byte.
      const auto byte = [&](const char* popup) { return selectedValue(popup) & 0xFF; };
      // The mask keeps the low eight bits: -3 becomes 253 (0xFD), while 5 stays 5. The step 3
      // values are passed on unmasked, so the two operations take their numbers in different
      // forms.
      return passed(ops().setBeltAndHead2(byte("popup9A"), byte("popup9B"), byte("popup9C"), byte("popup9D")));
    }
    // The remaining steps only inform or ask, so leaving them needs nothing from the printer.
    default:
      return true;
  }
}

}  // namespace vemra::mainte
