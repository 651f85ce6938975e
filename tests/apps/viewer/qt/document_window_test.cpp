// The document window under Qt's offscreen platform: titled and untitled
// windows, the layer choice and white check, the summary, the rulers and the
// zoom, the garment colour rendered on the worker with the latest request
// winning, small windows, and screenshots of a white-and-colour document on a
// dark garment by layer.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QShortcut>
#include <cmath>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include "apps/viewer/save_copy.h"

#include "viewer/qt/viewer_qt_fixture.h"

namespace vemra::viewer::qt {
namespace {

namespace fs = std::filesystem;
using namespace viewer::testing;
using vemra::testing::offscreenApplication;
using vemra::testing::settle;
using vemra::testing::waitFor;

class DocumentWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { offscreenApplication(); }
  std::unique_ptr<DocumentWindow> open(Kind kind, bool titled, int inches = 2, QImage firstPicture = {}) {
    return openPath(writePrintFile(kind, folder_.path(), std::string(kindName(kind)) + ".qovm", inches), titled,
                    std::move(firstPicture));
  }
  std::unique_ptr<DocumentWindow> openPath(const fs::path& path, bool titled, QImage firstPicture = {}) {
    auto model = std::make_shared<QopString>(path.string(), viewerStrings());
    EXPECT_EQ(model->loadData(), 0);
    DocumentServices services{viewerStrings(), dialogs_, delivery_, [] {}, [](const QStringList&) {}, {}, save_,
                              saveCancelAfter_};
    // The file is read through its descriptor: a cache file's without following links.
    auto loaded = std::make_shared<const CacheFile>(
        *CacheFile::open(path.string(), titled ? CacheFile::Links::Followed : CacheFile::Links::Refused));
    auto window = std::make_unique<DocumentWindow>(model, QString::fromStdString(path.string()), loaded, titled,
                                                   services, std::move(firstPicture));
    window->show();
    settle();
    return window;
  }
  // The colour shown at a place of the preview (fractions of the page).
  static QColor shownAt(DocumentWindow& w, double fx, double fy) {
    const QImage& image = w.imageView()->image();
    return image.pixelColor(static_cast<int>(fx * image.width()), static_cast<int>(fy * image.height()));
  }
  TempFolder folder_{"window"};
  FakeDialogs dialogs_;
  FakePrinters printers_;
  PrintDelivery delivery_ = printers_.delivery();
  // The save's copy (saveCopy when none).
  std::function<std::string(const CacheFile&, const std::string&, std::stop_token)> save_;
  std::chrono::milliseconds saveCancelAfter_ = kSaveCancelAfter;
};

TEST_F(DocumentWindowTest, TitledAndUntitledWindowsOfferTheirOwnButtons) {
  auto titled = open(Kind::WhiteColour, true);
  EXPECT_TRUE(titled->buttonSend()->isVisible());
  EXPECT_EQ(titled->buttonSend()->text(), "Print");
  EXPECT_EQ(titled->buttonFile()->text(), "Open...");
  EXPECT_TRUE(titled->buttonSend()->isEnabled());
  auto untitled = open(Kind::WhiteOnly, false);
  EXPECT_FALSE(untitled->buttonSend()->isVisible());
  EXPECT_EQ(untitled->buttonFile()->text(), "Save...");
  EXPECT_EQ(untitled->windowTitle(), "white only");
  untitled->buttonFile()->setFocus();
  // Return presses the save button of an untitled window: the save panel opens.
  dialogs_.saveAnswer.reset();
  emit untitled->findChild<QShortcut*>()->activated();
  EXPECT_EQ(dialogs_.suggestedNames, QStringList{"white only"});
}

// A save's copy runs on a thread of its own (here held until the test lets
// it go): meanwhile the window answers, says that it saves, keeps its buttons
// from a second save or a close, and does not close; then it closes, the file
// saved. A window that goes away while it saves (the program ends) stops the
// copy, leaving the destination as it was, and does not wait for it.
TEST_F(DocumentWindowTest, AWindowSaysItSavesWhileTheCopyRunsOnAThreadOfItsOwn) {
  auto held = std::make_shared<HeldSave>();
  save_ = HeldSave::save(held);
  auto w = open(Kind::WhiteColour, false);
  const std::string bytes = contents(w->file().toStdString());
  const auto to = folder_.path() / "saved.qovm";
  dialogs_.saveAnswer = QString::fromStdString(to.string());
  w->pushBrowse();
  ASSERT_TRUE(waitFor([&] { return held->isCopying(); }));
  settle();
  EXPECT_TRUE(w->isSaving());
  EXPECT_EQ(w->buttonFile()->text(), "Saving...");
  EXPECT_FALSE(w->buttonFile()->isEnabled());
  EXPECT_FALSE(w->buttonCancel()->isEnabled());
  w->close();
  settle();
  EXPECT_TRUE(w->isVisible()) << "a close waits for the save";
  EXPECT_TRUE(screenshot(*w, "saving"));
  {
    std::lock_guard lock(held->mutex);
    EXPECT_NE(held->copiedOn, std::this_thread::get_id());
  }
  held->release();
  ASSERT_TRUE(waitFor([&] { return !w->isSaving(); }));
  settle();
  EXPECT_FALSE(w->isVisible());
  EXPECT_TRUE(contents(to) == bytes);
  EXPECT_TRUE(dialogs_.alerts.isEmpty());

  // Going away mid-save.
  held = std::make_shared<HeldSave>();
  save_ = HeldSave::save(held);
  auto gone = open(Kind::WhiteOnly, false);
  std::ofstream(folder_.path() / "kept.qovm") << "old";
  dialogs_.saveAnswer = QString::fromStdString((folder_.path() / "kept.qovm").string());
  gone->pushBrowse();
  ASSERT_TRUE(waitFor([&] { return held->isCopying(); }));
  gone.reset();
  ASSERT_TRUE(held->waitEnded());
  EXPECT_EQ(contents(folder_.path() / "kept.qovm"), "old");
}

// A save to a destination that hangs: once it has run long, the window's
// Cancel gives it up (the window is as before the save and closes as
// usual), and a later save goes through; the copy given up, when it at last
// returns, changes neither the window nor the destination.
TEST_F(DocumentWindowTest, ASaveThatRunsLongCanBeCancelled) {
  auto held = std::make_shared<HeldSave>();
  held->hangs = true;
  save_ = HeldSave::save(held);
  saveCancelAfter_ = std::chrono::milliseconds(50);
  auto w = open(Kind::WhiteOnly, false);
  const auto to = folder_.path() / "saved.qovm";
  dialogs_.saveAnswer = QString::fromStdString(to.string());
  w->pushBrowse();
  EXPECT_FALSE(w->buttonCancel()->isEnabled()) << "not before it runs long";
  ASSERT_TRUE(waitFor([&] { return held->isCopying(); }));
  ASSERT_TRUE(waitFor([&] { return w->buttonCancel()->isEnabled(); }));
  EXPECT_EQ(w->buttonCancel()->text(), "Cancel Save");
  EXPECT_TRUE(w->isSaving());
  EXPECT_TRUE(screenshot(*w, "save-running-long"));
  w->buttonCancel()->click();
  EXPECT_FALSE(w->isSaving());
  EXPECT_EQ(w->buttonFile()->text(), "Save...");
  EXPECT_TRUE(w->buttonFile()->isEnabled());
  EXPECT_EQ(w->buttonCancel()->text(), "Close");
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(fs::exists(w->file().toStdString())) << "the cache file stays with its window";
  // Saved again, to a destination that answers: the window closes, saved.
  auto quick = std::make_shared<HeldSave>();
  quick->letGo = true;
  save_ = HeldSave::save(quick);
  auto again = open(Kind::ColourOnly, false);
  const std::string savedBytes = contents(again->file().toStdString());
  dialogs_.saveAnswer = QString::fromStdString(to.string());
  again->pushBrowse();
  ASSERT_TRUE(waitFor([&] { return !again->isVisible(); }));
  EXPECT_TRUE(contents(to) == savedBytes);
  // The copy given up returns at last: nothing more happens.
  held->release();
  ASSERT_TRUE(held->waitEnded());
  settle();
  EXPECT_FALSE(held->timedOut);
  EXPECT_TRUE(w->isVisible());
  EXPECT_FALSE(w->isSaving());
  EXPECT_TRUE(contents(to) == savedBytes);
  EXPECT_TRUE(dialogs_.alerts.isEmpty());
  w->pushCancel();
  EXPECT_FALSE(w->isVisible());
}

// A new window shows the picture rendered on the thread that loaded its file
// (here a small one of a colour no job has) instead of rendering on its own
// thread: what the window asks for first is what was rendered for it, for
// every kind of job. It is shown once: a picture asked for later is rendered.
TEST_F(DocumentWindowTest, ANewWindowShowsThePictureRenderedWhereItsFileWasLoaded) {
  const QColor marker(1, 254, 2);
  QImage first(3, 3, QImage::Format_RGB32);
  first.fill(marker);
  for (const Kind kind : {Kind::WhiteColour, Kind::WhiteOnly, Kind::ColourOnly, Kind::BlackOnly, Kind::Film}) {
    SCOPED_TRACE(kindName(kind));
    auto w = open(kind, false, 2, first);
    EXPECT_EQ(w->imageView()->image().size(), first.size()) << "rendered again on the window's thread";
    EXPECT_EQ(w->imageView()->image().pixelColor(1, 1), marker);
    w->changeWhite(false);
    EXPECT_NE(w->imageView()->image().size(), first.size());
  }
}

TEST_F(DocumentWindowTest, LayersWhiteCheckAndSummaryFollowTheJob) {
  auto wc = open(Kind::WhiteColour, true);
  QComboBox* layers = wc->buttonLayer();
  const auto codes = wc->model().getLayer();
  const int n = static_cast<int>(codes.size());
  ASSERT_GE(n, 2);
  EXPECT_EQ(layers->count(), n - 1 > 1 ? n : 1);
  EXPECT_EQ(layers->currentIndex(), layers->count() - 1);
  if (n - 1 > 1) {
    EXPECT_EQ(layers->itemText(layers->count() - 1), "All layers");
  }
  EXPECT_TRUE(layers->itemText(0).startsWith("1 "));
  EXPECT_FALSE(wc->checkWhite()->isChecked());
  EXPECT_TRUE(wc->checkWhite()->isEnabled());
  EXPECT_EQ(wc->garmentColour(), QColor(0, 0, 0));  // white ink: a black garment, transparency off
  const auto summary = wc->summary();
  ASSERT_EQ(summary.size(), 15u);
  EXPECT_EQ(summary[0], std::make_pair(QString("Job name:"), QString("white and colour")));
  EXPECT_EQ(summary[5].first, "Ink:");
  EXPECT_EQ(summary[11].first, "Multiple passes:");
  EXPECT_EQ(summary[13].first, "White ink:");
  EXPECT_EQ(summary[14], std::make_pair(QString("Copies:"), QString("3 copies")));

  // A colour-only job: no layer, colour or white controls; volume and enhance-black rows.
  auto colour = open(Kind::ColourOnly, true);
  EXPECT_FALSE(colour->buttonLayer()->isVisible());
  EXPECT_FALSE(colour->colorBackground()->isVisible());
  EXPECT_FALSE(colour->checkWhite()->isVisible());
  const auto rows = colour->summary();
  ASSERT_EQ(rows.size(), 11u);
  EXPECT_EQ(rows[6].first, "Colour ink volume:");
  EXPECT_EQ(rows[7].first, "Enhance black:");
  for (const auto& r : rows) EXPECT_NE(r.first, "White ink:");

  // The details table lists the model's rows.
  wc->pushDetails();
  settle();
  EXPECT_TRUE(wc->panelDetail()->isVisible());
  EXPECT_EQ(wc->tableStatus()->model()->rowCount(), 35);
  EXPECT_EQ(wc->tableStatus()->model()->headerData(1, Qt::Horizontal).toString(), "Value");
  EXPECT_TRUE(screenshot(*wc->panelDetail(), "details-white-colour"));
  wc->panelDetail()->accept();
}

// The job name and the platen name are the file's own text, and anyone may
// put a file in the cache folder: the summary shows them as they stand,
// never as markup (a picture tag would have the window's thread read any
// file it names, /dev/zero for ever). Here line breaks, which markup would
// turn into four lines. (Before, they were taken as markup.)
TEST_F(DocumentWindowTest, TheFilesOwnTextsAreShownAsTextNotMarkup) {
  const QString name = "<b>a</b><br>b<br>c<br>d";
  _VEMRA_OPTION option = optionOf(Kind::WhiteColour);
  std::snprintf(option.jobName, sizeof option.jobName, "%s", name.toUtf8().constData());
  const auto made = printfile::testing::makePipelineFile(option, 1, 1, 1, designSquares());
  const auto path = folder_.path() / "markup.qovm";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(made.bytes.data()), static_cast<std::streamsize>(made.bytes.size()));
  auto w = openPath(path, false);
  ASSERT_EQ(w->summary().front(), std::make_pair(QString("Job name:"), name));
  QLabel* shown = nullptr;
  for (QLabel* label : w->view()->findChildren<QLabel*>()) {
    if (label->text() == name) shown = label;
  }
  ASSERT_NE(shown, nullptr);
  EXPECT_LT(shown->sizeHint().height(), 2 * shown->fontMetrics().height()) << "one line of text";
  EXPECT_TRUE(screenshot(*w, "job-name-as-text"));
}

