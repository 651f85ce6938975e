// The viewer's document controller: the registry of open documents, each
// known by its name and by its file (device and inode), so that a file opens
// in one window however many names it has; the open panel and dropped files
// (titled documents, loaded off the window's thread); and the cache folder
// (untitled ones): its watch starts first, then a pass through the folder
// finds every finished print file already there. The program stays open with
// no document; its small window offers the open panel, takes dropped files,
// and shows how many jobs wait for a window.
//
// The cache folder is open to everyone, so what it brings is handled at the
// viewer's pace: the watch only queues paths (AutoOpenQueue), and one at a
// time each is loaded on a thread of its own (one whose file system does not
// answer is waited for only so long: the next loads beside it), shown in a
// window, or deleted when it cannot be read. Files that cannot be read are
// named together in one alert that holds nothing up: good jobs open while it
// shows. Nothing of the folder starts while a modal dialog shows (dialogs run
// nested event loops): it goes on when the last one is closed. The windows that show
// cache files are bounded by count (kCacheWindowLimit) and by the memory
// their jobs hold (kCacheWindowMemory), though one window always opens: the
// other jobs wait their turn, in name order, and open as windows close.
// Files the viewer cannot open are remembered until they change, and every
// pass through the folder ends, so a folder full of them costs one look each.
// The program's end waits for no load or save that hangs (a file system that
// does not answer): their threads end on their own.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QSocketNotifier>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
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
  // Told, on the loading thread, of each file checked and about to be read.
  ReadingNotice reading;
  // How a cache file is opened to be loaded: openCacheFile when none (tests
  // count the looks, or refuse files as their user may not open them).
  std::function<std::optional<CacheFile>(const std::string& path)> openCache;
  // The save's copy, and how long it runs before it may be cancelled: the
  // windows' own when none (DocumentServices).
  std::function<std::string(const CacheFile& from, const std::string& to, std::stop_token stop)> save;
  std::optional<std::chrono::milliseconds> saveCancelAfter;
};

