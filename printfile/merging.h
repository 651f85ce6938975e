// Merging a white (or special-ink) print file with a one-layer colour print
// file, so that the last layer prints both in one pass: the raster bands of
// the two are interleaved in line order, every plane of both files, and the
// output's dot counts are both files' counts. CMergeQop takes a white file of
// one or more layers (the ones before its last are copied as they are);
// CMergeSpecialQop a one-layer special-ink file.
#pragma once

#include <cstdint>

#include "printfile/dot_count_record.h"
#include "printfile/editor_frame.h"

namespace vemra::printfile {

enum MergeCode : int {
  kColourLayerNotGraphic = -355,  // the colour file's layer does not begin with a graphic start
  kMergePlatensDiffer = -402,
  kResolutionsDiffer = -403,      // the two graphic starts differ in their resolution bytes
};

// The platen size of a file's 0x04 record.
struct tagSIZE {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
};

// Files: first input (white, or special ink), second input (colour), output.
class CMergeQop : public CQopEditor<2, 1> {
 public:
  CMergeQop() : CMergeQop(false) {}
  int Process();

 protected:
  explicit CMergeQop(bool special) : special_(special) {}

 private:
  int ProcessHeader();
  int ProcessHeader_Color();
  int ProcessHeader_White();
  int ProcessGraphic();
  int ProcessGraphic_WOnly();
  int ProcessGraphic_CMYKW();
  int ProcessFooter();

  bool special_;
  tagSIZE platen_;
  std::uint8_t colourFlags_ = 0;  // the colour file's layer flags
  int layers_ = 0;                // of the first input
  CCmdInk ink_;
};

// Files: special-ink input, colour input, output.
class CMergeSpecialQop : public CMergeQop {
 public:
  CMergeSpecialQop() : CMergeQop(true) {}
};

}  // namespace vemra::printfile