TEST_F(DocumentWindowTest, RulersAndZoomKeepTheMiddleInTheMiddle) {
  auto w = open(Kind::WhiteColour, true, 4);
  // Zoom 1: the whole 4-inch platen shows, from -2 to 2 inches.
  EXPECT_EQ(w->rulerLabel(0)->text(), "-2.0");
  EXPECT_EQ(w->rulerLabel(1)->text(), "2.0");
  EXPECT_EQ(w->rulerLabel(2)->text(), "-2.0");
  EXPECT_EQ(w->rulerLabel(3)->text(), "2.0");
  EXPECT_NEAR(w->view()->imageRate() * 4, w->imageView()->height(), 1.0);
  w->changeZoom(2);
  settle();
  EXPECT_NEAR(w->imageView()->width(), 2 * w->scrollView()->width(), 2);
  // The middle stays in the middle: from -1 inch to about 1 (less the scroll bar) shows.
  EXPECT_NEAR(w->rulerLabel(0)->text().toDouble(), -1.0, 0.05);
  EXPECT_NEAR(w->rulerLabel(1)->text().toDouble(), 0.85, 0.16);
  // A new image keeps the magnification.
  w->changeWhite(true);
  EXPECT_DOUBLE_EQ(w->imageView()->magnification(), 2.0);
  EXPECT_TRUE(screenshot(*w, "zoom-2"));
  // Small and empty windows lay out without dividing by zero.
  for (QSize size : {QSize(120, 90), QSize(1, 1), QSize(480, 200)}) {
    w->resize(size);
    settle();
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(w->rulerLabel(i)->text().contains("nan")) << size.width();
  }
}

