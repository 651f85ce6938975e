// The heads alignment's steps, its group table and hooks.
#include "apps/maintenance/same_pages.h"

namespace vemra::mainte {
namespace {

using namespace controls;

// What the steps show for one head group.
std::vector<ChoiceContent> group(Ids print, const char* printImage, Ids read, const char* readImage, Ids second) {
  // An entry holds a widget name, a text and an image; picture entries pass nullopt for the text.
  // readImage serves both image3 and image5, so the second print is judged against the same
  // picture as the first.
  return {{"label2Message", print},
          {"image2", std::nullopt, printImage},
          {"label3Message", read},
          {"image3", std::nullopt, readImage},
          {"image5", std::nullopt, readImage},
          {"label5Message", second}};
}

}  // namespace

// Describes the alignment as data for AdjustPages, leaving just the printing, the sending and the
// resetting of controls to startStep and stopStep. The operator confirms, picks a head group,
// prints its pattern, compares it, sends an offset, checks a second print and answers whether the
// result is good. The table is built on the first call and then shared by every SamePages object.
const AdjustPagesTable& SamePages::table() {
  // Steps are numbered from 0 in the settings while their headings count from 1, so valueStep 4 is
  // the step headed IDS_STEP5; inserting a step means renumbering the settings and the overrides
  // below. Texts and images given without content here, such as label2Message and image2, get it
  // from the chosen group's entries, matched by name. Colour, white and special must keep the same
  // order in the matrix cells, choiceStatus, the group list and the bits of the done set.
  // backRestarts has bits 1, 2 and 3 set, which makes 14.
  static const AdjustPagesTable table{
      "SamePages",
      {
          {heading("label0Step", Ids::IDS_STEP1), title("label0Title", Ids::IDS_SAME0_1),
           text("label0Message", Ids::IDS_SAME0_2), check("check0Finish", Ids::IDS_SAME0_3, ControlAction::Confirm)},
          {heading("label1Step", Ids::IDS_STEP2), title("label1Title", Ids::IDS_SAME1_1),
           text("label1Message", Ids::IDS_FIRE1_2), matrix("matrix1Head", 1), cell("radio1Color", Ids::IDS_HEAD_COLOR),
           status("label1Color"), cell("radio1White", Ids::IDS_HEAD_WHITE), status("label1White"),
           cell("radio1Special", Ids::IDS_HEAD_SPECIAL), status("label1Special")},
          {heading("label2Step", Ids::IDS_STEP3), title("label2Title", Ids::IDS_FIRE2_1), text("label2Message"),
           text("label2Note", Ids::IDS_FIRE2_4), text("label2Memo", Ids::IDS_SAME2_6),
           text("label2Caution", Ids::IDS_CAUTION), check("check2Reset", Ids::IDS_POS2_RESET), image("image2")},
          {heading("label3Step", Ids::IDS_STEP4), title("label3Title", Ids::IDS_FIRE3_1),
           text("label3Note", Ids::IDS_FIRE3_3), text("label3Message"), image("image3")},
          {heading("label4Step", Ids::IDS_STEP5), title("label4Title", Ids::IDS_POS4_1),
           text("label4Message", Ids::IDS_FIRE4_2), text("label4Number", Ids::IDS_SAME4_YOKO),
           popup("popup4Number", kAlignmentScale),
           button("button4Example", Ids::IDS_EXAMPLE, ControlAction::Example, "panel4Example"),
           text("label4Note", Ids::IDS_NEXT), panel("panel4Example"),
           on("panel4Example", text("label4Print", Ids::IDS_SAME_EXAM1_1, Ids::IDS_SAME_EXAM2_1)),
           on("panel4Example", button("label4Close", Ids::IDS_CLOSE, ControlAction::ClosePanel))},
          {heading("label5Step", Ids::IDS_STEP6), title("label5Title", Ids::IDS_FIRE5_1),
           text("label5Note", Ids::IDS_FIRE3_3), text("label5Message"), image("image5")},
          resultQuestion(heading("label6Step", Ids::IDS_STEP7), title("label6Title", Ids::IDS_FIRE6_1),
                         Ids::IDS_IMPACT5_1, text("label6GoodMessage", Ids::IDS_IMPACT_EXAM2_1, Ids::IDS_SAME_EXAM2_1),
                         text("label6BadMessage", Ids::IDS_IMPACT_EXAM2_2, Ids::IDS_SAME_EXAM2_2)),
          {heading("label7Step", Ids::IDS_STEP8), title("label7Title", Ids::IDS_RADIO_SAME),
           text("label7Message", Ids::IDS_SAME_ALLDONE)},
      },
      withResultQuestion({.confirmStep = 0,
                          .confirmCheck = "check0Finish",
                          .valueStep = 4,
                          .secondPrintStep = 5,
                          .resultStep = 6,
                          .returnStep = 1,
                          .returnChecks = true,
                          .backRestarts = 1u << 1 | 1u << 2 | 1u << 3,
                          .choiceStep = 1,
                          .choiceMatrix = "matrix1Head",
                          .choiceStatus = {"label1Color", "label1White", "label1Special"},
                          .required = 0b011,  // colour and white; special is optional
                          .doneStep = 7}),
      {
          group(Ids::IDS_FIRE2_2_C, "FireC1.png", Ids::IDS_SAME3_2_COLOR, "FireC2.png", Ids::IDS_FIRE5_2_C),
          group(Ids::IDS_FIRE2_2_W, "FireW1.png", Ids::IDS_SAME3_2_WHITE, "FireW2.png", Ids::IDS_FIRE5_2_W),
          group(Ids::IDS_FIRE2_2_S, "FireS1.png", Ids::IDS_SAME3_2_SPECIAL, "FireS2.png", Ids::IDS_FIRE5_2_S),
      }};
  return table;
}

// table() is static, so it can be called before the base is constructed, and the reference it
// returns stays valid for the rest of the program.
SamePages::SamePages(AdjustOperations& operations) : AdjustPages(operations, table()) {}

void SamePages::startStep(int step) {
  // The box is cleared each time the step starts, so a tick made for one group can't reset the
  // next one unnoticed.
  if (step == 2) setOn("check2Reset", false);
  // The popup goes back to its no-change entry, so an offset picked for an earlier group isn't
  // carried over.
  if (step == 4) selectNoChange("popup4Number");
}

// Sends the printer command that belongs to the step being left. Step 2 prints the pattern and
// step 4 sends the offset; the rest have nothing to send and answer true.
bool SamePages::stopStep(int step) {
  if (step == 2) {
    const int g = choice();
    // The group's done mark is dropped along with the reset. For white, g is 1 and the mask is
    // ~0b010: a done set of 0b011 becomes 0b001, so colour stays done and white has to be aligned
    // again. The other groups' bits are untouched.
    const bool reset = isOn("check2Reset");
    const int code = ops().sendCheckSameHead(g, reset);
    ops().showAlertIf(code);
    // A reset clears the group's stored alignment, whether the print went or not.
    if (reset) ops().setSameDone(ops().getSameDone() & ~(1 << g));
    // Any code but 0 answers false, even though a requested reset has by then cleared the done
    // mark.
    return code == 0;
  }
  // The offset goes to the group still selected in the matrix of step 1, so that choice has to
  // stay unchanged between the print and this step.
  if (step == 4) return passed(ops().adjustSameHead(choice(), selectedValue("popup4Number")));
  return true;
}

}  // namespace vemra::mainte
