// The settings table's model.
#include "apps/viewer/qt/settings_table_model.h"

namespace vemra::viewer::qt {

// Answers a table view's questions about the settings rows by asking the source each time for the
// row count or a cell's text.
SettingsTableModel::SettingsTableModel(const QopString& model, QString itemHeader, QString valueHeader,
                                       QObject* parent)
    : QAbstractTableModel(parent), source_(model), headers_{std::move(itemHeader), std::move(valueHeader)} {}

int SettingsTableModel::rowCount(const QModelIndex& parent) const {
  // A valid parent is a cell, and cells in a table have no children.
  return parent.isValid() ? 0 : source_.numberOfRows();
}

int SettingsTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant SettingsTableModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid()) return {};
  // The source takes the column first, then the row.
  return QString::fromStdString(source_.objectValue(index.column(), index.row()));
}

QVariant SettingsTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Checked because section indexes the two header texts directly.
  if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section > 1) return {};
  return headers_[section];
}

}  // namespace vemra::viewer::qt
