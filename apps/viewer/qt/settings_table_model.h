// The details panel's two-column table over the model's settings rows.
#pragma once

#include <QAbstractTableModel>

#include "apps/viewer/settings_rows.h"

namespace vemra::viewer::qt {

// Adapts a QopSource to Qt's table interface, so that a view can show the settings rows read-only
// under two headers given at construction.
class SettingsTableModel : public QAbstractTableModel {
 public:
  SettingsTableModel(const QopString& model, QString itemHeader, QString valueHeader, QObject* parent);
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  QopSource source_;
  // Indexed by column: 0 heads the items, 1 the values.
  QString headers_[2];
};

}  // namespace vemra::viewer::qt
