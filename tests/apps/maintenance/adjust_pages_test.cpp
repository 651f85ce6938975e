// The adjustment page sets' tables at load: every outlet a table names must be
// bound by the view, as a control of its kind, or the page set fails when its
// view is loaded instead of leaving the control untouched.
#include <gtest/gtest.h>

#include <stdexcept>

#include "adjust_pages_fixture.h"
#include "apps/maintenance/color_pages.h"
#include "apps/maintenance/feed_pages.h"
#include "apps/maintenance/fire_pages.h"
#include "apps/maintenance/pos_pages.h"
#include "apps/maintenance/same_pages.h"

namespace vemra::mainte {
namespace {

using namespace controls;

// A page set of any table.
class TablePages : public AdjustPages {
 public:
  using AdjustPages::AdjustPages;
};

// Two steps: a confirmation and a result question.
AdjustPagesTable twoSteps() {
  return {"TwoSteps",
          {{heading("label0Step", Ids::IDS_STEP1), check("check0Finish", Ids::IDS_FIRE0_3, ControlAction::Confirm)},
           resultQuestion(heading("label6Step", Ids::IDS_STEP2), title("label6Title", Ids::IDS_FIRE6_1),
                          Ids::IDS_FIRE6_2, text("label6GoodMessage", Ids::IDS_FIRE_EXAM2_1),
                          text("label6BadMessage", Ids::IDS_FIRE_EXAM2_2))},
          withResultQuestion({.confirmStep = 0, .confirmCheck = "check0Finish", .valueStep = 1, .resultStep = 1}),
          {{{"label6GoodMessage", Ids::IDS_FIRE2_2_C}}}};
}

class AdjustTableTest : public ::testing::Test {
 protected:
  // Loads the view of a page set of the table; the error, empty when it loaded.
  std::string load(const AdjustPagesTable& table) {
    testing::FakeAdjustView<TablePages> pages(ops, table);
    pages.setSheet(&sheet);
    try {
      pages.loadViewIfNeeded();
    } catch (const std::logic_error& e) {
      return e.what();
    }
    return {};
  }

  testing::FakeHost host;
  testing::FakeServices desktop;
  testing::StrictAdjustOperations ops;
  wizard::NSWizardSheet sheet{host, desktop.services, [](int) {}, [] {}};
};

TEST_F(AdjustTableTest, OutletsTheViewDidNotBindFailAtLoad) {
  EXPECT_EQ(load(twoSteps()), "") << "every name bound";
  struct Case {
    const char* what;
    void (*change)(AdjustPagesTable&);
    const char* error;
  };
  const Case cases[] = {
      {"confirmation", [](AdjustPagesTable& t) { t.flow.confirmCheck = "check9Finish"; },
       "TwoSteps names the outlet check9Finish, which its view did not bind"},
      {"result question", [](AdjustPagesTable& t) { t.flow.resultMatrix = "matrix5Result"; },
       "TwoSteps names the outlet matrix5Result, which its view did not bind"},
      {"readjust", [](AdjustPagesTable& t) { t.flow.readjustButton = "button5Readjust"; },
       "TwoSteps names the outlet button5Readjust, which its view did not bind"},
      {"choice status", [](AdjustPagesTable& t) { t.flow.choiceStatus = {"label1Color"}; },
       "TwoSteps names the outlet label1Color, which its view did not bind"},
      {"choice content", [](AdjustPagesTable& t) { t.choices[0].push_back({"label3Message", Ids::IDS_FIRE3_1}); },
       "TwoSteps names the outlet label3Message, which its view did not bind"},
      {"wrong kind", [](AdjustPagesTable& t) { t.flow.resultMatrix = "check0Finish"; },
       "TwoSteps names the outlet check0Finish as a control of another kind"},
      {"picture in a text", [](AdjustPagesTable& t) { t.choices[0].push_back({"label6Note", std::nullopt, "x.png"}); },
       "TwoSteps names the outlet label6Note as a control of another kind"},
  };
  for (const Case& c : cases) {
    AdjustPagesTable table = twoSteps();
    c.change(table);
    EXPECT_EQ(load(table), c.error) << c.what;
  }
}

TEST_F(AdjustTableTest, EveryPageSetsTableLoads) {
  for (const AdjustPagesTable* table : {&ColorPages::table(), &FirePages::table(), &SamePages::table(),
                                        &FeedPages::table(), &PosPages::table()}) {
    EXPECT_EQ(load(*table), "") << table->name;
  }
}

}  // namespace
}  // namespace vemra::mainte
