// The print position adjustment's steps, its medium table and hooks.
#include "apps/maintenance/pos_pages.h"

namespace vemra::mainte {
namespace {

using namespace controls;

// Describes the position adjustment as a table of seven steps plus one set of texts and pictures
// per medium, and adds the hooks that talk to the printer. The medium chosen on leaving step 0 is
// sent on and picks the language type for what follows. Step 1 sends the print request, and step 3
// checks the offsets and sends them. Steps count from 0 in the code, so step 3 is the page headed
// IDS_STEP4.
std::vector<ChoiceContent> medium(Ids print, Ids second, const char* printImage, const char* readImage, const char* bad,
                                  const char* good) {
  // The names must match outlets declared in the step table below. An entry with nullopt carries a
  // picture and no text id. The pictures for reading the pattern and for a bad result are both
  // used twice: image2 and image4 share one, image3 and image5Bad the other.
  return {{"label1Message", print},
          {"label4Message", second},
          {"image1", std::nullopt, printImage},
          {"image2", std::nullopt, readImage},
          {"image4", std::nullopt, readImage},
          {"image3", std::nullopt, bad},
          {"image5Bad", std::nullopt, bad},
          {"image5Good", std::nullopt, good}};
}

}  // namespace

// Builds the table on the first call and returns the same object from then on, so references to it
// stay valid while the program runs.
const AdjustPagesTable& PosPages::table() {
  // The position of a list is its step number, which the hooks and the settings after the lists
  // rely on: valueStep 3 is the list with popup3X and popup3Y. Within a list, a panel has to stand
  // before the controls placed on it and a matrix before its cells, because the view builder works
  // from front to back and skips a control whose panel or matrix it has not met.
  static const AdjustPagesTable table{
      "PosPages",
      {
          {heading("label0Step", Ids::IDS_STEP1), title("label0Title", Ids::IDS_POS1_1),
           text("label0Message", Ids::IDS_POS1_2), matrix("matrix0Background", 1),
           cell("radio0Tshirt", Ids::IDS_RADIO_TSHIRT), cell("radio0Paper", Ids::IDS_RADIO_PAPER)},
          {heading("label1Step", Ids::IDS_STEP2), title("label1Title", Ids::IDS_FIRE2_1), text("label1Message"),
           text("label1Note", Ids::IDS_FIRE2_4), text("label1Memo", Ids::IDS_POS2_6),
           text("label1Caution", Ids::IDS_CAUTION), check("check1Reset", Ids::IDS_POS2_RESET), image("image1")},
          {heading("label2Step", Ids::IDS_STEP3), title("label2Title", Ids::IDS_FIRE3_1),
           text("label2Message", Ids::IDS_POS3_2), text("label2Note", Ids::IDS_FIRE3_3), image("image2")},
          {heading("label3Step", Ids::IDS_STEP4), title("label3Title", Ids::IDS_POS4_1),
           text("label3Message", Ids::IDS_POS4_2), text("label3X", Ids::IDS_POS4_YOKO),
           popup("popup3X", kPositionXScale), text("label3Y", Ids::IDS_POS4_TATE),
           popup("popup3Y", kPositionYScale), text("label3Note", Ids::IDS_NEXT),
           button("button3Example", Ids::IDS_EXAMPLE, ControlAction::Example, "panel3Example"), panel("panel3Example"),
           on("panel3Example", text("label3Print", Ids::IDS_POS_EXAM1_1)), on("panel3Example", image("image3")),
           on("panel3Example", button("label3Close", Ids::IDS_CLOSE, ControlAction::ClosePanel))},
          {heading("label4Step", Ids::IDS_STEP5), title("label4Title", Ids::IDS_FIRE5_1), text("label4Message"),
           text("label4Note", Ids::IDS_FIRE3_3), image("image4")},
          {heading("label5Step", Ids::IDS_STEP6), title("label5Title", Ids::IDS_POS6_1),
           text("label5Message", Ids::IDS_POS6_2), matrix("matrix5Result", 2, ControlAction::Result),
           cell("radio5Yes", Ids::IDS_YES), cell("radio5No", Ids::IDS_NO), text("label5Note", Ids::IDS_NEXT),
           button("button5Readjust", Ids::IDS_FIRE6_READJUST, ControlAction::Readjust),
           button("button5Example", Ids::IDS_EXAMPLE, ControlAction::Example, "panel5Example"),
           text("label5ReturnTitle", Ids::IDS_FIRE6_5),
           button("button5Return", Ids::IDS_FIRE6_RETURN, ControlAction::Return), panel("panel5Example"),
           on("panel5Example", title("label5GoodTitle", Ids::IDS_FIRE_EXAM2_GOOD)),
           on("panel5Example", text("label5GoodMessage", Ids::IDS_POS_EXAM2_1)),
           on("panel5Example", image("image5Good")),
           on("panel5Example", title("label5BadTitle", Ids::IDS_FIRE_EXAM2_BAD)),
           on("panel5Example", text("label5BadMessage", Ids::IDS_POS_EXAM2_2)), on("panel5Example", image("image5Bad")),
           on("panel5Example", button("button5Close", Ids::IDS_CLOSE, ControlAction::ClosePanel))},
          {heading("label6Step", Ids::IDS_STEP7), title("label6Title", Ids::IDS_RADIO_POS),
           text("label6Message", Ids::IDS_POS_ALLDONE)},
      },
      {.valueStep = 3,
       .secondPrintStep = 4,
       .resultStep = 5,
       .resultMatrix = "matrix5Result",
       .readjustButton = "button5Readjust",
       .resultNote = "label5Note",
       .returnStep = 0,
       .returnChecks = false,
       .backRestarts = 1u << 2},
      {
          medium(Ids::IDS_POS2_2_A, Ids::IDS_POS5_2_A, "Pos1.png", "Pos2.png", "sample12.png", "sample13.png"),
          medium(Ids::IDS_POS2_2_B, Ids::IDS_POS5_2_B, "Pos3.png", "Pos4.png", "sample14.png", "sample15.png"),
      }};
  return table;
}

// The table can be passed to the base here, before this object is complete, because table() is
// static.
PosPages::PosPages(AdjustOperations& operations) : AdjustPages(operations, table()) {}

void PosPages::setLanguage() {
  AdjustPages::setLanguage();
  // A T-shirt unless the operator says paper.
  if (auto* m = outlet<wizard::MatrixControl>("matrix0Background")) m->selectCell(0, 0);
  // Language type 0 goes with the cell just selected; both must change together, or the texts
  // would describe another medium than the one marked.
  setLanguageType(0);
}

void PosPages::startStep(int step) {
  // The reset is cleared on each entry, so a tick from an earlier round does not reset the
  // correction again.
  if (step == 1) setOn("check1Reset", false);
  // Both offsets go back to no change on each entry. They are corrections to the present position,
  // so a value left from the last round would be applied a second time.
  if (step == 3) {
    selectNoChange("popup3X");
    selectNoChange("popup3Y");
  }
}

bool PosPages::stopStep(int step) {
  switch (step) {
    case 0: {
      const int row = selectedRow("matrix0Background");
      // Row 0 is the T-shirt and gives 0, as does a negative row; a row above 0 gives 1 for paper.
      const int paper = row > 0 ? 1 : 0;
      ops().setPosBack(paper);
      setLanguageType(paper);
      return true;
    }
    case 1:
      return passed(ops().sendCheckPos(isOn("check1Reset")));
    case 3: {
      std::int8_t current = 0;
      // The range applies to the resulting position and not to the offset, so the present position
      // is read first. If that fails, the code is shown and nothing is sent.
      if (const int code = ops().getPositionX(current); code != 0) {
        ops().showAlert(code);
        return false;
      }
      // With a current position of 60, an offset of 3 gives 63 and is sent; an offset of 5 gives
      // 65, which shows kPositionOutOfRange and sends nothing. The sum is formed as int, so it
      // cannot wrap round in the eight bits of current.
      const int x = selectedValue("popup3X");
      const int y = selectedValue("popup3Y");
      // Only the horizontal position has a range the printer can hold.
      if (const int after = current + x; after < kPositionMin || after > kPositionMax) {
        ops().showAlert(kPositionOutOfRange);
        return false;
      }
      return passed(ops().adjustPos(x, y));
    }
    default:
      return true;
  }
}

}  // namespace vemra::mainte
