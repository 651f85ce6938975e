// The maintenance window on Qt's offscreen platform for walking a page set:
// the program launched in demo mode (or on the recording flat interface),
// the menu chosen and Next pressed, each step saved as a screenshot under
// build/test-artifacts/mainte/<page set>/ with an index page listing them.
#pragma once

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTextStream>
#include <QtTest/QTest>

#include "apps/maintenance/qt/mainte_application.h"
#include "apps/wizard/string_table.h"
#include "maintenance/maintenance_fixture.h"
#include "platform/folders.h"
#include "program_texts.h"
#include "qt_test_support.h"

namespace vemra::mainte::qt {

class PageWalk : public ::testing::Test {
 protected:
  PageWalk() { print.queues = {{"Vemra", QZX_PRINTER_USB | QZX_PRINTER_VEMRA}}; }
  ~PageWalk() override { writeIndex(); }
  // Run at each pause of the demo log's fetch, on the fetch's own thread.
  std::function<void()> onPause;

  static std::string resources() {
    testing::offscreenApplication();
    return platform::resourceFolder() + "vemra/mainte/";
  }
  // Launches the program, in demo mode or on the recording flat interface,
  // chooses the menu and presses Next.
  void open(const char* radio, bool demo) {
    app = std::make_unique<MainteApplication>(
        strings, MainteSetup{testing::FakeFlatInterface::functions(), print.services, folder, [this] { ++quit; },
                             [this](std::chrono::microseconds) {
                               if (onPause) onPause();
                             }});
    app->launch();
    testing::settle();
    if (demo) app->mainPages().pushSearch(true);
    testing::settle();
    find<QRadioButton>(radio)->click();
    press("btnNext");
  }
  template <typename T>
  T* find(const char* name) {
    T* widget = app->window().findChild<T*>(name);
    EXPECT_TRUE(widget) << name;
    return widget;
  }
  void press(const char* button) {
    testing::settle();
    auto* b = find<QPushButton>(button);
    ASSERT_TRUE(b->isEnabled()) << button;
    b->click();
    testing::settle();
  }
  // The current step of the shown page set, -1 on the main page.
  int step() {
    QWidget* view = app->window().hostView()->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    if (!view || view->objectName() == "MainPages") return -1;
    auto* stack = view->findChild<QStackedWidget*>("_tab");
    return stack ? stack->currentIndex() : -1;
  }
  void shot(const QString& pageSet, const QString& name) {
    const QString file = pageSet + "/" + name;
    QDir().mkpath(testing::artifactFolder() + "/" + pageSet);
    EXPECT_TRUE(testing::saveScreenshot(app->window(), file));
    shots_ << file;
  }
  // The alert by itself (it is a window of its own, over the page).
  void shotAlert(const QString& pageSet, const QString& name, QMessageBox* box) {
    testing::settle();
    const QString file = pageSet + "/" + name;
    QDir().mkpath(testing::artifactFolder() + "/" + pageSet);  // the alert may be the set's first shot
    EXPECT_TRUE(box->grab().save(testing::artifactFolder() + "/" + file + ".png"));
    shots_ << file;
  }
  // The alert shown now, or null.
  QMessageBox* alert() {
    QMessageBox* box = nullptr;
    testing::waitFor([&] { return (box = app->window().findChild<QMessageBox*>("alert")) != nullptr; }, 2000);
    return box;
  }
  void type(const char* field, const QString& text) {
    auto* edit = find<QLineEdit>(field);
    edit->setFocus();
    edit->selectAll();
    edit->del();
    QTest::keyClicks(edit, text);
    testing::settle();
  }

  testing::FakeFlatInterface flat;
  testing::FakePrintSystem print;
  const std::string folder = resources();
  wizard::StringFile strings = testing::programTexts(folder);
  std::unique_ptr<MainteApplication> app;
  int quit = 0;

 private:
  void writeIndex() {
    if (shots_.isEmpty()) return;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    QFile index(testing::artifactFolder() + "/" + QString(info->test_suite_name()) + "." + info->name() + ".html");
    if (!index.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    QTextStream out(&index);
    out << "<html><body><h1>" << info->test_suite_name() << "." << info->name() << "</h1>\n";
    for (const QString& s : shots_) out << "<h2>" << s << "</h2><img src=\"" << s << ".png\">\n";
    out << "</body></html>\n";
    // One line per walk in the folder's index page.
    QFile all(testing::artifactFolder() + "/index.html");
    if (!all.open(QIODevice::Append)) return;
    QTextStream line(&all);
    line << "<p><a href=\"" << QFileInfo(index).fileName() << "\">" << info->test_suite_name() << "."
         << info->name() << "</a> (" << shots_.size() << " screenshots)</p>\n";
  }
  QStringList shots_;
};

}  // namespace vemra::mainte::qt
