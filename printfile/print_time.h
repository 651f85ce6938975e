// How long the printer will take to print a stored print file, in whole
// seconds, from the header and each layer's extent and settings: the carriage
// scans a layer needs, each costing the platen width at carriage speed plus a
// fixed turnaround, and the waits between layers.
#pragma once

#include <cstdint>

#include "printfile/editor_frame.h"

namespace vemra::printfile {

class CPrintTime : public CQopEditor<1, 0> {
 public:
  // 0 with the estimate in seconds, or the first negative read result; what
  // is no print file (no job start block first: kEndsEarly, kOutOfOrder;
  // not a print job: kNotPrintJob) is refused. A file cut short after its
  // start block is estimated from what it holds.
  int Process(unsigned* seconds);

  // What one layer's graphic start and line numbers give.
  struct Layer {
    bool colour = false, white = false, doublePrint = false;
    std::uint8_t whiteKind = 0;
    std::uint8_t passes = 0;
    std::uint16_t resolution = 0;
    std::uint8_t wait = 0;
    std::uint32_t lines = 0;  // largest line number - smallest + 1; 0 without any
  };
  // Carriage scans of a layer; pause is the job's pause setting.
  static std::uint32_t Scans(const Layer& layer, bool pause);
  // Seconds of a layer on a platen of widthInches.
  static double LayerSeconds(const Layer& layer, bool pause, std::uint32_t widthInches);

 private:
  int ProcessHeader();
  int ProcessGraphic(unsigned* seconds);

  int layerCount_ = 0;
  std::uint32_t widthInches_ = 0;
  bool pause_ = false;
};

}  // namespace vemra::printfile
