// The rows of the details panel's settings table: a label key, the model's
// value, and when the row is present for a print file. The table lists the
// present rows in this order, numbered from 0.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "apps/viewer/qop_string.h"

namespace vemra::viewer {

// When a row is present.
enum class RowWhen {
  Always,
  WhiteColor,         // isWhiteColor
  WhiteColorFilm,     // isWhiteColor and isFilm
  WhiteInk,           // useWhiteInk
  NoWhiteInk,         // not useWhiteInk
  FullColour,         // useColorInk and not isBlackOnly
  ColorInk,           // useColorInk
};

struct SettingsRow {
  std::optional<Ids> label;                  // none: the empty row
  std::string (QopString::*value)() const;   // none for the empty row
  RowWhen when;
};

// Every row in order (the multi-pass row's label is chosen by the model).
const std::vector<SettingsRow>& settingsRows();

// The table's rows for one model: 35 (36 with film) white and colour, 28
// white only, 22 colour only, 19 black only.
class QopSource {
 public:
  explicit QopSource(const QopString& model);
  int numberOfRows() const { return static_cast<int>(rows_.size()); }
  // Column 0: the row's label text; any other column: its value. Empty for
  // the empty rows and for a row beyond the table.
  std::string objectValue(int column, int row) const;

 private:
  const QopString& model_;
  std::vector<const SettingsRow*> rows_;
};

// The multi-pass row's label key for a model.
Ids multiPassLabel(const QopString& model);

}  // namespace vemra::viewer
