// The V-rating and serial number page set's logic.
#include "apps/maintenance/vrate_pages.h"

#include <cctype>
#include <regex>

#include "apps/wizard/localize.h"

namespace vemra::mainte {
namespace {

// Takes the operator through choosing a head, entering its serial number and V-rating, and a
// closing page. A bit mask held by the operations object, bit h for head h, records which heads
// are done and drives the status labels, the preselected row and the choice of the next page.
// Leaving step 0 fetches the ratings into vrate_, and entering step 1 shows the chosen head's one.
// Step 1's Next runs stopHead, then returns to step 0 until the required bits are all set.
constexpr int kVrateStepHead = 0;
constexpr int kVrateStepValues = 1;
constexpr int kVrateStepDone = 2;

constexpr Ids kHeadTitles[kVRateHeads] = {Ids::IDS_HEAD_COLOR_1, Ids::IDS_HEAD_COLOR_2,   Ids::IDS_HEAD_WHITE_1,
                                          Ids::IDS_HEAD_WHITE_2, Ids::IDS_HEAD_SPECIAL_1, Ids::IDS_HEAD_SPECIAL_2};
// The serial number's form and the demo sample of each head group.
constexpr const char* kSerialForms[3] = {"[6][C][A-Z][0-9]{4,4}", "[6][W][A-Z][0-9]{4,4}", "[6][S][A-Z][0-9]{4,4}"};
// Both tables are indexed by head / 2: heads 0 and 1 use entry 0, 2 and 3 entry 1, 4 and 5 entry
// 2. Each sample matches the form at its own index, so a demo serial passes serialMatchesHead
// unedited.
constexpr const char* kDemoSerials[3] = {"6CA1234", "6WA1234", "6SA1234"};

}  // namespace

std::string normalizeSerial(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    // Only a three-byte UTF-8 lead with both following bytes present is decoded; a sequence cut
    // off at the end falls through and is copied byte by byte.
    if (b0 >= 0xE0 && b0 < 0xF0 && i + 2 < text.size()) {
      const auto b1 = static_cast<unsigned char>(text[i + 1]);
      const auto b2 = static_cast<unsigned char>(text[i + 2]);
      // Full-width "a" is EF BD 81, which gives 0xFF41; less 0xFEE0 that is 0x61, and toupper
      // makes it "A".
      const unsigned cp = ((b0 & 0x0Fu) << 12) | ((b1 & 0x3Fu) << 6) | (b2 & 0x3Fu);
      if (cp >= 0xFF01 && cp <= 0xFF5E) {  // full-width forms of "!" to "~"
        out += static_cast<char>(std::toupper(static_cast<int>(cp - 0xFEE0)));
        i += 2;
        continue;
      }
      if (cp == 0x3000) {  // ideographic space
        out += ' ';
        i += 2;
        continue;
      }
    }
    // Bytes from 0x80 up are copied unchanged, so toupper cannot alter parts of other multi-byte
    // characters.
    out += static_cast<char>(b0 < 0x80 ? std::toupper(b0) : b0);
  }
  // Trimming comes after the conversion, so ideographic spaces at the ends go too.
  const auto first = out.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = out.find_last_not_of(" \t\r\n");
  return out.substr(first, last - first + 1);
}

bool serialMatchesHead(std::string_view serial, int head) {
  if (head < 0 || head >= static_cast<int>(kVRateHeads)) return false;
  const std::regex form(kSerialForms[head / 2]);
  return std::regex_match(serial.begin(), serial.end(), form);
}

void VRatePages::viewDidLoad() {
  // Filled only while empty, so a second load adds no duplicates. Item i stands for 17 - i, which
  // startPage and stopHead rely on.
  if (popup2VRate && popup2VRate->itemCount() == 0) {
    for (int v = kVRateHighest; v >= kVRateLowest; --v) popup2VRate->addItem(std::to_string(v), v);
  }
  NSWizardPages::viewDidLoad();
}

void VRatePages::setLanguage() {
  const auto& s = strings();
  using wizard::localizeControl;
  localizeControl(label1Step, s, idsKey(Ids::IDS_STEP1));
  localizeControl(label1Title, s, idsKey(Ids::IDS_VRATING1_1));
  localizeControl(label1Message, s, idsKey(Ids::IDS_VRATING1_2));
  for (std::size_t h = 0; h < kVRateHeads; ++h) localizeControl(radio1Head[h], s, idsKey(kHeadTitles[h]));
  localizeControl(label2Step, s, idsKey(Ids::IDS_STEP2));
  localizeControl(label2Title, s, idsKey(Ids::IDS_VRATING2_1));
  localizeControl(label2Message, s, idsKey(Ids::IDS_VRATING2_2));
  localizeControl(label2Select, s, idsKey(Ids::IDS_VRATING2_6));
  localizeControl(label2Number, s, idsKey(Ids::IDS_VRATING2_5));
  localizeControl(label2VRate, s, idsKey(Ids::IDS_VRATING2_3));
  localizeControl(label3Step, s, idsKey(Ids::IDS_STEP3));
  localizeControl(label3Title, s, idsKey(Ids::IDS_RADIO_VRATING));
  localizeControl(label3Message, s, idsKey(Ids::IDS_VRATING_TO_MAIN));
}

