// The viewer's document controller.
#include "apps/viewer/qt/viewer_application.h"

#include <sys/stat.h>

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <filesystem>

namespace vemra::viewer::qt {

ViewerApplication::ViewerApplication(const wizard::StringTable& strings, ViewerSetup setup)
    : strings_(strings), setup_(std::move(setup)) {
  if (setup_.dialogs == nullptr) ownDialogs_ = std::make_unique<QtViewerDialogs>();
  dialogs_ = setup_.dialogs != nullptr ? setup_.dialogs : ownDialogs_.get();
  window_.setWindowTitle(text(Ids::IDS_APP_TITLE));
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
  if (order_.empty()) window_.show();
}

bool ViewerApplication::watchAndSweep() {
  // The watch first: a file finished during the sweep is seen by one or the other.
  if (!watch_.start(setup_.cacheFolder)) return false;
  notifier_ = std::make_unique<QSocketNotifier>(watch_.fd(), QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { readWatchEvents(); });
  for (const std::string& path : folderEntries(setup_.cacheFolder)) openFileOutput(path);
  return true;
}

void ViewerApplication::stopObserving() {
  retry_.stop();
  notifier_.reset();
  watch_.stop();
}

void ViewerApplication::readWatchEvents() {
  for (const std::string& path : watch_.readChanged()) openFileOutput(path);
  // Events were lost: whatever was finished meanwhile is found by a sweep.
  if (watch_.overflowed()) {
    for (const std::string& path : folderEntries(setup_.cacheFolder)) openFileOutput(path);
  }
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

DocumentWindow* ViewerApplication::documentFor(const QString& path) const {
  const auto found = documents_.find(keyOf(path));
  return found == documents_.end() ? nullptr : found->second;
}

std::vector<DocumentWindow*> ViewerApplication::documents() const { return order_; }

void ViewerApplication::openFileOutput(const std::string& path) {
  if (!isFinishedPrintFile(path)) return;
  const QString qpath = QString::fromStdString(path);
  if (DocumentWindow* open = documentFor(qpath)) {
    open->show();
    open->raise();
    open->activateWindow();
    return;
  }
  // Read through the descriptor that was checked: no link is followed.
  const auto file = CacheFile::open(path);
  int loaded = -1;
  auto model = std::make_shared<QopString>(file ? file->readPath() : path, strings_);
  if (file) loaded = model->loadData();
  if (loaded < 0) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;  // gone, or no longer a file
    dialogs_->alert(nullptr, text(Ids::IDS_ERR_QOP_DATA));
    removeCacheFile(path);
    return;
  }
  show(std::move(model), qpath, false);
}

DocumentWindow* ViewerApplication::openDocument(const QString& path) {
  if (DocumentWindow* open = documentFor(path)) {
    open->show();
    open->raise();
    open->activateWindow();
    return open;
  }
  auto model = std::make_shared<QopString>(path.toStdString(), strings_);
  if (model->loadData() < 0) {
    dialogs_->alert(nullptr, text(Ids::IDS_ERR_QOP_DATA));
    return nullptr;
  }
  return show(std::move(model), QFileInfo(path).absoluteFilePath(), true);
}

void ViewerApplication::pushOpen() {
  const auto chosen = dialogs_->openFile(order_.empty() ? &window_ : order_.back());
  if (chosen) openDocument(*chosen);
}

DocumentWindow* ViewerApplication::show(std::shared_ptr<QopString> model, const QString& path, bool titled) {
  DocumentServices services{
      strings_,
      *dialogs_,
      setup_.delivery,
      [this] { pushOpen(); },
      [this](const QStringList& paths) {
        for (const QString& p : paths) openDocument(p);
        if (!order_.empty()) order_.back()->activateWindow();
      },
      [this](const QString& p, const DocumentWindow* self) {
        for (DocumentWindow* d : order_) {
          if (d != self && keyOf(d->file()) == keyOf(p)) return true;
        }
        return false;
      },
      [this](DocumentWindow* d) { closed(d); },
  };
  auto* document = new DocumentWindow(std::move(model), path, titled, std::move(services));
  documents_[keyOf(path)] = document;
  order_.push_back(document);
  document->show();
  document->raise();
  document->activateWindow();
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
