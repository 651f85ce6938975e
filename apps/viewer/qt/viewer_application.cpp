// The viewer's document controller.
#include "apps/viewer/qt/viewer_application.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMetaObject>
#include <QVBoxLayout>
#include <filesystem>
#include <utility>

namespace vemra::viewer::qt {

namespace {

// Cache-folder paths that may wait at once; past it the folder is swept.
constexpr std::size_t kWaitingLimit = 1024;
// Waiting paths looked at in one turn of the event loop (most are turned
// down by their name or mode alone).
constexpr int kPathsPerTurn = 64;

}  // namespace

ViewerApplication::ViewerApplication(const wizard::StringTable& strings, ViewerSetup setup)
    : strings_(strings), setup_(std::move(setup)), waiting_(kWaitingLimit) {
  if (setup_.dialogs == nullptr) ownDialogs_ = std::make_unique<QtViewerDialogs>();
  dialogs_ = std::make_unique<ModalDialogs>(setup_.dialogs != nullptr ? *setup_.dialogs : *ownDialogs_,
                                            [this] { schedulePump(); });
  pump_.setSingleShot(true);
  pump_.setInterval(0);
  connect(&pump_, &QTimer::timeout, this, [this] { pump(); });
  loader_.setMaxThreadCount(1);
  window_.setWindowTitle(text(Ids::IDS_APP_TITLE));
  window_.setOpenFiles([this](const QStringList& paths) { openFiles(paths); });
  auto* note = new QLabel(text(Ids::IDS_APP_WATCHING), &window_);
  note->setWordWrap(true);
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
  layout->addLayout(buttons);
  window_.resize(420, 120);
}

ViewerApplication::~ViewerApplication() {
  stopObserving();
  // A load in progress ends (a finished one is delivered to no one).
  loader_.clear();
  loader_.waitForDone();
  // Windows left open close without deleting anything they own: the
  // program is ending, and their cache files open again at the next start.
  for (DocumentWindow* d : order_) delete d;
}

QString ViewerApplication::text(Ids key) const { return QString::fromStdString(strings_.text(idsKey(key))); }

std::string ViewerApplication::keyOf(const QString& path) {
  std::error_code ec;
  const std::filesystem::path p(path.toStdString());
  auto canonical = std::filesystem::weakly_canonical(p, ec);
  if (ec) canonical = std::filesystem::absolute(p, ec).lexically_normal();
  return canonical.string();
}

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
  waiting_.sweepDue();
  schedulePump();
  return true;
}

void ViewerApplication::sweep() {
  bool more = false;
  const auto entries = finishedEntries(
      setup_.cacheFolder, waiting_.limit(),
      [this](const std::string& path) { return documentFor(QString::fromStdString(path)) != nullptr; }, more);
  for (const std::string& path : entries) waiting_.add(path);
  if (more) waiting_.sweepDue();  // the rest once these are done
}

void ViewerApplication::stopObserving() {
  retry_.stop();
  notifier_.reset();
  watch_.stop();
}