int VRatePages::selectedHead() const {
  const int row = matrix1Head ? matrix1Head->selectedRow() : -1;
  return row >= 0 && row < static_cast<int>(kVRateHeads) ? row : 0;
}

void VRatePages::textDidChange() {
  // Only the first change after the step is entered updates the buttons; the text itself is not
  // checked until stopHead.
  if (step2next_) return;
  step2next_ = true;
  adjustWizardButton();
}

void VRatePages::startPage(int step) {
  if (step == kVrateStepHead) {
    const int done = ops_.getVRateDone();
    for (std::size_t h = 0; h < kVRateHeads; ++h) {
      wizard::localizeControl(label1Head[h], strings(),
                              idsKey((done & (1 << h)) ? Ids::IDS_DONE : Ids::IDS_NOT_DONE));
    }
    int first = 0;
    // Only the four required heads are searched: a mask of 0x03 preselects head 2, and with all
    // four done the choice falls back to head 0.
    for (int h = 0; h < 4; ++h) {
      if (!(done & (1 << h))) {
        first = h;
        break;
      }
    }
    if (matrix1Head) matrix1Head->selectCell(first, 0);
    return;
  }
  if (step != kVrateStepValues) return;
  const int h = selectedHead();
  step2next_ = ops_.getDemoMode();
  if (label2Head) label2Head->setText(radio1Head[static_cast<std::size_t>(h)] ? radio1Head[static_cast<std::size_t>(h)]->text() : "");
  if (text2Number) text2Number->setText(step2next_ ? kDemoSerials[h / 2] : "");
  // A value the popup does not list selects nothing: the operator must choose.
  const int v = vrate_[static_cast<std::size_t>(h)];
  // The inverse of stopHead's mapping: a rating of 12 selects item 17 - 12 = 5.
  if (popup2VRate) popup2VRate->selectItem(v >= kVRateLowest && v <= kVRateHighest ? kVRateHighest - v : -1);
  if (text2Number) text2Number->onTextChanged([this] { textDidChange(); });
}

bool VRatePages::stopPage(int step) {
  if (step != kVrateStepHead) return true;
  // A first entry of -1 means the ratings are not loaded yet. Once it holds a rating, later visits
  // skip the fetch and keep what stopHead stored.
  if (vrate_[0] != -1) return true;
  const int result = ops_.getVRate(vrate_[0], vrate_[1], vrate_[2], vrate_[3], vrate_[4], vrate_[5]);
  ops_.showAlertIf(result);
  return result == 0;
}

// Checks the serial and the choice before anything is sent, then sends the serial, then the
// rating, and sets the done bit last, so a failed send never marks the head done.
bool VRatePages::stopHead() {
  if (text2Number) text2Number->onTextChanged({});
  const int h = selectedHead();
  const std::string serial = normalizeSerial(text2Number ? text2Number->text() : "");
  if (!serialMatchesHead(serial, h)) {
    ops_.showAlert(kHeadSerialInvalid);
    if (text2Number) text2Number->selectAllText();
    return false;
  }
  const int item = popup2VRate ? popup2VRate->selectedIndex() : -1;
  if (item < 0) return false;  // Next is not offered without a choice
  if (const int result = ops_.setHeadNo(serial, h); result != 0) {
    ops_.showAlert(result);
    return false;
  }
  const int v = kVRateHighest - item;
  vrate_[static_cast<std::size_t>(h)] = v;
  if (const int result = ops_.setVRate(v, h); result != 0) {
    ops_.showAlert(result);
    return false;
  }
  ops_.setVRateDone(ops_.getVRateDone() | (1 << h));
  return true;
}

void VRatePages::adjustWizardButton() {
  const bool chosen = popup2VRate && popup2VRate->selectedIndex() >= 0;
  // On step 1, Next is left out until the serial has been typed in, or prefilled in demo mode, and
  // a rating is selected.
  if (page() == kVrateStepValues && (!step2next_ || !chosen)) {
    runCallback(wizard::kButtonClose | wizard::kButtonBack);
    return;
  }
  adjustWizardButtonEx();
}

void VRatePages::actionWizardButton(int button, int step) {
  if (button == wizard::kButtonNext && step == kVrateStepValues) {
    if (!stopHead()) return;
    // The mask ignores heads 4 and 5: 0x37 gives 0x07 and returns to the head choice, while 0x0F
    // goes on to the closing page.
    const bool allDone = (ops_.getVRateDone() & kVRateRequiredHeads) == kVRateRequiredHeads;
    selectPage(allDone ? kVrateStepDone : kVrateStepHead, true);
    return;
  }
  actionWizardButtonEx(button, step);
}

}  // namespace vemra::mainte
