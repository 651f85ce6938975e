// The document window. Positions follow the window's layout in points with
// the origin at the lower left (window_geometry.h), turned into Qt's
// top-left coordinates where the widgets are placed.
#include "apps/viewer/qt/document_window.h"

#include <sys/stat.h>

#include <QCloseEvent>
#include <QColorDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHeaderView>
#include <QMetaObject>
#include <QPointer>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <cstring>
#include <mutex>
#include <utility>

#include "apps/viewer/cache_folder.h"
#include "apps/viewer/qt/settings_table_model.h"
#include "apps/viewer/save_copy.h"
#include "apps/viewer/window_geometry.h"

namespace vemra::viewer::qt {
namespace {

// The garment colour packed as the reader takes it.
std::uint32_t packColour(const QColor& c) {
  return (static_cast<std::uint32_t>(c.red()) & 0xFF) | ((static_cast<std::uint32_t>(c.green()) & 0xFF) << 8) |
         ((static_cast<std::uint32_t>(c.blue()) & 0xFF) << 16);
}

QColor unpackColour(std::uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// Items of the layer pop-up for the model's layer entries, as setLayer fills
// it: one per layer, and the total when there are several layers.
int layerItems(int entries) { return entries == 1 ? 0 : (entries - 1) + (entries - 1 > 1 ? 1 : 0); }

void paintSwatch(QPushButton* button, const QColor& colour) {
  button->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid gray;").arg(colour.name()));
}

}  // namespace

// What a save's thread shares with its window: the window while it waits for
// the outcome, none once it has given the save up, so that a copy that hangs
// holds neither the window nor the program.
struct DocumentWindow::SaveRun {
  std::mutex mutex;
  DocumentWindow* window;
};

DocumentWindow::DocumentWindow(std::shared_ptr<QopString> model, QString file, std::shared_ptr<const CacheFile> loaded,
                               bool titled, DocumentServices services, QImage firstPicture)
    : QWidget(nullptr),
      model_(std::move(model)),
      file_(std::move(file)),
      loaded_(std::move(loaded)),
      titled_(titled),
      ownsFile_(!titled_),
      services_(std::move(services)),
      firstPicture_(std::move(firstPicture)) {
  view_ = new WindowView(this);
  view_->setOpenFiles(services_.openFiles);
  scrollView_ = new ScrollView(view_);
  imageView_ = new ImageView(scrollView_);
  scrollView_->setWidget(imageView_);
  scrollView_->setDidScroll([this] { setScale(); });
  for (QLabel*& label : rulerLabels_) {
    label = new QLabel(view_);
    label->setAlignment(Qt::AlignCenter);
  }
  rulerLabels_[4]->setText("0");
  rulerLabels_[5]->setText("0");
  labelZoomMin_ = new QLabel(view_);
  labelZoomMax_ = new QLabel(view_);
  sliderZoom_ = new QSlider(Qt::Horizontal, view_);
  sliderZoom_->setRange(1, 6);
  sliderZoom_->setValue(1);
  labelLayer_ = new QLabel(view_);
  labelBackground_ = new QLabel(view_);
  buttonLayer_ = new QComboBox(view_);
  colorBackground_ = new QPushButton(view_);
  checkWhite_ = new QCheckBox(view_);
  buttonDetail_ = new QPushButton(view_);
  buttonSend_ = new QPushButton(view_);
  buttonFile_ = new QPushButton(view_);
  buttonCancel_ = new QPushButton(view_);

  panelDetail_ = new QDialog(this);
  panelDetail_->setWindowModality(Qt::ApplicationModal);
  tableStatus_ = new QTableView(panelDetail_);
  auto* buttonClose = new QPushButton(text(Ids::IDS_BUTTON_CLOSE), panelDetail_);
  auto* panelLayout = new QVBoxLayout(panelDetail_);
  panelLayout->setContentsMargins(20, 20, 20, 12);
  panelLayout->addWidget(tableStatus_);
  panelLayout->addWidget(buttonClose, 0, Qt::AlignLeft);
  connect(buttonClose, &QPushButton::clicked, panelDetail_, &QDialog::accept);

  connect(buttonLayer_, &QComboBox::activated, this, [this](int index) { changeLayer(index); });
  connect(checkWhite_, &QCheckBox::clicked, this, [this](bool on) { changeWhite(on); });
  connect(sliderZoom_, &QSlider::valueChanged, this, [this](int value) { changeZoom(value); });
  connect(colorBackground_, &QPushButton::clicked, this, [this] {
    if (colourPanel_ == nullptr) {
      colourPanel_ = new QColorDialog(garment_, this);
      connect(colourPanel_, &QColorDialog::currentColorChanged, this, [this](const QColor& c) { changeBackground(c); });
    }
    colourPanel_->setCurrentColor(garment_);
    colourPanel_->show();
    colourPanel_->raise();
  });
  connect(buttonDetail_, &QPushButton::clicked, this, [this] { pushDetails(); });
  connect(buttonSend_, &QPushButton::clicked, this, [this] { pushSend(); });
  connect(buttonFile_, &QPushButton::clicked, this, [this] { pushBrowse(); });
  connect(buttonCancel_, &QPushButton::clicked, this, [this] { pushCancel(); });
  saveLong_ = new QTimer(this);
  saveLong_->setSingleShot(true);
  connect(saveLong_, &QTimer::timeout, this, [this] {
    if (!saving_) return;
    buttonCancel_->setText(text(Ids::IDS_BUTTON_STOPSAVE));
    buttonCancel_->setEnabled(true);
    placeButtons();
  });

  // Finished background renders come back to this window's thread; a render
  // that is no longer the latest request is not shown.
  QPointer<DocumentWindow> self(this);
  renderer_ = std::make_unique<PreviewRenderer>(model_, [self](QImage image, std::uint64_t generation) {
    if (self.isNull()) return;
    QMetaObject::invokeMethod(
        self.data(),
        [self, image = std::move(image), generation] {
          if (!self.isNull() && self->renderer_->isLatest(generation)) self->showImage(image);
        },
        Qt::QueuedConnection);
  });

  resize(1100, 760);
  view_->setGeometry(rect());
  setWindowTitle(titled_ ? QFileInfo(file_).fileName() : QString::fromStdString(model_->JobName()));

  buttonLayer_->clear();
  setWindow();
  setResize();
  setLayer();
  setImage();
  setScale();
  setStatus();
  settingsModel_ = new SettingsTableModel(*model_, text(Ids::IDS_LIST_ITEM), text(Ids::IDS_LIST_VAULE), this);
  tableStatus_->setModel(settingsModel_);
  tableStatus_->verticalHeader()->hide();
  tableStatus_->horizontalHeader()->setStretchLastSection(true);
  tableStatus_->setColumnWidth(0, 240);
}

DocumentWindow::~DocumentWindow() {
  // A save still copying (the program ends) is asked to stop, leaving its
  // destination as it was, and is not waited for.
  abandonSave();
}

QString DocumentWindow::text(Ids key) const { return QString::fromStdString(services_.strings.text(idsKey(key))); }

void DocumentWindow::setWindow() {
  view_->setPlatenSize(QSize(model_->platenX(), model_->platenY()));
  QPushButton* returnButton;
  if (titled_) {
    buttonSend_->setText(text(Ids::IDS_BUTTON_PRINTFILE));
    buttonFile_->setText(text(Ids::IDS_BUTTON_LOADFILE));
    returnButton = buttonSend_;
  } else {
    buttonSend_->hide();
    buttonFile_->setText(text(Ids::IDS_BUTTON_SAVE));
    returnButton = buttonFile_;
  }
  for (auto key : {Qt::Key_Return, Qt::Key_Enter}) {
    auto* shortcut = new QShortcut(QKeySequence(key), this);
    connect(shortcut, &QShortcut::activated, returnButton, &QPushButton::click);
  }
  buttonCancel_->setText(text(Ids::IDS_BUTTON_CANCEL));
  buttonDetail_->setText(text(Ids::IDS_BUTTON_DETAIL));
  labelLayer_->setText(text(Ids::IDS_STATIC_LAYER));
  labelBackground_->setText(text(Ids::IDS_STATIC_UNDER));
  checkWhite_->setText(text(Ids::IDS_CHECK_VIEW_W));
  panelDetail_->setWindowTitle(text(Ids::IDS_DETAIL_TITLE));
  const std::string zoomFormat = services_.strings.text(idsKey(Ids::IDS_EDIT_MAX));
  labelZoomMin_->setText(QString::fromStdString(formatWithInt(zoomFormat, 100)));
  labelZoomMax_->setText(QString::fromStdString(formatWithInt(zoomFormat, 600)));
  for (QWidget* w : std::initializer_list<QWidget*>{labelZoomMin_, labelZoomMax_, labelLayer_, labelBackground_,
                                                     checkWhite_, buttonDetail_, buttonSend_, buttonFile_,
                                                     buttonCancel_})
    w->adjustSize();
  colorBackground_->setFixedSize(60, 24);
  buttonLayer_->setMinimumWidth(130);
  buttonLayer_->adjustSize();
}

void DocumentWindow::setResize() {
  const double VH = view_->height();
  const Rect f = previewFrame({0, 0, static_cast<double>(view_->width()), VH}, model_->platenX(), model_->platenY());
  // The frame turned to Qt's coordinates (top left origin).
  const QRectF frame(f.x, VH - f.y - f.height, f.width, f.height);
  view_->setImageRect(frame);
  scrollView_->setGeometry(frame.toRect());
  imageView_->setImageSize(frame.size());
  const auto place = [](QWidget* w, double x, double y) {
    w->move(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
  };
  QLabel* const* l = rulerLabels_;
  for (QLabel* label : {l[0], l[1], l[2], l[3]}) label->setFixedWidth(44);
  place(l[0], frame.left() - l[0]->width() / 2.0, frame.top() - 10 - l[0]->height());
  place(l[1], frame.right() - l[1]->width() / 2.0, frame.top() - 10 - l[1]->height());
  place(l[2], frame.left() - l[2]->width() - 10, frame.top() - l[2]->height() / 2.0);
  place(l[3], frame.left() - l[3]->width() - 10, frame.bottom() - l[3]->height() / 2.0);
  place(labelZoomMin_, frame.left() - labelZoomMin_->width() - 4, frame.bottom() + 10);
  place(labelZoomMax_, frame.right() + 4, frame.bottom() + 10);
  sliderZoom_->setGeometry(QRectF(frame.left(), frame.bottom() + 10, frame.width(), 26).toRect());
  // Fixed places, from the lower left.
  const auto fromBottom = [&](QWidget* w, double x, double y) { place(w, x, VH - y - w->height()); };
  fromBottom(labelBackground_, 400, 23);
  fromBottom(colorBackground_, 541, 20);
  fromBottom(labelLayer_, 400, 56);
  fromBottom(buttonLayer_, 539, 50);
  fromBottom(checkWhite_, 689, 38);
  placeButtons();
}

void DocumentWindow::placeButtons() {
  const int VH = view_->height();
  const auto fromBottom = [&](QWidget* w, int x) { w->move(x, VH - 20 - w->height()); };
  fromBottom(buttonCancel_, 20);
  fromBottom(buttonFile_, 30 + buttonCancel_->width());
  fromBottom(buttonSend_, 40 + buttonCancel_->width() + buttonFile_->width());
}

void DocumentWindow::setScale() {
  const QRectF SF = scrollView_->geometry();
  const QRectF vis = imageView_->visibleArea();
  const QSizeF IF = imageView_->size();
  // Where the image view sits in the scroll view when smaller than it (centred).
  const QPointF offset(std::max(0.0, (SF.width() - IF.width()) / 2), std::max(0.0, (SF.height() - IF.height()) / 2));
  const double rate = imageView_->image().isNull() ? 0 : rulerRate(IF.height(), model_->platenY());
  const double cx = SF.left() + offset.x() - vis.left() + IF.width() / 2;
  const double cy = SF.top() + offset.y() - vis.top() + IF.height() / 2;
  view_->setImageCenter(QPointF(cx, cy));
  view_->setImageRate(rate);
  const auto inches = [rate](double points) { return QString::asprintf("%.1f", rate > 0 ? points / rate : 0.0); };
  QLabel* const* l = rulerLabels_;
  l[0]->setText(inches(vis.left() - IF.width() / 2));
  l[1]->setText(inches(vis.left() - IF.width() / 2 + vis.width()));
  l[2]->setText(inches(vis.top() - IF.height() / 2));
  l[3]->setText(inches(vis.top() - IF.height() / 2 + vis.height()));
  // The zero labels at the centre while it shows; an end label gives way to a zero label near it.
  l[4]->move(static_cast<int>(cx - l[4]->width() / 2.0), static_cast<int>(SF.top() - 10 - l[4]->height()));
  l[4]->setVisible(cx >= SF.left() && cx <= SF.right());
  l[5]->move(static_cast<int>(SF.left() - l[5]->width() - 10), static_cast<int>(cy - l[5]->height() / 2.0));
  l[5]->setVisible(cy >= SF.top() && cy <= SF.bottom());
  l[0]->setVisible(!(SF.left() <= cx && cx < SF.left() + l[0]->width() / 2.0));
  l[1]->setVisible(!(SF.right() - l[1]->width() / 2.0 < cx && cx <= SF.right()));
  l[2]->setVisible(!(SF.top() <= cy && cy < SF.top() + l[2]->height() / 2.0));
  l[3]->setVisible(!(SF.bottom() - l[3]->height() / 2.0 < cy && cy <= SF.bottom()));
  view_->update();
}

PreviewRenderer::Request DocumentWindow::currentRequest() const {
  return {packColour(garment_), std::max(0, buttonLayer_->currentIndex()), checkWhite_->isChecked()};
}

void DocumentWindow::showImage(const QImage& image) {
  imageView_->setImage(image);
  setScale();
}

void DocumentWindow::setImage() {
  // The first picture, rendered where the file was loaded, when it is what is asked for.
  if (!firstPicture_.isNull() && currentRequest() == firstRequest(*model_)) {
    return showImage(std::exchange(firstPicture_, {}));
  }
  firstPicture_ = {};
  showImage(renderer_->renderNow(currentRequest()));
}

PreviewRenderer::Request DocumentWindow::firstRequest(const QopString& model) {
  const int items = layerItems(static_cast<int>(model.getLayer().size()));
  return {model.getColorUnder() & 0xFFFFFF, std::max(0, items - 1), !model.useColorInk()};
}

void DocumentWindow::setLayer() {
  const bool white = model_->useWhiteInk();
  for (QWidget* w : std::initializer_list<QWidget*>{labelLayer_, labelBackground_, buttonLayer_, colorBackground_,
                                                     checkWhite_})
    w->setVisible(white);
  qopLayer_ = model_->getLayer();
  const int n = static_cast<int>(qopLayer_.size());
  if (n != 1) {
    for (int i = 1; i < n; ++i) {
      const int code = qopLayer_[static_cast<std::size_t>(i - 1)] & 0x0F;
      const char* suffix = code == 1 ? "CMYK" : code == 2 ? "W" : code == 3 ? "W+CMYK" : "";
      buttonLayer_->addItem(QString::asprintf("%d ", i) + suffix);
    }
    if (n - 1 > 1) buttonLayer_->addItem(text(Ids::IDS_EDIT_TOTAL));
  }
  buttonLayer_->setCurrentIndex(buttonLayer_->count() - 1);
  checkWhite_->setChecked(!model_->useColorInk());
  checkWhite_->setEnabled(model_->useColorInk());
  garment_ = unpackColour(model_->getColorUnder());
  paintSwatch(colorBackground_, garment_);
  buttonSend_->setEnabled(model_->inkCount() > 0);
}

void DocumentWindow::changeLayer(int index) {
  if (index < 0 || index >= static_cast<int>(qopLayer_.size())) return;
  buttonLayer_->setCurrentIndex(index);
  const int code = qopLayer_[static_cast<std::size_t>(index)] & 0xFF;
  checkWhite_->setChecked((code & 1) == 0);
  checkWhite_->setEnabled((code & 3) == 3);
  setImage();
}

void DocumentWindow::changeWhite(bool white) {
  checkWhite_->setChecked(white);
  setImage();
}

void DocumentWindow::changeBackground(const QColor& colour) {
  garment_ = colour;
  paintSwatch(colorBackground_, colour);
  renderer_->request(currentRequest());
}

void DocumentWindow::changeZoom(int magnification) {
  if (sliderZoom_->value() != magnification) sliderZoom_->setValue(magnification);
  imageView_->setMagnification(magnification);
  setScale();
}

void DocumentWindow::addItem(Ids label, const std::string& value) {
  posStatus_ += model_->useWhiteInk() ? 21 : 28;
  auto* key = new QLabel(text(label), view_);
  auto* shown = new QLabel(QString::fromStdString(value), view_);
  // Values come from the file, which anyone may have written: text, never
  // markup (whose pictures Qt would read from any path they name).
  key->setTextFormat(Qt::PlainText);
  shown->setTextFormat(Qt::PlainText);
  key->setGeometry(20, posStatus_ - 18, 205, 18);
  shown->setGeometry(225, posStatus_ - 18, 165, 18);
  summary_.emplace_back(key, shown);
}

void DocumentWindow::addSeparator() {
  posStatus_ += 12;
  auto* line = new QFrame(view_);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  line->setGeometry(20, posStatus_ - 5, 370, 2);
}

void DocumentWindow::addButton() {
  posStatus_ += 28;
  buttonDetail_->move(20, posStatus_ + 6 - buttonDetail_->height());
}

void DocumentWindow::setStatus() {
  QopString& m = *model_;
  addItem(Ids::IDS_STATIC_JOBNAME, m.JobName());
  addItem(Ids::IDS_STATIC_DATE, m.Date());
  addSeparator();
  addItem(Ids::IDS_STATIC_PLATEN, m.PlatenSize());
  addItem(Ids::IDS_STATIC_METHOD, m.PrintMethod());
  addItem(Ids::IDS_STATIC_RESOLUTION, m.Resolution());
  addSeparator();
  addItem(Ids::IDS_STATIC_INKSET, m.InkSet());
  if (m.useWhiteInk()) {
    addItem(Ids::IDS_STATIC_WHITENESS, m.Highlight());
    addItem(Ids::IDS_STATIC_CURVE, m.Mask());
    addItem(Ids::IDS_STATIC_TIME, m.PrintTime());
    addItem(Ids::IDS_STATIC_MAX, m.WhiteMax());
    addItem(Ids::IDS_STATIC_BLACKINK, m.BlackInk());
  } else {
    addItem(Ids::IDS_STATIC_COLOR, m.ColorVolume());
    addItem(Ids::IDS_STATIC_GROWBLACK, m.EnhanceBlack());
  }
  addItem(multiPassLabel(m), m.MultiPass());
  addButton();
  addSeparator();
  addItem(Ids::IDS_STATIC_INK_CMYK, m.ColorInk());
  if (m.useWhiteInk()) addItem(Ids::IDS_STATIC_INK_W, m.WhiteInk());
  addItem(Ids::IDS_STATIC_PRINT, m.PrintNumber());
  addSeparator();
}

std::vector<std::pair<QString, QString>> DocumentWindow::summary() const {
  std::vector<std::pair<QString, QString>> rows;
  for (const auto& [key, value] : summary_) rows.emplace_back(key->text(), value->text());
  return rows;
}

void DocumentWindow::pushDetails() {
  tableStatus_->scrollToTop();
  const QRect frame = geometry();
  panelDetail_->setGeometry(frame.x(), frame.y(), std::max(panelDetail_->width(), 420), frame.height());
  panelDetail_->show();
  panelDetail_->raise();
  panelDetail_->activateWindow();
}

void DocumentWindow::pushSend() {
  // Gone from where it was opened: said so, as for a changed file.
  struct stat st {};
  if (file_.isEmpty() || ::stat(file_.toStdString().c_str(), &st) != 0)
    return services_.dialogs.alert(this, text(Ids::IDS_ERR_GONE));
  const std::vector<std::string> names = services_.delivery.printers(printerMask(file_.toStdString()));
  switch (sendPath(names.size())) {
    case SendPath::Offline:
      return services_.dialogs.alert(this, text(Ids::IDS_ERR_OFFLINE));
    case SendPath::TooMany:
      return services_.dialogs.alert(this, text(Ids::IDS_ERR_TOOMANY));
    case SendPath::AtOnce:
      sendShown(QString::fromStdString(names.front()));
      return;
    case SendPath::Choose: {
      QStringList list;
      for (const auto& n : names) list << QString::fromStdString(n);
      const PrinterAnswer answer =
          services_.dialogs.choosePrinter(this, list, text(Ids::IDS_SELECTPRINTER), text(Ids::IDS_BUTTON_OK));
      if (!answer.ok) return;
      if (answer.row < 0 || answer.row >= list.size()) return services_.dialogs.alert(this, text(Ids::IDS_NOT_SELECTED));
      sendShown(list[answer.row]);
      return;
    }
  }
}

void DocumentWindow::sendShown(const QString& printer) {
  // Sent only while its name is still the file loaded, as it was loaded (not
  // appended to, cut short, rewritten or replaced since): else the window
  // would show what is not printed.
  if (!loaded_->isAt(file_.toStdString(), true) || !loaded_->unchanged())
    return services_.dialogs.alert(this, text(Ids::IDS_ERR_CHANGED));
  printerSendFile(printer, file_);
}

int DocumentWindow::printerSendFile(const QString& printer, const QString& path) {
  buttonSend_->setText(text(Ids::IDS_BUTTON_SENDING));
  buttonSend_->repaint();
  // The bytes loaded, read through the window's descriptor: whatever the
  // name holds during the transfer is not what is sent.
  const CacheFile::Stream bytes = loaded_->loadedBytes();
  const int result = services_.delivery.send(printer.toStdString(),
                                             path.normalized(QString::NormalizationForm_C).toStdString(), bytes.get());
  buttonSend_->setText(text(Ids::IDS_BUTTON_PRINTFILE));
  // Clicks queued during the send reach a disabled button.
  buttonSend_->setEnabled(false);
  QTimer::singleShot(0, buttonSend_, [button = QPointer<QPushButton>(buttonSend_)] {
    if (button) button->setEnabled(true);
  });
  if (result < 0 && !loaded_->unchanged()) {
    services_.dialogs.alert(this, text(Ids::IDS_ERR_CHANGED));  // changed during the transfer: given up
  } else if (result < 0) {
    services_.dialogs.alert(
        this, QString::fromStdString(formatWithInt(services_.strings.text(idsKey(Ids::IDS_ERR_SEND)), result)));
  }
  return result & 0xFF;
}

void DocumentWindow::pushBrowse() {
  if (titled_) {
    if (services_.openPanel) services_.openPanel();
    return;
  }
  if (saving_) return;
  const auto chosen = services_.dialogs.saveFile(this, QString::fromStdString(model_->JobName()));
  if (chosen) startSave(*chosen);
}

void DocumentWindow::startSave(const QString& to) {
  saving_ = true;
  showSaving(true);
  if (saver_.joinable()) saver_.join();  // the last save's thread, ended already
  auto save = services_.save;
  if (!save) save = [](const CacheFile& from, const std::string& path, std::stop_token stop) {
    return saveCopy(from, path, stop);
  };
  auto run = std::make_shared<SaveRun>();
  run->window = this;
  save_ = run;
  // A new file of the user's own, copied from what was loaded; the outcome
  // comes back to this window's thread unless the window gave the save up.
  saver_ = std::jthread([run, save = std::move(save), from = loaded_, to = to.toStdString()](std::stop_token stop) {
    std::string error = save(*from, to, stop);
    std::lock_guard lock(run->mutex);
    if (run->window == nullptr) return;
    QMetaObject::invokeMethod(
        run->window, [window = run->window, run, error = std::move(error)] { window->saved(run, error); },
        Qt::QueuedConnection);
  });
  saveLong_->start(services_.saveCancelAfter);
}

void DocumentWindow::abandonSave() {
  if (!save_) return;
  {
    std::lock_guard lock(save_->mutex);
    save_->window = nullptr;
  }
  save_.reset();
  saver_.request_stop();
  saver_.detach();  // it ends on its own: a copy that hangs holds nothing here
}

void DocumentWindow::saved(const std::shared_ptr<SaveRun>& run, const std::string& error) {
  if (run != save_) return;  // a save given up
  save_.reset();
  saving_ = false;
  showSaving(false);
  if (!error.empty()) {
    // Nothing was saved: the window and its cache file stay.
    services_.dialogs.alert(this, text(Ids::IDS_ERR_SAVE).replace("%s", QString::fromStdString(error)));
    return;
  }
  ownsFile_ = false;  // the user has it now: the close deletes nothing
  // The cache copy goes under each of its names, when it is still the file
  // that was loaded; one that stays would stay for ever (and open again at
  // the next start), so the user is told.
  if (const int failed = removeCacheJob(file_.toStdString(), *loaded_); failed != 0) {
    services_.dialogs.alert(this, text(Ids::IDS_ERR_REMOVE).replace("%s", QString::fromLocal8Bit(std::strerror(failed))));
  }
  close();
}

void DocumentWindow::showSaving(bool saving) {
  if (!saving) saveLong_->stop();
  buttonFile_->setText(text(saving ? Ids::IDS_BUTTON_SAVING : Ids::IDS_BUTTON_SAVE));
  buttonFile_->adjustSize();
  buttonFile_->setEnabled(!saving);
  buttonCancel_->setText(text(Ids::IDS_BUTTON_CANCEL));
  buttonCancel_->adjustSize();
  buttonCancel_->setEnabled(!saving);
  placeButtons();
  if (saving) setCursor(Qt::BusyCursor);
  else unsetCursor();
}

void DocumentWindow::pushCancel() {
  if (!saving_) {
    close();
    return;
  }
  // Only once the save has run long (the button is off until then).
  if (!buttonCancel_->isEnabled()) return;
  abandonSave();
  saving_ = false;
  showSaving(false);
}

void DocumentWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  view_->setGeometry(rect());
  setResize();
  setScale();
}

void DocumentWindow::closeEvent(QCloseEvent* event) {
  // Not while a save copies: its outcome decides whether the file stays.
  if (saving_) {
    event->ignore();
    return;
  }
  if (colourPanel_ != nullptr) colourPanel_->close();
  panelDetail_->hide();
  // The file that was loaded, under each of its names, not whatever has its name now.
  if (!titled_ && ownsFile_) removeCacheJob(file_.toStdString(), *loaded_);
  ownsFile_ = false;
  event->accept();
  if (services_.closed) services_.closed(this);
}

}  // namespace vemra::viewer::qt
