// Qt's dialogs for the viewer; the printer panel is a one-column table
// without a header, nothing selected at first, centred on the window.
#include "apps/viewer/qt/viewer_dialogs.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vemra::viewer::qt {

// Runs modal dialogs behind a counting wrapper and builds them from Qt widgets. A blocking call on
// ModalDialogs goes through modal(), which raises the count, runs the wrapped dialog's nested
// event loop and passes its answer back. The damaged-files alert bypasses the count, because it
// returns while still on screen and is updated in place by later calls. modal() has a deduced
// return type, so its definition must stay above the methods that call it.
template <typename Show>
auto ModalDialogs::modal(Show show) {
  struct Count {
    ModalDialogs& self;
    explicit Count(ModalDialogs& s) : self(s) { ++self.showing_; }
    // Runs on return and on an exception alike, so the count cannot stick above zero. With a
    // dialog opened from another's event loop the count goes 1, 2, 1, 0, and closed_ is called
    // once, at 0.
    ~Count() {
      if (--self.showing_ == 0 && self.closed_) self.closed_();
    }
  } count(*this);
  return show();
}

// Capturing by reference is sound here because modal() runs the lambda before it returns.
void ModalDialogs::alert(QWidget* parent, const QString& text) {
  modal([&] { dialogs_.alert(parent, text); });
}

std::optional<QString> ModalDialogs::openFile(QWidget* parent) {
  return modal([&] { return dialogs_.openFile(parent); });
}

std::optional<QString> ModalDialogs::saveFile(QWidget* parent, const QString& suggestedName) {
  return modal([&] { return dialogs_.saveFile(parent, suggestedName); });
}

PrinterAnswer ModalDialogs::choosePrinter(QWidget* parent, const QStringList& names, const QString& title,
                                          const QString& okText) {
  return modal([&] { return dialogs_.choosePrinter(parent, names, title, okText); });
}

// The alert has no parent to delete it, so one still open is deleted here. Disconnecting first
// keeps `dismissed` from running into a caller that may be ending too.
QtViewerDialogs::~QtViewerDialogs() {
  if (damaged_) {
    damaged_->disconnect();
    delete damaged_;
  }
}

void QtViewerDialogs::damagedFiles(const QString& text, const QStringList& names, std::function<void()> dismissed) {
  // The QPointer turns null when Qt deletes the alert, and the label and list die with it as its
  // children, so those raw pointers are used only behind this check. While the alert exists, a
  // later call's `dismissed` is dropped.
  if (!damaged_) {
    damaged_ = new QDialog;
    damaged_->setObjectName("damagedFiles");
    damaged_->setAttribute(Qt::WA_DeleteOnClose);
    damagedText_ = new QLabel(damaged_);
    damagedText_->setTextFormat(Qt::PlainText);  // file names are anyone's text
    damagedText_->setWordWrap(true);
    damagedList_ = new QListWidget(damaged_);
    damagedList_->setSelectionMode(QAbstractItemView::NoSelection);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, damaged_);
    QObject::connect(buttons, &QDialogButtonBox::accepted, damaged_.data(), &QDialog::accept);
    // finished comes with OK, Escape and the window's close button, where accepted would report OK
    // alone.
    QObject::connect(damaged_.data(), &QDialog::finished, damaged_.data(), [dismissed = std::move(dismissed)] {
      if (dismissed) dismissed();
    });
    auto* layout = new QVBoxLayout(damaged_);
    layout->addWidget(damagedText_);
    layout->addWidget(damagedList_);
    layout->addWidget(buttons);
    damaged_->resize(460, 320);
    damaged_->show();
  }
  damagedText_->setText(text);
  // `names` replaces the list shown, so the old rows go first.
  damagedList_->clear();
  damagedList_->addItems(names);
}

void QtViewerDialogs::alert(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::Warning, QString(), text, QMessageBox::Ok, parent);
  box.exec();
}

std::optional<QString> QtViewerDialogs::openFile(QWidget* parent) {
  const QString path =
      QFileDialog::getOpenFileName(parent, QString(), QString(), "Print files (*.qovm *.qosvo *.qosv *.qord)");
  // Qt reports a cancelled panel as an empty path.
  if (path.isEmpty()) return std::nullopt;
  return path;
}

std::optional<QString> QtViewerDialogs::saveFile(QWidget* parent, const QString& suggestedName) {
  QFileDialog panel(parent, QString(), QString(), "Print files (*.qovm *.qosv *.qord)");
  panel.setAcceptMode(QFileDialog::AcceptSave);
  // A name typed without an extension saves as the print file it is.
  panel.setDefaultSuffix("qovm");
  if (!suggestedName.isEmpty()) panel.selectFile(suggestedName);
  if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty()) return std::nullopt;
  return panel.selectedFiles().front();
}

// The row returned is an index into `names`. It is filled in even on Cancel, so callers must test
// ok first; OK with nothing selected gives ok true and row -1.
PrinterAnswer QtViewerDialogs::choosePrinter(QWidget* parent, const QStringList& names, const QString& title,
                                             const QString& okText) {
  QDialog panel(parent);
  panel.setWindowTitle(title);
  auto* table = new QTableWidget(static_cast<int>(names.size()), 1, &panel);
  table->horizontalHeader()->hide();
  table->verticalHeader()->hide();
  table->horizontalHeader()->setStretchLastSection(true);
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setSelectionMode(QAbstractItemView::SingleSelection);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  for (int i = 0; i < names.size(); ++i) table->setItem(i, 0, new QTableWidgetItem(names[i]));
  table->clearSelection();
  table->scrollToTop();
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &panel);
  buttons->button(QDialogButtonBox::Ok)->setText(okText);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &panel, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &panel, &QDialog::reject);
  auto* layout = new QVBoxLayout(&panel);
  layout->addWidget(table);
  layout->addWidget(buttons);
  panel.resize(320, 260);
  // Needs the size set just above. A top-level parent at (100,100) sized 800x600 has its centre at
  // (499,399); less the panel's (159,129), that puts the panel at (340,270).
  if (parent != nullptr) panel.move(parent->geometry().center() - panel.rect().center());
  PrinterAnswer answer;
  answer.ok = panel.exec() == QDialog::Accepted;
  // Single selection of whole rows leaves at most one entry, so the first is the answer.
  const auto selected = table->selectionModel()->selectedRows();
  answer.row = selected.isEmpty() ? -1 : selected.front().row();
  return answer;
}

}  // namespace vemra::viewer::qt
