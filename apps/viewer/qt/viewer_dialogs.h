// What the viewer asks the user through modal dialogs: alerts, the open and
// save panels, and the printer choice. The program uses Qt's dialogs; tests
// pass answers of their own.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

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

 private:
  // Runs one dialog, counted while it shows.
  template <typename Show>
  auto modal(Show show);

  ViewerDialogs& dialogs_;
  std::function<void()> closed_;
  int showing_ = 0;
};

// Qt's modal dialogs.
class QtViewerDialogs final : public ViewerDialogs {
 public:
  void alert(QWidget* parent, const QString& text) override;
  std::optional<QString> openFile(QWidget* parent) override;
  std::optional<QString> saveFile(QWidget* parent, const QString& suggestedName) override;
  PrinterAnswer choosePrinter(QWidget* parent, const QStringList& names, const QString& title,
                              const QString& okText) override;
};

}  // namespace vemra::viewer::qt