TEST_F(DocumentWindowTest, TheLatestGarmentColourWins) {
  auto w = open(Kind::WhiteColour, true);
  const double bareX = 1100 / 1200.0, bareY = 100 / 1200.0;  // no ink: the garment shows
  EXPECT_EQ(shownAt(*w, bareX, bareY), QColor(0, 0, 0));
  // Requests faster than renders: each replaces the waiting one.
  for (int i = 0; i < 40; ++i) w->changeBackground(QColor(i, 2 * i, 100));
  w->changeBackground(QColor(200, 30, 60));
  ASSERT_TRUE(waitFor([&] { return w->renderer().idle() && shownAt(*w, bareX, bareY) == QColor(200, 30, 60); }));
  EXPECT_LT(w->renderer().workerRenders(), 41);
  settle();
  EXPECT_EQ(shownAt(*w, bareX, bareY), QColor(200, 30, 60));
  // A main-thread render (a layer change) makes a waiting background one stale.
  w->changeBackground(QColor(10, 10, 10));
  w->changeLayer(w->buttonLayer()->count() - 1);
  ASSERT_TRUE(waitFor([&] { return w->renderer().idle(); }));
  settle();
  EXPECT_EQ(shownAt(*w, bareX, bareY), QColor(10, 10, 10));
  // Closing the window while a render runs: the model outlives it.
  w->changeBackground(QColor(1, 2, 3));
  w.reset();
}

TEST_F(DocumentWindowTest, ScreenshotsOfAWhiteAndColourDocumentOnADarkGarmentByLayer) {
  auto w = open(Kind::WhiteColour, true, 4);
  const QColor navy(20, 30, 70);
  w->changeBackground(navy);
  ASSERT_TRUE(waitFor([&] { return w->renderer().idle() && w->garmentColour() == navy; }));
  settle();
  const int layers = w->buttonLayer()->count();
  for (int i = 0; i < layers; ++i) {
    w->changeLayer(i);
    EXPECT_TRUE(screenshot(*w, QString("white-colour-navy-layer-%1").arg(i + 1)));
  }
  w->changeLayer(layers - 1);
  w->changeWhite(true);
  EXPECT_TRUE(screenshot(*w, "white-colour-navy-white-only"));
  // The white alone lightens the navy garment under the squares.
  const QColor under = shownAt(*w, 300 / 2400.0, 300 / 2400.0);
  EXPECT_GT(under.lightness(), navy.lightness());
  w->changeWhite(false);
  EXPECT_TRUE(screenshot(*w, "white-colour-navy-total"));
}

}  // namespace
}  // namespace vemra::viewer::qt
