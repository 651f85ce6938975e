// One open print file in its own window: the preview of one layer on the
// platen with rulers, the layer choice, white on or off, the garment colour,
// the zoom, the settings summary and the details panel, and the actions that
// send the file, save an auto-opened one elsewhere or open another, and close.
// A titled document is a file the user opened; an untitled one a cache file
// the application opened by itself, which it owns: deleted when the window
// closes unless it was saved elsewhere. Either keeps the descriptor it was
// loaded through: what is saved or sent is what the window shows, or nothing.
// A save copies on a thread of its own while the window shows that it saves
// and keeps answering; the window does not close until the copy has ended.
// A save that runs long (a destination that hangs) may be cancelled, and a
// window that goes away (the program ends) gives its save up: neither waits
// for the copy, which ends on its own thread.
#pragma once

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTableView>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "apps/viewer/cache_folder.h"
#include "apps/viewer/printer_choice.h"
#include "apps/viewer/qop_string.h"
#include "apps/viewer/qt/image_view.h"
#include "apps/viewer/qt/preview_renderer.h"
#include "apps/viewer/qt/viewer_dialogs.h"
#include "apps/viewer/qt/window_view.h"

class QColorDialog;
class QTimer;

namespace vemra::viewer::qt {

class SettingsTableModel;

// How long a save runs before it may be cancelled.
inline constexpr std::chrono::milliseconds kSaveCancelAfter{1500};

// What a document needs of the application.
struct DocumentServices {
  const wizard::StringTable& strings;
  ViewerDialogs& dialogs;
  const PrintDelivery& delivery;
  // The open panel (a titled document's file button).
  std::function<void()> openPanel;
  // Opens dropped files as titled documents.
  std::function<void(const QStringList&)> openFiles;
  // Called once the window has closed (the application forgets it).
  std::function<void(class DocumentWindow*)> closed;
  // The save's copy, run off the window's thread: saveCopy when none.
  std::function<std::string(const CacheFile& from, const std::string& to, std::stop_token stop)> save;
  std::chrono::milliseconds saveCancelAfter = kSaveCancelAfter;
};

class DocumentWindow : public QWidget {
 public:
  // The model must have loaded. `file` is the print file's path and
  // `loaded` the descriptor it was loaded through; an untitled window shows
  // an auto-opened cache file, which it owns. `firstPicture`, when there is
  // one, is the model rendered for firstRequest (on the thread that loaded
  // it): the window shows it instead of rendering on its own thread.
  DocumentWindow(std::shared_ptr<QopString> model, QString file, std::shared_ptr<const CacheFile> loaded,
                 bool titled, DocumentServices services, QImage firstPicture = {});
  // What a new window shows first: the file's garment colour, the last layer
  // entry (the total when there are several), white alone when there is no colour.
  static PreviewRenderer::Request firstRequest(const QopString& model);
  ~DocumentWindow() override;

  const QString& file() const { return file_; }
  // The file the window shows (its device and inode).
  FileIdentity identity() const { return loaded_->identity(); }
  // The descriptor the file was loaded through.
  const CacheFile& loadedFile() const { return *loaded_; }
  bool isTitled() const { return titled_; }
  // Whether a save is copying.
  bool isSaving() const { return saving_; }
  QopString& model() { return *model_; }

  // Actions (the buttons and controls call these).
  void changeLayer(int index);
  void changeWhite(bool white);
  // The garment colour from the colour dialog: rendered on the worker.
  void changeBackground(const QColor& colour);
  void changeZoom(int magnification);
  void pushDetails();
  void pushSend();
  void pushBrowse();
  // Closes the window; while a save that runs long copies, gives it up instead.
  void pushCancel();
  // Sends the file to one printer: the bytes loaded, named after `path`; the transfer's result.
  int printerSendFile(const QString& printer, const QString& path);

  // Controls, for tests and screenshots.
  QComboBox* buttonLayer() const { return buttonLayer_; }
  QCheckBox* checkWhite() const { return checkWhite_; }
  QPushButton* colorBackground() const { return colorBackground_; }
  QPushButton* buttonSend() const { return buttonSend_; }
  QPushButton* buttonFile() const { return buttonFile_; }
  QPushButton* buttonCancel() const { return buttonCancel_; }
  QSlider* sliderZoom() const { return sliderZoom_; }
  ImageView* imageView() const { return imageView_; }
  ScrollView* scrollView() const { return scrollView_; }
  WindowView* view() const { return view_; }
  QDialog* panelDetail() const { return panelDetail_; }
  QTableView* tableStatus() const { return tableStatus_; }
  QLabel* rulerLabel(int which) const { return rulerLabels_[which]; }  // min x, max x, min y, max y, zero x, zero y
  QColor garmentColour() const { return garment_; }
  PreviewRenderer& renderer() { return *renderer_; }
  // The summary column: label and value texts in order.
  std::vector<std::pair<QString, QString>> summary() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  QString text(Ids key) const;
  void setWindow();
  void setResize();
  void setScale();
  void setImage();
  void setLayer();
  void setStatus();
  void showImage(const QImage& image);
  // Sends to one printer when the file is still the one shown, else says so.
  void sendShown(const QString& printer);
  // The save's copy starts on its thread; saved() takes its outcome back.
  struct SaveRun;
  void startSave(const QString& to);
  void saved(const std::shared_ptr<SaveRun>& run, const std::string& error);
  // The save under way is given up: its outcome is never taken.
  void abandonSave();
  void showSaving(bool saving);
  // The buttons along the bottom, after their texts changed.
  void placeButtons();
  PreviewRenderer::Request currentRequest() const;
  void addItem(Ids label, const std::string& value);
  void addSeparator();
  void addButton();

  std::shared_ptr<QopString> model_;
  QString file_;
  std::shared_ptr<const CacheFile> loaded_;
  bool titled_;
  bool ownsFile_;  // an untitled document's cache file, until it is saved elsewhere
  bool saving_ = false;
  DocumentServices services_;
  std::vector<int> qopLayer_;
  int posStatus_ = 20;
  QColor garment_;
  std::vector<std::pair<QLabel*, QLabel*>> summary_;

  WindowView* view_;
  ScrollView* scrollView_;
  ImageView* imageView_;
  QLabel* rulerLabels_[6];
  QLabel* labelZoomMin_;
  QLabel* labelZoomMax_;
  QSlider* sliderZoom_;
  QLabel* labelLayer_;
  QLabel* labelBackground_;
  QComboBox* buttonLayer_;
  QPushButton* colorBackground_;
  QCheckBox* checkWhite_;
  QPushButton* buttonDetail_;
  QPushButton* buttonSend_;
  QPushButton* buttonFile_;
  QPushButton* buttonCancel_;
  QDialog* panelDetail_;
  QTableView* tableStatus_;
  SettingsTableModel* settingsModel_;
  QColorDialog* colourPanel_ = nullptr;
  QImage firstPicture_;  // until the window shows it
  std::unique_ptr<PreviewRenderer> renderer_;
  QTimer* saveLong_;  // offers the save's Cancel once it has run long
  std::shared_ptr<SaveRun> save_;  // the save under way, shared with its thread
  std::jthread saver_;  // the save's copy while it runs (let go when given up)
};

}  // namespace vemra::viewer::qt
