// The firing adjustment's steps, its head table and hooks.
#include "apps/maintenance/fire_pages.h"

namespace vemra::mainte {
namespace {

using namespace controls;

// What the steps show for one head.
std::vector<ChoiceContent> head(Ids print, const char* printImage, Ids read, const char* readImage, const char* number,
                                Ids second) {
  // Each entry names a control of the table below and gives what it shows for this head: a text
  // key, an image or a literal text, with nullopt or nullptr for the parts not used. The three
  // messages and the images are declared there without content, so they depend on these entries.
  // image3 and image5 take the same picture, because the first and the second print of a head are
  // read against the same sample.
  return {{"label2Message", print},
          {"image2", std::nullopt, printImage},
          {"label3Message", read},
          {"image3", std::nullopt, readImage},
          {"image5", std::nullopt, readImage},
          {"label4Number", std::nullopt, nullptr, number},
          {"label5Message", second}};
}

}  // namespace

// The eight firing steps, their rules and one content row per head. Here the control names count
// from 0, so "label4Number" is on step 4. The six heads have one order throughout: colour 1 and 2,
// white 1 and 2, special 1 and 2. The radio cells, choiceStatus, the rows from head() and the bits
// of the done set all follow it, so a head that is moved or added must change in all of them
// together.
const AdjustPagesTable& FirePages::table() {
  // Built once, on the first call, and shared by later ones. In required, bit h stands for head h:
  // a done set of 0b001111 is enough, while 0b110111 is not, because white 2 (bit 3) is missing
  // even though both special heads are done.
  static const AdjustPagesTable table{
      "FirePages",
      {
          {heading("label0Step", Ids::IDS_STEP1), title("label0Title", Ids::IDS_FIRE0_1),
           text("label0Message", Ids::IDS_FIRE0_2), check("check0Finish", Ids::IDS_FIRE0_3, ControlAction::Confirm)},
          {heading("label1Step", Ids::IDS_STEP2), title("label1Title", Ids::IDS_FIRE1_1),
           text("label1Message", Ids::IDS_FIRE1_2), text("label1Dpi1200", Ids::IDS_STATIC_1200DPI),
           matrix("matrix1Head", 1), cell("radio1Color1", Ids::IDS_HEAD_COLOR_1), status("label1Color1"),
           cell("radio1Color2", Ids::IDS_HEAD_COLOR_2), status("label1Color2"),
           cell("radio1White1", Ids::IDS_HEAD_WHITE_1), status("label1White1"),
           cell("radio1White2", Ids::IDS_HEAD_WHITE_2), status("label1White2"),
           cell("radio1Special1", Ids::IDS_HEAD_SPECIAL_1), status("label1Special1"),
           cell("radio1Special2", Ids::IDS_HEAD_SPECIAL_2), status("label1Special2")},
          {heading("label2Step", Ids::IDS_STEP3), title("label2Title", Ids::IDS_FIRE2_1), text("label2Message"),
           text("label2Note", Ids::IDS_FIRE2_4, Ids::IDS_FIRE2_5), text("label2Caution", Ids::IDS_CAUTION),
           image("image2")},
          {heading("label3Step", Ids::IDS_STEP4), title("label3Title", Ids::IDS_FIRE3_1),
           text("label3Note", Ids::IDS_FIRE3_3), text("label3Message"), image("image3")},
          {heading("label4Step", Ids::IDS_STEP5), title("label4Title", Ids::IDS_FIRE4_1),
           text("label4Message", Ids::IDS_FIRE4_2), text("label4Number"), patchPopup("popup4Number", kFiringScale),
           button("button4Example", Ids::IDS_EXAMPLE, ControlAction::Example, "panel4Example"),
           text("label4Note", Ids::IDS_NEXT), panel("panel4Example"),
           on("panel4Example", text("label4Print", Ids::IDS_FIRE_EXAM1_1)),
           on("panel4Example", button("label4Close", Ids::IDS_CLOSE, ControlAction::ClosePanel))},
          {heading("label5Step", Ids::IDS_STEP6), title("label5Title", Ids::IDS_FIRE5_1),
           text("label5Note", Ids::IDS_FIRE3_3), text("label5Message"), image("image5")},
          resultQuestion(heading("label6Step", Ids::IDS_STEP7), title("label6Title", Ids::IDS_FIRE6_1),
                         Ids::IDS_FIRE6_2, text("label6GoodMessage", Ids::IDS_FIRE_EXAM2_1),
                         text("label6BadMessage", Ids::IDS_FIRE_EXAM2_2)),
          {heading("label7Step", Ids::IDS_STEP8), title("label7Title", Ids::IDS_RADIO_FIRE),
           text("label7Message", Ids::IDS_FIRE_ALLDONE)},
      },
      withResultQuestion({.confirmStep = 0,
                          .confirmCheck = "check0Finish",
                          .valueStep = 4,
                          .secondPrintStep = 5,
                          .resultStep = 6,
                          .returnStep = 1,
                          .returnChecks = true,
                          .backRestarts = 1u << 1 | 1u << 2,
                          .choiceStep = 1,
                          .choiceMatrix = "matrix1Head",
                          .choiceStatus = {"label1Color1", "label1Color2", "label1White1", "label1White2",
                                           "label1Special1", "label1Special2"},
                          .required = 0b1111,  // the colour and white heads; the special heads are optional
                          .doneStep = 7}),
      {
          head(Ids::IDS_FIRE2_2_C, "FireC1.png", Ids::IDS_FIRE3_2_COLOR_1, "FireC2.png", "CMYK (1 - 9)",
               Ids::IDS_FIRE5_2_C),
          head(Ids::IDS_FIRE2_2_C, "FireC1.png", Ids::IDS_FIRE3_2_COLOR_2, "FireC2.png", "CMYK (1 - 9)",
               Ids::IDS_FIRE5_2_C),
          head(Ids::IDS_FIRE2_2_W, "FireW1.png", Ids::IDS_FIRE3_2_WHITE_1, "FireW2.png", "W (1 - 9)",
               Ids::IDS_FIRE5_2_W),
          head(Ids::IDS_FIRE2_2_W, "FireW1.png", Ids::IDS_FIRE3_2_WHITE_2, "FireW2.png", "W (1 - 9)",
               Ids::IDS_FIRE5_2_W),
          head(Ids::IDS_FIRE2_2_S, "FireS1.png", Ids::IDS_FIRE3_2_SPECIAL_1, "FireS2.png", "SP (1 - 9)",
               Ids::IDS_FIRE5_2_S),
          head(Ids::IDS_FIRE2_2_S, "FireS1.png", Ids::IDS_FIRE3_2_SPECIAL_2, "FireS2.png", "SP (1 - 9)",
               Ids::IDS_FIRE5_2_S),
      }};
  return table;
}

// Calling table() here is possible because it is static and needs no finished FirePages object.
FirePages::FirePages(AdjustOperations& operations) : AdjustPages(operations, table()) {}

// Step 4 is the valueStep of the table. The popup is shared by all heads, so it goes back to no
// change at each start; otherwise the patch number picked for one head would still stand there for
// the next.
void FirePages::startStep(int step) {
  if (step == 4) selectNoChange("popup4Number");
}

// Leaving step 2 resets the chosen head and prints its pattern; leaving step 4 sends the patch
// number read from that print. Both act on choice(), the head selected on step 1.
bool FirePages::stopStep(int step) {
  if (step == 2) {
    // Read once, so that the reset and the done bit concern the same head. For h = 2 and a done
    // set of 0b1111, the mask ~(1 << 2) leaves 0b1011: white 1 counts as not done and has to be
    // adjusted again before the required heads are complete.
    const int h = choice();
    // The code is kept instead of being returned through passed() at once, because the done bit
    // must be cleared on failure too.
    const int code = ops().resetFireAndSendCheckFire(h);
    ops().showAlertIf(code);
    // The reset has cleared the head's adjustment, printed or not.
    ops().setFireDone(ops().getFireDone() & ~(1 << h));
    // Reported only after the done bit has been updated, so a failed print still leaves the head
    // marked as not done.
    return code == 0;
  }
  // The same head as in step 2, now with its patch number; a failure is returned as false and the
  // head's done bit is not touched here.
  if (step == 4) return passed(ops().adjustFire(choice(), selectedValue("popup4Number")));
  return true;
}

}  // namespace vemra::mainte
