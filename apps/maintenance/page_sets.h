// The maker of each maintenance menu's page set. The menu table names each
// menu's maker, so a menu without one does not compile; the widget layer
// makes the page sets with their views.
#pragma once

#include <cstdint>
#include <memory>

#include "apps/wizard/wizard_sheet.h"

namespace vemra::mainte {

class PageSets {
 public:
  using Pages = std::shared_ptr<wizard::NSWizardPages>;
  virtual ~PageSets() = default;
  // Each takes the printer's IP address assignment setting, which only the
  // network settings use (read before their page set is made).
  virtual Pages makeVRatePages(std::uint8_t assign) = 0;
  virtual Pages makeColorPages(std::uint8_t assign) = 0;
  virtual Pages makeFirePages(std::uint8_t assign) = 0;
  virtual Pages makeSamePages(std::uint8_t assign) = 0;
  virtual Pages makeFeedPages(std::uint8_t assign) = 0;
  virtual Pages makePosPages(std::uint8_t assign) = 0;
  virtual Pages makeIpPages(std::uint8_t assign) = 0;
  virtual Pages makeLogPages(std::uint8_t assign) = 0;
  virtual Pages makeTimePages(std::uint8_t assign) = 0;
  virtual Pages makeCircPages(std::uint8_t assign) = 0;
  virtual Pages makeHumidPages(std::uint8_t assign) = 0;
};

// One menu's maker, as the menu table holds it.
using PageSetFactory = PageSets::Pages (PageSets::*)(std::uint8_t assign);

}  // namespace vemra::mainte
