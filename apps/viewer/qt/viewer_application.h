// The viewer's document controller: the registry of open documents by path
// (a file already open is raised, never opened twice), the open panel and
// dropped files (titled documents), and the cache folder (untitled ones):
// its watch on attribute changes starts first, then the start-up sweep opens
// every finished print file already there. The program stays open with no
// document; its small window offers the open panel.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "apps/viewer/cache_folder.h"
#include "apps/viewer/printer_choice.h"
#include "apps/viewer/qt/document_window.h"
#include "apps/viewer/qt/viewer_dialogs.h"

namespace vemra::viewer::qt {

struct ViewerSetup {
  // The cache folder, with its trailing slash.
  std::string cacheFolder;
  PrintDelivery delivery;
  ViewerDialogs* dialogs = nullptr;  // Qt's dialogs when none
  // Told of every document opened (the program writes it to its log).
  std::function<void(const QString& path, bool titled)> opened;
};

class ViewerApplication : public QObject {
 public:
  ViewerApplication(const wizard::StringTable& strings, ViewerSetup setup);
  ~ViewerApplication() override;

  // Starts the cache-folder watch, then opens the finished files already
  // there; a folder that is missing, or goes away later, is looked for again
  // until it can be watched.
  void launch();
  // Stops the watch (at termination).
  void stopObserving();
  // The auto-open rules for one cache-folder entry.
  void openFileOutput(const std::string& path);
  // Opens a file the user chose or dropped, as a titled document; the open
  // document when it is open already.
  DocumentWindow* openDocument(const QString& path);
  // The open panel.
  void pushOpen();

  // The open documents, in the order they opened.
  std::vector<DocumentWindow*> documents() const;
  DocumentWindow* documentFor(const QString& path) const;
  bool watching() const { return watch_.watching(); }
  QWidget& window() { return window_; }
  // Events waiting on the watch are read now (tests; the notifier does it otherwise).
  void readWatchEvents();
  // How often a missing cache folder is looked for again.
  void setFolderRetry(std::chrono::milliseconds interval) { retry_.setInterval(interval); }

 private:
  QString text(Ids key) const;
  // Starts the watch and sweeps the folder; false while the folder cannot be watched.
  bool watchAndSweep();
  static std::string keyOf(const QString& path);
  DocumentWindow* show(std::shared_ptr<QopString> model, const QString& path, bool titled);
  void closed(DocumentWindow* document);

  const wizard::StringTable& strings_;
  ViewerSetup setup_;
  std::unique_ptr<ViewerDialogs> ownDialogs_;
  ViewerDialogs* dialogs_;
  FolderWatch watch_;
  std::unique_ptr<QSocketNotifier> notifier_;
  QTimer retry_;  // looks for the cache folder again while it is missing
  std::map<std::string, DocumentWindow*> documents_;
  std::vector<DocumentWindow*> order_;
  QWidget window_;
};

}  // namespace vemra::viewer::qt
