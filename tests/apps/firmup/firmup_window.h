// Drives VemraFirmUp's window as the operator does: finds its controls by
// name, clicks a button only when it is shown and on, and saves what the
// window shows in build/test-artifacts/firmup/.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <memory>
#include <string>

#include "apps/firmup/qt/firmup_application.h"
#include "apps/wizard/string_table.h"
#include "platform/folders.h"
#include "program_texts.h"
#include "qt_test_support.h"

namespace vemra::firmup::testing {

class FirmUpWindow {
 public:
  // The program's resource folder, with Qt's offscreen application made first.
  static std::string resources() {
    vemra::testing::offscreenApplication();
    return platform::resourceFolder() + "vemra/firmup/";
  }

  std::unique_ptr<qt::FirmUpApplication> app;

  template <typename T>
  T* find(const char* name) {
    T* widget = app->window().findChild<T*>(name);
    EXPECT_TRUE(widget) << name;
    return widget;
  }
  QPushButton* button(const char* name) { return find<QPushButton>(name); }
  // Clicks a window button as the operator does: only when it is there and on.
  bool click(const char* name) {
    QPushButton* b = button(name);
    if (!b || !b->isVisible() || !b->isEnabled()) return false;
    b->click();
    vemra::testing::settle();
    return true;
  }
  int step() { return find<QStackedWidget>("_tab")->currentIndex(); }
  QString label(const char* name) { return find<QLabel>(name)->text(); }
  bool screenshot(const QString& name) {
    vemra::testing::settle();
    const QString dir = QStringLiteral(VEMRA_BINARY_DIR "/test-artifacts/firmup");
    QDir().mkpath(dir);
    return app->window().grab().save(dir + "/" + name + ".png");
  }
};

}  // namespace vemra::firmup::testing
