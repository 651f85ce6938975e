// Helpers of the wizard programs' window tests: one application object on
// Qt's offscreen platform, waiting on the event loop for a condition, and
// screenshots saved where CI keeps test artifacts.
#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QWidget>
#include <cstdlib>
#include <functional>
#include <string>

namespace vemra::testing {

// The build's resource folder, unless the test is told another one.
inline void useBuildResources() {
  if (!std::getenv("VEMRA_RESOURCE_DIR")) setenv("VEMRA_RESOURCE_DIR", VEMRA_BINARY_DIR "/resources/", 1);
}

inline QApplication& offscreenApplication() {
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    useBuildResources();
    static int argc = 1;
    static char name[] = "window-test";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  return *app;
}

// Runs the event loop until the condition holds or the time is up; whether it holds.
inline bool waitFor(const std::function<bool()>& condition, int timeoutMs = 5000) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// Runs what is queued now (button masks, deferred scrolls, repaints).
inline void settle() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Folder of the screenshots of the window tests.
inline QString artifactFolder() {
  const QString folder = QStringLiteral(VEMRA_BINARY_DIR "/test-artifacts/mainte");
  QDir().mkpath(folder);
  return folder;
}

inline bool saveScreenshot(QWidget& widget, const QString& name) {
  settle();
  return widget.grab().save(artifactFolder() + "/" + name + ".png");
}

}  // namespace vemra::testing
