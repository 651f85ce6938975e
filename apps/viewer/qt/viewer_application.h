// The viewer's document controller: the registry of open documents by path
// (a file already open is raised, never opened twice), the open panel and
// dropped files (titled documents), and the cache folder (untitled ones):
// its watch on attribute changes starts first, then the start-up sweep finds
// every finished print file already there. The program stays open with no
// document; its small window offers the open panel and takes dropped files.
//
// The cache folder is open to everyone, so what it brings is handled at the
// viewer's pace: the watch only queues paths (AutoOpenQueue), and one at a
// time each is loaded on a thread of its own, shown in a window or alerted
// and deleted. Nothing of it starts while a dialog shows (dialogs run nested
// event loops): it goes on when the last one is closed, so one alert shows
// at a time however many files arrive.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QSocketNotifier>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apps/viewer/auto_open_queue.h"
#include "apps/viewer/cache_folder.h"
#include "apps/viewer/file_load.h"
#include "apps/viewer/printer_choice.h"
#include "apps/viewer/qt/document_window.h"
#include "apps/viewer/qt/viewer_dialogs.h"
#include "apps/viewer/qt/window_view.h"

namespace vemra::viewer::qt {

struct ViewerSetup {
  // The cache folder, with its trailing slash.
  std::string cacheFolder;
  PrintDelivery delivery;
  ViewerDialogs* dialogs = nullptr;  // Qt's dialogs when none
  // Told of every document opened (the program writes it to its log).
  std::function<void(const QString& path, bool titled)> opened;
};

// The program's own window: what it is for, the open panel and Quit; print
// files dropped on it open as the open panel opens them.
class ProgramWindow : public QWidget {
 public:
  ProgramWindow() { setAcceptDrops(true); }
  void setOpenFiles(std::function<void(const QStringList&)> open) { open_ = std::move(open); }

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override { takeDrag(event); }
  void dropEvent(QDropEvent* event) override { takeDrop(event, open_); }

 private:
  std::function<void(const QStringList&)> open_;
};

class ViewerApplication : public QObject {
 public:
  ViewerApplication(const wizard::StringTable& strings, ViewerSetup setup);
  ~ViewerApplication() override;

  // Starts the cache-folder watch, then looks for the finished files already
  // there; a folder that is missing, or goes away later, is looked for again
  // until it can be watched.
  void launch();
  // Stops the watch (at termination).
  void stopObserving();
  // The auto-open rules for one cache-folder entry: it waits its turn.
  void openFileOutput(const std::string& path);
  // Opens a file the user chose or dropped, as a titled document; the open
  // document when it is open already.
  DocumentWindow* openDocument(const QString& path);
  // Opens dropped files as titled documents.
  void openFiles(const QStringList& paths);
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
  // How many cache-folder paths may wait; past it the folder is swept instead.
  void setWaitingLimit(std::size_t limit) { waiting_.setLimit(limit); }

 private:
  QString text(Ids key) const;
  // Starts the watch and sweeps the folder; false while the folder cannot be watched.
  bool watchAndSweep();
  // Queues the folder's finished files that no window shows yet.
  void sweep();
  // Takes the next waiting path when nothing is loading and no dialog shows.
  void pump();
  void schedulePump();
  void loaded(std::shared_ptr<LoadedFile> result);
  // A window for a loaded cache file, or the alert and the file's deletion.
  void finish(const LoadedFile& result);
  static std::string keyOf(const QString& path);
  DocumentWindow* show(std::shared_ptr<QopString> model, const QString& path,
                       std::shared_ptr<const CacheFile> cacheFile);
  void raise(DocumentWindow* document);
  void closed(DocumentWindow* document);

  const wizard::StringTable& strings_;
  ViewerSetup setup_;
  std::unique_ptr<ViewerDialogs> ownDialogs_;
  std::unique_ptr<ModalDialogs> dialogs_;  // every dialog of the program, counted
  FolderWatch watch_;
  std::unique_ptr<QSocketNotifier> notifier_;
  QTimer retry_;  // looks for the cache folder again while it is missing
  AutoOpenQueue waiting_;
  QTimer pump_;            // the next turn of the waiting paths
  QThreadPool loader_;     // loads one cache file at a time
  bool loading_ = false;
  std::shared_ptr<LoadedFile> finished_;  // a load that ended while a dialog showed
  std::map<std::string, DocumentWindow*> documents_;
  std::vector<DocumentWindow*> order_;
  ProgramWindow window_;
};

}  // namespace vemra::viewer::qt
