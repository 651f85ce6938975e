// What the viewer asks the user through modal dialogs: alerts, the open and
// save panels, and the printer choice; and the one alert that holds nothing
// up, which names the cache files that could not be read. The program uses
// Qt's dialogs; tests pass answers of their own.
#pragma once

#include <QString>
#include <QStringList>
#include <QPointer>
#include <functional>
#include <optional>

class QDialog;
class QLabel;
class QListWidget;
class QWidget;

namespace vemra::viewer::qt {

// The printer panel's answer: cancelled, OK without a row, or OK on a row.
struct PrinterAnswer {
  bool ok = false;
  int row = -1;
};

class ViewerDialogs {
 public:
  virtual ~ViewerDialogs() = default;
  virtual void alert(QWidget* parent, const QString& text) = 0;
  // The open panel over the print-file extensions; none when cancelled.
  virtual std::optional<QString> openFile(QWidget* parent) = 0;
  // The save panel with a suggested name; none when cancelled.
  virtual std::optional<QString> saveFile(QWidget* parent, const QString& suggestedName) = 0;
  // The printer panel over the names, titled and with its OK button's text.
  virtual PrinterAnswer choosePrinter(QWidget* parent, const QStringList& names, const QString& title,
                                      const QString& okText) = 0;
  // The alert of cache files that could not be read: a text and the files'
  // names, as a list. It is not modal (the program goes on while it shows):
  // shown, or brought up to date when it shows already. `dismissed` is
  // called when the user has closed the alert it first showed.
  virtual void damagedFiles(const QString& text, const QStringList& names, std::function<void()> dismissed) = 0;
};

// Passes every dialog on to another and knows whether one shows: the
// viewer's dialogs run nested event loops, and what the cache folder brings
// meanwhile waits until the last one is closed (then `closed` is called).
class ModalDialogs final : public ViewerDialogs {
 public:
  ModalDialogs(ViewerDialogs& dialogs, std::function<void()> closed)
      : dialogs_(dialogs), closed_(std::move(closed)) {}
  bool showing() const { return showing_ > 0; }

  void alert(QWidget* parent, const QString& text) override;
  std::optional<QString> openFile(QWidget* parent) override;
  std::optional<QString> saveFile(QWidget* parent, const QString& suggestedName) override;
  PrinterAnswer choosePrinter(QWidget* parent, const QStringList& names, const QString& title,
                              const QString& okText) override;
  // Not counted: it holds nothing up.
  void damagedFiles(const QString& text, const QStringList& names, std::function<void()> dismissed) override {
    dialogs_.damagedFiles(text, names, std::move(dismissed));
  }

 private:
  // Runs one dialog, counted while it shows.
  template <typename Show>
  auto modal(Show show);

  ViewerDialogs& dialogs_;
  std::function<void()> closed_;
  int showing_ = 0;
};

// Qt's dialogs.
class QtViewerDialogs final : public ViewerDialogs {
 public:
  ~QtViewerDialogs() override;
  void alert(QWidget* parent, const QString& text) override;
  std::optional<QString> openFile(QWidget* parent) override;
  std::optional<QString> saveFile(QWidget* parent, const QString& suggestedName) override;
  PrinterAnswer choosePrinter(QWidget* parent, const QStringList& names, const QString& title,
                              const QString& okText) override;
  void damagedFiles(const QString& text, const QStringList& names, std::function<void()> dismissed) override;
  // The alert of damaged files while it shows (its object name is "damagedFiles").
  QDialog* damagedAlert() const { return damaged_; }

 private:
  QPointer<QDialog> damaged_;
  QLabel* damagedText_ = nullptr;
  QListWidget* damagedList_ = nullptr;
};

}  // namespace vemra::viewer::qt
