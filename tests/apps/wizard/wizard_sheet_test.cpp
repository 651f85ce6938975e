// The wizard framework's rules: the button masks of the base and Ex rules,
// where each button leads, which hooks run, and how the sheet swaps page sets.
#include <gtest/gtest.h>

#include "apps/wizard/wizard_sheet.h"
#include "wizard_fakes.h"

namespace vemra::wizard {
namespace {

using testing::FakeHost;
using testing::FakeServices;
using testing::FakeSteps;

// A page set that records its hooks; stopPage answers what the test says.
class RecordingPages : public NSWizardPages {
 public:
  // useEx picks the rule that both button overrides below forward to, so one class serves the
  // tests of either rule.
  explicit RecordingPages(int steps, bool useEx = false) : steps_(steps), useEx_(useEx) {}
  void setLanguage() override { log.push_back("language"); }
  void startPage(int step) override { log.push_back("start " + std::to_string(step)); }
  bool stopPage(int step) override {
    // Logged before the answer is given, so a refused stop still shows in the log.
    log.push_back("stop " + std::to_string(step));
    return allowStop;
  }
  void viewWillAppear() override { log.push_back("appear"); }
  void adjustWizardButton() override {
    if (useEx_) {
      adjustWizardButtonEx();
    } else {
      // The qualified name is needed: a plain call would come back to this override and recurse
      // without end.
      NSWizardPages::adjustWizardButton();
    }
  }
  void actionWizardButton(int button, int step) override {
    if (useEx_) {
      actionWizardButtonEx(button, step);
    } else {
      NSWizardPages::actionWizardButton(button, step);
    }
  }

  std::vector<std::string> log;
  bool allowStop = true;

 protected:
  void loadView() override {
    log.push_back("load");
    // The base works on the steps through this pointer, which refers to a member of this object;
    // page sets must therefore stay where they were created.
    _tab = &steps_;
  }

 private:
  FakeSteps steps_;
  bool useEx_;
};

class WizardSheetTest : public ::testing::Test {
 protected:

  std::shared_ptr<RecordingPages> show(int steps, bool useEx = false) {
    auto pages = std::make_shared<RecordingPages>(steps, useEx);
    sheet.setPages(pages);
    // Clears what showing the set has logged and reported, so a test sees only the effects of its
    // own calls.
    pages->log.clear();
    values.clear();
    return pages;
  }

