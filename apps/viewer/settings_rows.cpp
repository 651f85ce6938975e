// The settings table's rows as one table that the panel and its tests walk.
#include "apps/viewer/settings_rows.h"

namespace vemra::viewer {

// Turns a print model into the two-column text of the settings table. One fixed list gives each
// row's label, the model method that yields its value and the condition for showing it. A
// QopSource picks the rows when it is built, then calls the model again for each value, so values
// are read late while the choice of rows stays.
const std::vector<SettingsRow>& settingsRows() {
  using Q = QopString;
  using W = RowWhen;
  // Built once on the first call and not changed after, so the row pointers that QopSource keeps
  // stay valid. A label may occur twice (IDS_STATIC_SPAN for DivideSpan and PauseSpan), so it does
  // not identify a row.
  static const std::vector<SettingsRow> rows = {
      {Ids::IDS_STATIC_JOBNAME, &Q::JobName, W::Always},
      {Ids::IDS_STATIC_DATE, &Q::Date, W::Always},
      {Ids::IDS_STATIC_PLATEN, &Q::PlatenSize, W::Always},
      {Ids::IDS_STATIC_HEIGHT, &Q::PlatenHeight, W::Always},
      {Ids::IDS_STATIC_METHOD, &Q::PrintMethod, W::Always},
      {Ids::IDS_STATIC_ECO, &Q::EcoMode, W::WhiteColor},
      {Ids::IDS_STATIC_RESOLUTION, &Q::Resolution, W::Always},
      {Ids::IDS_STATIC_INKSET, &Q::InkSet, W::Always},
      {Ids::IDS_STATIC_COLOR, &Q::ColorVolume, W::WhiteColorFilm},
      {Ids::IDS_STATIC_WHITENESS, &Q::Highlight, W::WhiteInk},
      {Ids::IDS_STATIC_CURVE, &Q::Mask, W::WhiteInk},
      {Ids::IDS_STATIC_TIME, &Q::PrintTime, W::WhiteInk},
      {Ids::IDS_STATIC_MAX, &Q::WhiteMax, W::WhiteInk},
      {Ids::IDS_STATIC_COLOR, &Q::ColorVolume, W::NoWhiteInk},
      {Ids::IDS_STATIC_GROWBLACK, &Q::EnhanceBlack, W::NoWhiteInk},
      {Ids::IDS_STATIC_DIVIDE, &Q::Divide, W::WhiteInk},
      {Ids::IDS_STATIC_SPAN, &Q::DivideSpan, W::WhiteInk},
      {Ids::IDS_STATIC_PAUSE, &Q::Pause, W::WhiteColor},
      {Ids::IDS_STATIC_SPAN, &Q::PauseSpan, W::WhiteColor},
      {Ids::IDS_STATIC_BLACKINK, &Q::BlackInk, W::WhiteInk},
      {Ids::IDS_STATIC_MULTIPASS, &Q::MultiPass, W::Always},
      {std::nullopt, nullptr, W::Always},
      {Ids::IDS_STATIC_TRANSPAENT, &Q::Transpaent, W::WhiteInk},
      {Ids::IDS_STATIC_TOLEANCE, &Q::Toleance, W::WhiteInk},
      {Ids::IDS_STATIC_WHITEMIN, &Q::WhiteMin, W::WhiteInk},
      {Ids::IDS_STATIC_CHOKE, &Q::Choke, W::WhiteInk},
      {Ids::IDS_STATIC_SATURATION, &Q::Saturation, W::Always},
      {Ids::IDS_STATIC_BRIGHTNESS, &Q::Brightness, W::Always},
      {Ids::IDS_STATIC_CONTRAST, &Q::Contrast, W::Always},
      {Ids::IDS_STATIC_CYAN, &Q::CyanBalance, W::FullColour},
      {Ids::IDS_STATIC_MAGENTA, &Q::MagentaBalance, W::FullColour},
      {Ids::IDS_STATIC_YELLOW, &Q::YellowBalance, W::FullColour},
      {Ids::IDS_STATIC_BLACK, &Q::BlackBalance, W::ColorInk},
      {Ids::IDS_STATIC_UNIDIRECTION, &Q::UniDirection, W::Always},
      {std::nullopt, nullptr, W::Always},
      {Ids::IDS_STATIC_INK_CMYK, &Q::ColorInk, W::Always},
      {Ids::IDS_STATIC_INK_W, &Q::WhiteInk, W::WhiteInk},
      {Ids::IDS_STATIC_PRINT, &Q::PrintNumber, W::Always},
  };
  return rows;
}

namespace {

bool present(RowWhen when, const QopString& m) {
  switch (when) {
    case RowWhen::Always: return true;
    case RowWhen::WhiteColor: return m.isWhiteColor();
    case RowWhen::WhiteColorFilm: return m.isWhiteColor() && m.isFilm();
    case RowWhen::WhiteInk: return m.useWhiteInk();
    case RowWhen::NoWhiteInk: return !m.useWhiteInk();
    case RowWhen::FullColour: return m.useColorInk() && !m.isBlackOnly();
    case RowWhen::ColorInk: return m.useColorInk();
  }
  // Reached only by a value outside the enum, which hides the row.
  return false;
}

}  // namespace

// IDS_STATIC_MULTIPASSW needs both film and no colour ink; either alone keeps the plain label.
Ids multiPassLabel(const QopString& model) {
  return !model.useColorInk() && model.isFilm() ? Ids::IDS_STATIC_MULTIPASSW : Ids::IDS_STATIC_MULTIPASS;
}

// Keeps a reference, so the model must outlive this object; if the model's inks change, a new
// QopSource is needed for the rows to follow.
QopSource::QopSource(const QopString& model) : model_(model) {
  for (const SettingsRow& row : settingsRows()) {
    if (present(row.when, model)) rows_.push_back(&row);
  }
}

std::string QopSource::objectValue(int column, int row) const {
  if (row < 0 || row >= numberOfRows()) return {};
  // Rows count only those present: when isWhiteColor is false, the list's entry 5 drops out and
  // row 5 is entry 6, IDS_STATIC_RESOLUTION.
  const SettingsRow& r = *rows_[static_cast<std::size_t>(row)];
  // An empty row has a null value pointer too, so it must return before the call through it below.
  if (!r.label) return {};
  if (column == 0) return model_.text(*r.label == Ids::IDS_STATIC_MULTIPASS ? multiPassLabel(model_) : *r.label);
  return (model_.*r.value)();
}

}  // namespace vemra::viewer