void ViewerApplication::readWatchEvents() {
  // Only queued here: the notifier is left at once, whatever comes of them.
  for (const std::string& path : watch_.readChanged()) waiting_.add(path);
  // Events were lost: whatever was finished meanwhile is found by a sweep.
  if (watch_.overflowed()) waiting_.sweepDue();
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

void ViewerApplication::schedulePump() {
  if (!pump_.isActive()) pump_.start();
}

void ViewerApplication::pump() {
  if (loading_ || dialogs_->showing()) return;
  if (finished_) {
    const auto result = std::exchange(finished_, nullptr);
    finish(*result);
    if (dialogs_->showing()) return;
  }
  for (int looked = 0; looked < kPathsPerTurn; ++looked) {
    std::optional<std::string> path = waiting_.next();
    if (!path) {
      if (!waiting_.takeSweep()) return;
      sweep();
      continue;
    }
    if (!isFinishedPrintFile(*path)) continue;
    if (DocumentWindow* open = documentFor(QString::fromStdString(*path))) {
      raise(open);
      continue;
    }
    loading_ = true;
    loader_.start([this, path = *path] {
      auto result = std::make_shared<LoadedFile>(loadCacheFile(path, strings_));
      QMetaObject::invokeMethod(this, [this, result] { loaded(result); }, Qt::QueuedConnection);
    });
    return;
  }
  schedulePump();  // more waits: in the next turn, so the windows keep answering
}

void ViewerApplication::loaded(std::shared_ptr<LoadedFile> result) {
  loading_ = false;
  if (dialogs_->showing()) {
    finished_ = std::move(result);  // handled once the dialogs are closed
    return;
  }
  finish(*result);
  schedulePump();
}

void ViewerApplication::finish(const LoadedFile& result) {
  switch (result.outcome) {
    case LoadedFile::Outcome::Opened:
      show(result.model, QString::fromStdString(result.path), result.file);
      return;
    case LoadedFile::Outcome::Unreadable:
      dialogs_->alert(nullptr, text(Ids::IDS_ERR_QOP_DATA));
      // The file that was read, not whatever has its name now.
      removeCacheFile(result.path, result.file->identity());
      return;
    case LoadedFile::Outcome::Ignored:
      return;
  }
}

DocumentWindow* ViewerApplication::documentFor(const QString& path) const {
  const auto found = documents_.find(keyOf(path));
  return found == documents_.end() ? nullptr : found->second;
}

std::vector<DocumentWindow*> ViewerApplication::documents() const { return order_; }

void ViewerApplication::raise(DocumentWindow* document) {
  document->show();
  document->raise();
  document->activateWindow();
}

DocumentWindow* ViewerApplication::openDocument(const QString& path) {
  if (DocumentWindow* open = documentFor(path)) {
    raise(open);
    return open;
  }
  const LoadedFile result = loadUserFile(path.toStdString(), strings_);
  if (result.outcome != LoadedFile::Outcome::Opened) {
    dialogs_->alert(nullptr, text(Ids::IDS_ERR_QOP_DATA));
    return nullptr;
  }
  return show(result.model, QFileInfo(path).absoluteFilePath(), nullptr);
}

void ViewerApplication::openFiles(const QStringList& paths) {
  for (const QString& p : paths) openDocument(p);
  if (!order_.empty()) order_.back()->activateWindow();
}

void ViewerApplication::pushOpen() {
  const auto chosen = dialogs_->openFile(order_.empty() ? static_cast<QWidget*>(&window_) : order_.back());
  if (chosen) openDocument(*chosen);
}

DocumentWindow* ViewerApplication::show(std::shared_ptr<QopString> model, const QString& path,
                                        std::shared_ptr<const CacheFile> cacheFile) {
  const bool titled = cacheFile == nullptr;
  DocumentServices services{
      strings_,
      *dialogs_,
      setup_.delivery,
      [this] { pushOpen(); },
      [this](const QStringList& paths) { openFiles(paths); },
      [this](const QString& p, const DocumentWindow* self) {
        for (DocumentWindow* d : order_) {
          if (d != self && keyOf(d->file()) == keyOf(p)) return true;
        }
        return false;
      },
      [this](DocumentWindow* d) { closed(d); },
  };
  auto* document = new DocumentWindow(std::move(model), path, std::move(cacheFile), std::move(services));
  documents_[keyOf(path)] = document;
  order_.push_back(document);
  raise(document);
  window_.hide();
  if (setup_.opened) setup_.opened(path, titled);
  return document;
}

void ViewerApplication::closed(DocumentWindow* document) {
  for (auto it = documents_.begin(); it != documents_.end();) {
    it = it->second == document ? documents_.erase(it) : std::next(it);
  }
  std::erase(order_, document);
  document->deleteLater();
  if (order_.empty()) window_.show();
}

}  // namespace vemra::viewer::qt
