// What the viewer asks the user through modal dialogs: alerts, the open and
// save panels, and the printer choice. The program uses Qt's dialogs; tests
// pass answers of their own.
#pragma once

#include <QString>
#include <QStringList>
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
