// The viewer's document controller.
#include "apps/viewer/qt/viewer_application.h"

#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QMetaObject>
#include <QVBoxLayout>
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <utility>

namespace vemra::viewer::qt {

namespace {

// Cache-folder paths that may wait at once; past it the folder is swept.
constexpr std::size_t kWaitingLimit = 1024;
// Waiting paths looked at in one turn of the event loop (most are turned
// down by their name or mode alone).
constexpr int kPathsPerTurn = 64;
// Parts of a pass through the folder read in one turn (each looks at up to
// FolderSweep::kEntriesAtATime entries).
constexpr int kPartsPerTurn = 2;
// How long the end of the program waits for a load under way.
constexpr int kLoadEndWait = 1000;  // ms
// Names of damaged files the alert lists; the others are counted.
constexpr int kDamagedNamesListed = 100;

// A file's name as the alert lists it: the leaf, as the file system's
// encoding reads it, with control characters shown as "?".
QString listedName(const std::string& path) {
  const auto slash = path.find_last_of('/');
  QString name = QFile::decodeName(QByteArray::fromStdString(slash == std::string::npos ? path : path.substr(slash + 1)));
  for (QChar& c : name) {
    if (c.category() == QChar::Other_Control) c = u'?';
  }
  return name;
}

// A document's name: the path made absolute, as it stands (neither links
// nor ".." are resolved: the name is what the kernel resolves when it opens).
std::string nameOf(const QString& path) {
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(path.toStdString(), ec);
  return (ec ? std::filesystem::path(path.toStdString()) : absolute).string();
}

}  // namespace

ViewerApplication::ViewerApplication(const wizard::StringTable& strings, ViewerSetup setup)
    : strings_(strings), setup_(std::move(setup)), waiting_(kWaitingLimit) {
  if (setup_.dialogs == nullptr) ownDialogs_ = std::make_unique<QtViewerDialogs>();
  dialogs_ = std::make_unique<ModalDialogs>(setup_.dialogs != nullptr ? *setup_.dialogs : *ownDialogs_,
                                            [this] { schedulePump(); });
  pump_.setSingleShot(true);
  pump_.setInterval(0);
  connect(&pump_, &QTimer::timeout, this, [this] { pump(); });
  loader_->setMaxThreadCount(1);
  userLoader_->setMaxThreadCount(1);  // in the order asked for: dropped files open in order
  userStall_.setInterval(kLoadStall);
  connect(&userStall_, &QTimer::timeout, this, [this] {
    // None ended: the one under way waits on its file system, and the next
    // goes beside it.
    if (std::exchange(userEnded_, 0) == 0 && userLoader_->maxThreadCount() < kLoadsAtOnce)
      userLoader_->setMaxThreadCount(userLoader_->maxThreadCount() + 1);
  });
  cacheStall_.setSingleShot(true);
  cacheStall_.setInterval(kCacheLoadStall);
  connect(&cacheStall_, &QTimer::timeout, this, [this] {
    // The cache file under way does not come: the jobs after it are not
    // held up for it; it opens in its turn once it comes.
    if (awaited_ == 0 || loader_->maxThreadCount() >= kLoadsAtOnce) return;
    awaited_ = 0;
    loader_->setMaxThreadCount(loader_->maxThreadCount() + 1);
    schedulePump();
  });
  window_.setWindowTitle(text(Ids::IDS_APP_TITLE));
  window_.setOpenFiles([this](const QStringList& paths) { openFiles(paths); });
  auto* note = new QLabel(text(Ids::IDS_APP_WATCHING), &window_);
  note->setWordWrap(true);
  waitingNote_ = new QLabel(&window_);
  waitingNote_->setWordWrap(true);
  waitingNote_->hide();
  auto* open = new QPushButton(text(Ids::IDS_BUTTON_LOADFILE), &window_);
  auto* quit = new QPushButton(text(Ids::IDS_BUTTON_QUIT), &window_);
  connect(open, &QPushButton::clicked, this, [this] { pushOpen(); });
  connect(quit, &QPushButton::clicked, qApp, &QApplication::quit);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(open);
  buttons->addWidget(quit);
  auto* layout = new QVBoxLayout(&window_);
  layout->addWidget(note);
  layout->addWidget(waitingNote_);
  layout->addStretch();
  layout->addLayout(buttons);
  window_.resize(440, 160);  // room for the line on waiting jobs
}

ViewerApplication::~ViewerApplication() {
  stopObserving();
  // Loads in progress are delivered to no one. One that does not end soon
  // (a file on a file system that does not answer) is not waited for: its
  // thread ends on its own, and the program ends all the same.
  {
    std::lock_guard lock(lifeline_->mutex);
    lifeline_->viewer = nullptr;
  }
  for (std::unique_ptr<QThreadPool>* pool : {&loader_, &userLoader_}) {
    (*pool)->clear();
    if (!(*pool)->waitForDone(kLoadEndWait)) (void)pool->release();  // left to its thread
  }
  if (!userLoading_.empty()) QApplication::restoreOverrideCursor();
  // Windows left open close without deleting anything they own: the
  // program is ending, and their cache files open again at the next start.
  for (DocumentWindow* d : order_) delete d;
}

QString ViewerApplication::text(Ids key) const { return QString::fromStdString(strings_.text(idsKey(key))); }

void ViewerApplication::launch() {
  // A cache folder that is not there yet (the print path makes it with its
  // first file) is looked for again until it can be watched.
  retry_.setInterval(std::chrono::seconds(2));
  connect(&retry_, &QTimer::timeout, this, [this] {
    if (watchAndSweep()) retry_.stop();
  });
  if (!watchAndSweep()) retry_.start();
  window_.show();
}

bool ViewerApplication::watchAndSweep() {
  // The watch first: a file finished during the sweep is seen by one or the other.
  if (!watch_.start(setup_.cacheFolder)) return false;
  notifier_ = std::make_unique<QSocketNotifier>(watch_.fd(), QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { readWatchEvents(); });
  sweep_.stop();  // a pass under way went through the folder that was lost
  waiting_.sweepDue();
  schedulePump();
  return true;
}

void ViewerApplication::stopObserving() {
  retry_.stop();
  notifier_.reset();
  watch_.stop();
}

void ViewerApplication::readWatchEvents() {
  // Only queued here: the notifier is left at once, whatever comes of them.
  // A waiting job whose name changed is looked at now, so that the count of
  // those that wait stays true.
  for (const std::string& path : watch_.readChanged()) {
    waiting_.add(path);
    recheckHeld(path);
  }
  // Events were lost: whatever was finished meanwhile is found by a sweep,
  // and every waiting job is looked at again.
  if (watch_.overflowed()) {
    waiting_.sweepDue();
    std::vector<std::string> names;
    for (const auto& [name, held] : held_) names.push_back(name);
    for (const std::string& name : names) recheckHeld(name);
  }
  showProgramWindow();
  schedulePump();
  if (!watch_.lost()) return;
  // The cache folder went away (the user deleted or moved it): looked for
  // again as at the start until the print path makes it anew, then watched
  // and swept. The notifier is deleted later: this runs in its own signal.
  if (notifier_) {
    notifier_->setEnabled(false);
    notifier_.release()->deleteLater();
  }
  watch_.stop();
  if (!watchAndSweep()) retry_.start();
}

void ViewerApplication::openFileOutput(const std::string& path) {
  waiting_.add(path);
  schedulePump();
}

void ViewerApplication::setWindowLimit(std::size_t limit) {
  windowLimit_ = limit;
  schedulePump();
}

void ViewerApplication::setMemoryBudget(std::uint64_t bytes) {
  memoryBudget_ = bytes;
  schedulePump();
}

std::uint64_t ViewerApplication::cacheMemory() const {
  std::uint64_t bytes = 0;
  for (const auto& [document, held] : memory_) bytes += held;
  return bytes;
}

std::uint64_t ViewerApplication::memoryOf(const DocumentWindow* document) const {
  const auto found = memory_.find(document);
  return found == memory_.end() ? 0 : found->second;
}

bool ViewerApplication::roomFor(std::uint64_t bytes) const {
  const std::size_t windows = cacheWindows();
  if (windows == 0) return true;  // one window, whatever its job holds
  if (windows >= windowLimit_) return false;
  const std::uint64_t used = cacheMemory();
  return bytes == 0 ? used < memoryBudget_ : used <= memoryBudget_ && bytes <= memoryBudget_ - used;
}

void ViewerApplication::recheckHeld(const std::string& path) {
  const auto found = held_.find(path);
  if (found == held_.end()) return;
  struct stat st {};
  if (isFinishedPrintFile(path, &st) && FileIdentity{st.st_dev, st.st_ino} == found->second.identity) return;
  held_.erase(found);
  if (held_.empty() && std::exchange(heldOverflowed_, false)) sweep_.request();
}

void ViewerApplication::schedulePump() {
  if (!pump_.isActive()) pump_.start();
}

bool ViewerApplication::idle() const {
  return waiting_.empty() && !sweep_.due() && cacheLoads_ == 0 && finished_.empty() && userLoading_.empty() &&
         userLoaded_.empty() && (held_.empty() || !roomFor(held_.begin()->second.bytes));
}

void ViewerApplication::pump() {
  if (dialogs_->showing()) return;
  // The files the user opened first: the user waits on them.
  while (!userLoaded_.empty()) {
    const auto result = std::move(userLoaded_.front());
    userLoaded_.pop_front();
    finishUserFile(*result);
    if (dialogs_->showing()) return;
  }
  while (!finished_.empty()) {
    const auto result = std::move(finished_.front());
    finished_.pop_front();
    finish(*result);
    if (dialogs_->showing()) return;
  }
  if (awaited_ != 0) return;
  for (int looked = 0, parts = 0; looked < kPathsPerTurn && parts < kPartsPerTurn;) {
    std::optional<std::string> path = waiting_.next();
    if (!path) {
      if (!refill()) {
        showProgramWindow();
        return;
      }
      ++parts;
      continue;
    }
    ++looked;
    if (take(*path)) return;
  }
  showProgramWindow();
  schedulePump();  // more waits: in the next turn, so the windows keep answering
}

bool ViewerApplication::refill() {
  if (waiting_.takeSweep()) sweep_.request();
  // A window is free, and the job that has waited for one longest (the
  // print path names jobs by their time) fits beside the others: it is
  // looked at again, before any other.
  if (!held_.empty() && roomFor(held_.begin()->second.bytes)) {
    const auto first = held_.begin();
    waiting_.add(first->first);
    returning_ = first->second;
    held_.erase(first);
    if (held_.empty() && std::exchange(heldOverflowed_, false)) sweep_.request();
    return true;
  }
  if (!sweep_.due()) return false;
  for (const std::string& path : sweep_.next(setup_.cacheFolder, waiting_.limit(),
                                             [this](const std::string& p, const struct stat& st) {
                                               return known(p, st);
                                             }))
    waiting_.add(path);
  return true;
}

bool ViewerApplication::known(const std::string& path, const struct stat& st) const {
  return turnedDown_.contains(st) || documentFor(FileIdentity{st.st_dev, st.st_ino}) != nullptr ||
         held_.count(path) != 0;
}

bool ViewerApplication::take(const std::string& path) {
  struct stat st {};
  if (!isFinishedPrintFile(path, &st) || turnedDown_.contains(st)) return false;
  // The same file under this name or another: its window is raised.
  if (DocumentWindow* open = documentFor(FileIdentity{st.st_dev, st.st_ino})) {
    raise(open);
    return false;
  }
  errno = 0;
  auto file = setup_.openCache ? setup_.openCache(path) : openCacheFile(path);
  if (!file) {
    // One its user may not open is looked at again once it changes (not
    // one that failed for want of descriptors or memory).
    if (errno == EACCES || errno == EPERM) turnedDown_.remember(st);
    return false;
  }
  if (DocumentWindow* open = documentFor(file->identity())) {  // swapped in meanwhile
    raise(open);
    return false;
  }
  // Jobs wait in turn: one that comes while others wait waits behind them.
  const std::optional<Held> returning = std::exchange(returning_, std::nullopt);
  const bool itsTurn = returning && returning->identity == file->identity();
  if ((!itsTurn && !held_.empty()) || !roomFor(itsTurn ? returning->bytes : 0)) {
    hold(path, file->identity(), itsTurn ? returning->bytes : 0);
    return false;
  }
  ++cacheLoads_;
  const std::uint64_t load = awaited_ = ++lastLoad_;
  cacheStall_.start();
  auto opened = std::make_shared<const CacheFile>(std::move(*file));
  loader_->start([lifeline = lifeline_, &strings = strings_, reading = setup_.reading, path, opened, load] {
    auto result = withFirstPicture(loadCacheFile(path, opened, strings, kMaxPrintFileBytes, reading));
    std::lock_guard lock(lifeline->mutex);
    if (ViewerApplication* viewer = lifeline->viewer) {
      QMetaObject::invokeMethod(viewer, [viewer, result, load] { viewer->loaded(result, load); }, Qt::QueuedConnection);
    }
  });
  return true;
}

void ViewerApplication::hold(const std::string& path, const FileIdentity& identity, std::uint64_t bytes) {
  for (const auto& [name, held] : held_) {
    if (held.identity == identity) return;  // waits already, under another name
  }
  if (held_.size() >= waiting_.limit()) {
    heldOverflowed_ = true;  // found again by a sweep once these have opened
    return;
  }
  held_.emplace(path, Held{identity, bytes});
}

std::shared_ptr<ViewerApplication::Loaded> ViewerApplication::withFirstPicture(LoadedFile file) {
  auto loaded = std::make_shared<Loaded>(Loaded{std::move(file), {}});
  const auto& model = loaded->file.model;
  if (model) {
    const auto first = DocumentWindow::firstRequest(*model);
    loaded->firstPicture = toQImage(model->getImage(first.background, first.layer, first.white));
    loaded->bytes = model->heldBytes() + static_cast<std::uint64_t>(loaded->firstPicture.sizeInBytes());
  }
  return loaded;
}

void ViewerApplication::loaded(std::shared_ptr<Loaded> result, std::uint64_t load) {
  --cacheLoads_;
  if (load == awaited_) {
    awaited_ = 0;
    cacheStall_.stop();
  }
  if (cacheLoads_ == 0) loader_->setMaxThreadCount(1);
  if (dialogs_->showing()) {
    finished_.push_back(std::move(result));  // handled once the dialogs are closed
    return;
  }
  finish(*result);
  schedulePump();
}

void ViewerApplication::finish(const Loaded& loaded) {
  const LoadedFile& result = loaded.file;
  switch (result.outcome) {
    case LoadedFile::Outcome::Opened:
      // The user may have opened the same file meanwhile.
      if (DocumentWindow* open = documentFor(result.file->identity())) return raise(open);
      // Measured now: it waits when it does not fit beside the others, and
      // is not loaded again until it does.
      if (!roomFor(loaded.bytes)) return hold(result.path, result.file->identity(), loaded.bytes);
      memory_[show(loaded, false)] = loaded.bytes;
      return;
    case LoadedFile::Outcome::Unreadable: {
      // The file that was read, under each of its names, not whatever has
      // its name now; one that cannot be deleted is not looked at again
      // until it changes.
      removeCacheJob(result.path, *result.file);
      struct stat st {};
      if (::fstat(result.file->fd(), &st) == 0 && st.st_nlink > 0) turnedDown_.remember(st);
      damaged(result.path);
      return;
    }
    case LoadedFile::Outcome::Ignored:
    case LoadedFile::Outcome::AlreadyOpen:
      return;
  }
}

void ViewerApplication::damaged(const std::string& path) {
  ++damagedCount_;
  if (damagedNames_.size() < kDamagedNamesListed) damagedNames_ << listedName(path);
  QStringList names = damagedNames_;
  if (damagedCount_ > damagedNames_.size()) {
    names << QString::fromStdString(
        formatWithInt(strings_.text(idsKey(Ids::IDS_ERR_QOP_MORE)), damagedCount_ - static_cast<int>(damagedNames_.size())));
  }
  const QString message =
      damagedCount_ == 1 ? text(Ids::IDS_ERR_QOP_DATA)
                         : QString::fromStdString(formatWithInt(strings_.text(idsKey(Ids::IDS_ERR_QOP_FILES)), damagedCount_));
  // Files that come while it shows join it; once it is closed, the next
  // file starts another.
  dialogs_->damagedFiles(message, names, [this] {
    damagedCount_ = 0;
    damagedNames_.clear();
  });
}

std::size_t ViewerApplication::cacheWindows() const {
  const auto untitled = std::count_if(order_.begin(), order_.end(), [](const DocumentWindow* d) { return !d->isTitled(); });
  return static_cast<std::size_t>(untitled + cacheLoads_);
}

DocumentWindow* ViewerApplication::documentFor(const QString& path) const {
  const QString name = QString::fromStdString(nameOf(path));
  for (DocumentWindow* d : order_) {
    if (d->file() == name) return d;
  }
  return nullptr;
}

DocumentWindow* ViewerApplication::documentFor(const FileIdentity& identity) const {
  for (DocumentWindow* d : order_) {
    if (d->identity() == identity) return d;
  }
  return nullptr;
}

void ViewerApplication::raise(DocumentWindow* document) {
  document->show();
  document->raise();
  document->activateWindow();
}

void ViewerApplication::openDocument(const QString& path) {
  const std::string name = nameOf(path);
  if (!userLoading_.insert(name).second) return;  // loading already
  if (userLoading_.size() == 1) QApplication::setOverrideCursor(Qt::BusyCursor);
  // The files shown now: one of them is raised, not read again.
  std::vector<FileIdentity> shown;
  for (const DocumentWindow* d : order_) shown.push_back(d->identity());
  userLoader_->start([lifeline = lifeline_, &strings = strings_, reading = setup_.reading, name, shown = std::move(shown)] {
    auto result = withFirstPicture(loadUserFile(name, strings, kMaxPrintFileBytes, shown, reading));
    std::lock_guard lock(lifeline->mutex);
    ViewerApplication* viewer = lifeline->viewer;
    if (viewer == nullptr) return;
    QMetaObject::invokeMethod(
        viewer,
        [viewer, result] {
          viewer->userLoading_.erase(result->file.path);
          ++viewer->userEnded_;
          if (viewer->userLoading_.empty()) {
            QApplication::restoreOverrideCursor();
            viewer->userStall_.stop();
            viewer->userLoader_->setMaxThreadCount(1);
          }
          viewer->userLoaded_.push_back(result);
          viewer->schedulePump();
        },
        Qt::QueuedConnection);
  });
  if (!userStall_.isActive()) userStall_.start();
}

void ViewerApplication::finishUserFile(const Loaded& loaded) {
  const LoadedFile& result = loaded.file;
  switch (result.outcome) {
    case LoadedFile::Outcome::Opened:
    case LoadedFile::Outcome::AlreadyOpen:
      if (DocumentWindow* open = documentFor(result.file->identity())) return raise(open);
      // Its window closed while this one loaded: loaded again.
      if (result.outcome == LoadedFile::Outcome::AlreadyOpen) return openDocument(QString::fromStdString(result.path));
      show(loaded, true);
      return;
    case LoadedFile::Outcome::Unreadable:
    case LoadedFile::Outcome::Ignored:
      dialogs_->alert(nullptr, text(Ids::IDS_ERR_QOP_DATA));
      return;
  }
}

void ViewerApplication::openFiles(const QStringList& paths) {
  for (const QString& p : paths) openDocument(p);
}

void ViewerApplication::pushOpen() {
  const auto chosen = dialogs_->openFile(order_.empty() ? static_cast<QWidget*>(&window_) : order_.back());
  if (chosen) openDocument(*chosen);
}

DocumentWindow* ViewerApplication::show(const Loaded& loaded, bool titled) {
  const QString path = QString::fromStdString(loaded.file.path);
  DocumentServices services{
      strings_,
      *dialogs_,
      setup_.delivery,
      [this] { pushOpen(); },
      [this](const QStringList& paths) { openFiles(paths); },
      [this](DocumentWindow* d) { closed(d); },
      setup_.save,
  };
  if (setup_.saveCancelAfter) services.saveCancelAfter = *setup_.saveCancelAfter;
  auto* document =
      new DocumentWindow(loaded.file.model, path, loaded.file.file, titled, std::move(services), loaded.firstPicture);
  order_.push_back(document);
  raise(document);
  showProgramWindow();
  if (setup_.opened) setup_.opened(path, titled);
  return document;
}

void ViewerApplication::closed(DocumentWindow* document) {
  std::erase(order_, document);
  memory_.erase(document);
  document->deleteLater();
  if (!document->isTitled()) {
    // Its name may hold another file by now (one put in its place), which is
    // looked at in turn; the file itself, when a name of it could not be
    // deleted, is not opened again until it changes.
    const std::string name = document->file().toStdString();
    struct stat st {};
    if (::lstat(name.c_str(), &st) == 0 && FileIdentity{st.st_dev, st.st_ino} != document->identity()) {
      waiting_.add(name);
    }
    if (::fstat(document->loadedFile().fd(), &st) == 0 && st.st_nlink > 0) turnedDown_.remember(st);
    schedulePump();  // a window is free for a job that waits
  }
  showProgramWindow();
}

void ViewerApplication::showProgramWindow() {
  if (!held_.empty()) {
    waitingNote_->setText(
        QString::fromStdString(formatWithInt(strings_.text(idsKey(Ids::IDS_APP_WAITING)), static_cast<int>(held_.size()))));
  }
  waitingNote_->setVisible(!held_.empty());
  const bool wanted = order_.empty() || !held_.empty();
  if (wanted && !window_.isVisible()) window_.show();
  if (!wanted && window_.isVisible()) window_.hide();
}

}  // namespace vemra::viewer::qt