  FakeServices fakes;
  FakeHost host;
  std::vector<int> values;
  int terminated = 0;
  // Declared last because it refers to the members above, and so destroyed before them. Masks and
  // page codes both arrive through the first callback.
  NSWizardSheet sheet{host, fakes.services, [this](int v) { values.push_back(v); }, [this] { ++terminated; }};
};

TEST_F(WizardSheetTest, BaseMaskOffersFinishOnTheLastStepAndBackPastTheFirst) {
  struct Case {
    int steps, step, mask;
  };
  // The masks are sums: of three steps, the first gives 5 and the middle one 7, so Back is 2. The
  // last gives 11, trading Next (4) for Finish (8). A single step is first and last at once and
  // gives 1 + 8 = 9.
  for (const Case c : {Case{1, 0, 9}, Case{3, 0, 5}, Case{3, 1, 7}, Case{3, 2, 11}, Case{2, 1, 11}}) {
    auto pages = show(c.steps);
    pages->selectPage(c.step, false);
    // Selecting step 0 while it is already selected must report a mask too; back() below needs at
    // least one value.
    ASSERT_FALSE(values.empty());
    EXPECT_EQ(values.back(), c.mask) << c.steps << " steps, step " << c.step;
  }
}

TEST_F(WizardSheetTest, ShowingAPageSetLoadsItOnceAndReportsItsButtons) {
  auto pages = std::make_shared<RecordingPages>(3);
  sheet.setPages(pages);
  // Loading comes first since it provides the steps that the later hooks and the mask depend on.
  EXPECT_EQ(pages->log, (std::vector<std::string>{"load", "language", "start 0", "appear"}));
  EXPECT_EQ(values, std::vector<int>{5});
  EXPECT_EQ(pages->sheet(), &sheet);
  EXPECT_TRUE(pages->isInWindow());
  ASSERT_EQ(host.shown.size(), 1u);

  // The same set again: nothing happens, not even a mask.
  pages->log.clear();
  values.clear();
  sheet.setPages(pages);
  EXPECT_TRUE(pages->log.empty());
  EXPECT_TRUE(values.empty());

  // Another set replaces it; shown again later, the first is not loaded anew.
  auto other = std::make_shared<RecordingPages>(1);
  sheet.setPages(other);
  EXPECT_FALSE(pages->isInWindow());
  EXPECT_EQ(host.shown, std::vector<NSWizardPages*>{other.get()});
  pages->log.clear();
  sheet.setPages(pages);
  // Loading, language and the start of step 0 belong to the first showing only; appearing is
  // repeated each time.
  EXPECT_EQ(pages->log, std::vector<std::string>{"appear"});
}

TEST_F(WizardSheetTest, NoPageSetClearsTheHostAndLeavesTheButtons) {
  show(2);
  sheet.setPages(nullptr);
  EXPECT_TRUE(host.shown.empty());
  EXPECT_TRUE(values.empty());
  sheet.actionNextButton();  // nothing to forward to
  EXPECT_TRUE(values.empty());
}

TEST_F(WizardSheetTest, NextLeavesAStepOnlyWhenItsStopAgrees) {
  auto pages = show(3);
  sheet.actionNextButton();
  // The step being left is asked before the new one starts, each hook with its own step number.
  EXPECT_EQ(pages->log, (std::vector<std::string>{"stop 0", "start 1"}));
  EXPECT_EQ(pages->page(), 1);
  EXPECT_EQ(values, std::vector<int>{7});

  pages->log.clear();
  values.clear();
  pages->allowStop = false;
  sheet.actionNextButton();
  EXPECT_EQ(pages->log, std::vector<std::string>{"stop 1"});
  EXPECT_EQ(pages->page(), 1);
  EXPECT_TRUE(values.empty()) << "a refused step keeps its buttons";
}

TEST_F(WizardSheetTest, BackRunsNoHook) {
  auto pages = show(3);
  // Moves there without hooks, so the Back press below starts from the last step.
  pages->selectPage(2, false);
  pages->log.clear();
  values.clear();
  sheet.actionBackButton();
  EXPECT_TRUE(pages->log.empty());
  EXPECT_EQ(pages->page(), 1);
  EXPECT_EQ(values, std::vector<int>{7});
}

TEST_F(WizardSheetTest, FinishAsksTheStopAndDoesNothingElse) {
  auto pages = show(2);
  pages->selectPage(1, false);
  pages->log.clear();
  values.clear();
  sheet.actionFinishButton();
  EXPECT_EQ(pages->log, std::vector<std::string>{"stop 1"});
  EXPECT_TRUE(values.empty());
  EXPECT_EQ(terminated, 0);
}

TEST_F(WizardSheetTest, SelectPageWithCheckRunsStopAndStartWithoutOnlyMoves) {
  auto pages = show(4);
  sheet.selectPage(2, true);
  // A jump asks only the step left and starts only the step reached; step 1 in between sees
  // nothing.
  EXPECT_EQ(pages->log, (std::vector<std::string>{"stop 0", "start 2"}));
  EXPECT_EQ(values, std::vector<int>{7});
  pages->log.clear();
  values.clear();
  sheet.selectPage(3, false);
  EXPECT_TRUE(pages->log.empty());
  EXPECT_EQ(values, std::vector<int>{11});
  pages->allowStop = false;
  values.clear();
  // The refusal comes from step 3, the one being left, so the selection stays there and no mask is
  // sent.
  sheet.selectPage(0, true);
  EXPECT_EQ(pages->page(), 3);
  EXPECT_TRUE(values.empty());
}

TEST_F(WizardSheetTest, CloseEndsTheProgramInBothRules) {
  show(2);
  sheet.actionCloseButton();
  // The count goes on through both page sets because they share one sheet and its terminate
  // callback.
  EXPECT_EQ(terminated, 1);
  show(2, true);
  sheet.actionCloseButton();
  EXPECT_EQ(terminated, 2);
}

TEST_F(WizardSheetTest, ExRuleOffersCloseBackNextOnEveryStep) {
  auto pages = show(3, true);
  for (int step = 0; step < 3; ++step) {
    // Cleared in each round, so the comparison also proves that one selection reports exactly one
    // mask.
    values.clear();
    pages->selectPage(step, false);
    EXPECT_EQ(values, std::vector<int>{7}) << "step " << step;
  }
}

TEST_F(WizardSheetTest, ExRuleLeavesForTheMainPageAtBothEnds) {
  auto pages = show(3, true);
  // Back on the first step.
  sheet.actionBackButton();
  // Back is offered even on step 0 here because it leads out to the main page; the step is not
  // asked first.
  EXPECT_EQ(values, std::vector<int>{kMainPageCode});
  EXPECT_TRUE(pages->log.empty());

  // Next through the steps, then past the last one.
  values.clear();
  sheet.actionNextButton();
  sheet.actionNextButton();
  EXPECT_EQ(pages->page(), 2);
  // One mask for each move, 0 to 1 and 1 to 2. The last step keeps 7, as Next is still the way out
  // of it.
  EXPECT_EQ(values, (std::vector<int>{7, 7}));
  values.clear();
  pages->log.clear();
  sheet.actionNextButton();
  // No start follows, as there is no step 3. The callback only records the code, so the set stays
  // on step 2 and the presses below act on the last step again.
  EXPECT_EQ(pages->log, std::vector<std::string>{"stop 2"});
  EXPECT_EQ(values, std::vector<int>{kMainPageCode});

  // A refused last step stays.
  values.clear();
  pages->allowStop = false;
  sheet.actionNextButton();
  // Finish has to ask the stop as Next does; with both refused, no code is sent.
  sheet.actionFinishButton();
  EXPECT_TRUE(values.empty());

  // Finish accepted leaves too.
  pages->allowStop = true;
  sheet.actionFinishButton();
  EXPECT_EQ(values, std::vector<int>{kMainPageCode});
}

TEST_F(WizardSheetTest, ExRuleBackMovesWithoutAskingTheStep) {
  auto pages = show(3, true);
  pages->selectPage(2, false);
  pages->log.clear();
  values.clear();
  sheet.actionBackButton();
  EXPECT_EQ(pages->page(), 1);
  EXPECT_TRUE(pages->log.empty());
  EXPECT_EQ(values, std::vector<int>{7});
}

TEST_F(WizardSheetTest, APageSetMayReplaceItselfFromItsOwnButton) {
  // Back on step 0 of an Ex page set shows the main page through the
  // callback, which drops the page set while its handler still runs.
  std::shared_ptr<RecordingPages> main = std::make_shared<RecordingPages>(1);
  // The callback captures by reference because it names the sheet still being built by this very
  // statement. No terminate callback is given, so this test must not press Close.
  NSWizardSheet own{host, fakes.services, [&](int v) {
                      if (v == kMainPageCode) own.setPages(main);
                    },
                    nullptr};
  // The test keeps no pointer to this set, unlike those from show(). Once the callback swaps in
  // the main page, nothing in the test keeps the old set alive while its button handler is still
  // returning.
  own.setPages(std::make_shared<RecordingPages>(2, true));
  own.actionBackButton();
  EXPECT_EQ(own.pages(), main.get());
}

}  // namespace
}  // namespace vemra::wizard