// Windows that show cache files at once, at most: each holds its job's model
// and pictures and a render thread, and a flood of good jobs must not
// exhaust the session.
inline constexpr std::size_t kCacheWindowLimit = 8;
// The memory that the jobs of those windows may hold together (their ink
// planes, preview bitmaps and pictures, as measured once each has loaded):
// eight windows of the largest jobs would take several gigabytes. One window
// opens whatever its job holds; further jobs wait while the others hold this.
inline constexpr std::uint64_t kCacheWindowMemory = std::uint64_t{1536} << 20;
// Files that load at once, at most, the user's and the cache folder's each:
// more than one only while a load does not end (its file system does not
// answer); and how long none may end before the next one loads beside them.
inline constexpr int kLoadsAtOnce = 4;
inline constexpr std::chrono::milliseconds kLoadStall{10000};
// The cache folder's longer: a job that loads beside another is not measured
// before it, and the largest jobs take several seconds each on a busy machine.
inline constexpr std::chrono::milliseconds kCacheLoadStall{60000};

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
  // Opens a file the user chose or dropped as a titled document: loaded off
  // the window's thread, then shown (or alerted); the window that shows the
  // file already is raised instead.
  void openDocument(const QString& path);
  // Opens dropped files as titled documents.
  void openFiles(const QStringList& paths);
  // The open panel.
  void pushOpen();

  // The open documents, in the order they opened.
  std::vector<DocumentWindow*> documents() const { return order_; }
  // The document of that name (as opened: links are not followed), or of that file.
  DocumentWindow* documentFor(const QString& path) const;
  DocumentWindow* documentFor(const FileIdentity& identity) const;
  bool watching() const { return watch_.watching(); }
  QWidget& window() { return window_; }
  // Cache files that wait for a window (the count the program window shows).
  std::size_t jobsWaiting() const { return held_.size(); }
  // Whether nothing waits to be looked at, loaded or shown.
  bool idle() const;
  // Events waiting on the watch are read now (tests; the notifier does it otherwise).
  void readWatchEvents();
  // How often a missing cache folder is looked for again.
  void setFolderRetry(std::chrono::milliseconds interval) { retry_.setInterval(interval); }
  // How long the loads of files the user opened, or of a cache file, may go
  // without one ending before the files after them load beside them.
  void setLoadStall(std::chrono::milliseconds interval) {
    userStall_.setInterval(interval);
    cacheStall_.setInterval(interval);
  }
  // How many cache-folder paths may wait; past it the folder is swept instead.
  void setWaitingLimit(std::size_t limit) { waiting_.setLimit(limit); }
  // How many windows may show cache files at once.
  void setWindowLimit(std::size_t limit);
  // How much memory the jobs of those windows may hold together.
  void setMemoryBudget(std::uint64_t bytes);
  // What the jobs of the windows that show cache files hold now.
  std::uint64_t cacheMemory() const;
  // What one window's job holds (0 for a window this viewer does not know).
  std::uint64_t memoryOf(const DocumentWindow* document) const;

 private:
  QString text(Ids key) const;
  // Starts the watch and sweeps the folder; false while the folder cannot be watched.
  bool watchAndSweep();
  // Takes the next waiting paths when nothing is loading and no dialog shows.
  void pump();
  void schedulePump();
  // More paths to look at: a job that waited for a window, once one is
  // free, or the pass's next part; false when there are none.
  bool refill();
  // The auto-open rules for one path: true when its load has started.
  bool take(const std::string& path);
  // Whether a pass passes the entry by (open, waiting for a window, or turned down).
  bool known(const std::string& path, const struct stat& st) const;
  // Whether another cache window may open for a job that holds `bytes`
  // (0: not known yet, as before its first load).
  bool roomFor(std::uint64_t bytes) const;
  // A finished job that waits for a window, with what it holds when known.
  void hold(const std::string& path, const FileIdentity& identity, std::uint64_t bytes);
  // A waiting job whose name has changed since (deleted, moved away, or
  // another file put there) no longer waits.
  void recheckHeld(const std::string& path);
  // A file loaded on a loading thread, with the first picture of its window
  // rendered there too (none when it did not load), and what the two hold.
  struct Loaded {
    LoadedFile file;
    QImage firstPicture;
    std::uint64_t bytes = 0;
  };
  static std::shared_ptr<Loaded> withFirstPicture(LoadedFile file);
  void loaded(std::shared_ptr<Loaded> result, std::uint64_t load);
  // A window for a loaded cache file, or the file's deletion and its name in
  // the alert of damaged files.
  void finish(const Loaded& result);
  void damaged(const std::string& path);
  // A window for a file the user opened, or the alert.
  void finishUserFile(const Loaded& result);
  std::size_t cacheWindows() const;
  DocumentWindow* show(const Loaded& loaded, bool titled);
  void raise(DocumentWindow* document);
  void closed(DocumentWindow* document);
  // The program window shows while no document does, or while jobs wait.
  void showProgramWindow();

  const wizard::StringTable& strings_;
  ViewerSetup setup_;
  std::unique_ptr<ViewerDialogs> ownDialogs_;
  std::unique_ptr<ModalDialogs> dialogs_;  // every dialog of the program, counted
  FolderWatch watch_;
  std::unique_ptr<QSocketNotifier> notifier_;
  QTimer retry_;  // looks for the cache folder again while it is missing
  AutoOpenQueue waiting_;
  FolderSweep sweep_;          // the pass through the folder
  TurnedDownFiles turnedDown_;  // files not to look at again until they change
  // Finished jobs waiting for a window, by name (their files' identities
  // beside, so that a file waits once); at most as many as paths may wait,
  // past that the folder is swept again once they have opened.
  struct Held {
    FileIdentity identity;
    std::uint64_t bytes = 0;  // what it held when it last loaded; 0: never loaded
  };
  std::map<std::string, Held> held_;
  bool heldOverflowed_ = false;
  // The waiting job given a window that is free: looked at before the others.
  std::optional<Held> returning_;
  std::size_t windowLimit_ = kCacheWindowLimit;
  std::uint64_t memoryBudget_ = kCacheWindowMemory;
  std::map<const DocumentWindow*, std::uint64_t> memory_;  // what each cache window's job holds
  // Cache files that could not be read since the alert that names them showed.
  int damagedCount_ = 0;
  QStringList damagedNames_;  // the first kDamagedNamesListed of them
  QTimer pump_;            // the next turn of the waiting paths
  // What the loading threads share with the viewer: the viewer while it
  // lives, none once it has ended, so that a load that hangs holds neither.
  struct Lifeline {
    explicit Lifeline(ViewerApplication* v) : viewer(v) {}
    std::mutex mutex;
    ViewerApplication* viewer;
  };
  std::shared_ptr<Lifeline> lifeline_ = std::make_shared<Lifeline>(this);
  // Loads one cache file at a time, so that each job is measured before the
  // next is loaded; while the one under way does not end (its file system
  // does not answer), one more at a time beside it, up to kLoadsAtOnce.
  std::unique_ptr<QThreadPool> loader_ = std::make_unique<QThreadPool>();
  int cacheLoads_ = 0;           // under way, those waited for and those given up
  std::uint64_t lastLoad_ = 0;   // the number of the last load started
  std::uint64_t awaited_ = 0;    // the load the folder waits for; 0: none
  QTimer cacheStall_;            // how long it is waited for
  std::deque<std::shared_ptr<Loaded>> finished_;  // loads that ended while a dialog showed
  // Loads the files the user opens, one at a time; while none of those under
  // way ends (a file on a file system that does not answer), one more at a
  // time, up to kLoadsAtOnce, so that the files opened after it come.
  std::unique_ptr<QThreadPool> userLoader_ = std::make_unique<QThreadPool>();
  QTimer userStall_;    // looks whether a load has ended, while they run
  int userEnded_ = 0;   // loads ended since it last looked
  std::set<std::string> userLoading_;    // their names, while they load
  std::deque<std::shared_ptr<Loaded>> userLoaded_;  // loaded, waiting for the dialogs to close
  std::vector<DocumentWindow*> order_;
  ProgramWindow window_;
  QLabel* waitingNote_;
};

}  // namespace vemra::viewer::qt
