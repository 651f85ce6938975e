// Editors that rewrite the per-layer settings of a print file and leave its
// raster data as it is: CModifyDivide2 sets one value in each layer of a
// two-layer file, CPolyEQop turns a white-under-colour file into one of five
// PolyE levels, CReversalQop prints the colour layers before the white ones.
#pragma once

#include <cstdint>

#include "printfile/editor_frame.h"

namespace vemra::printfile {

enum LayerRewriteCode : int {
  kNotTwoLayers = -401,       // a divide rewrite needs exactly two layers
  kNoWhiteLayer = -401,       // PolyE: the file has no white layer
  kLayersDoNotFitFlags = -402,
  kDriverDoubleSet = -403,    // PolyE: 0x2D byte 10 set
  kDriverNotLevelFive = -404, // PolyE: 0x2D byte 15 not 5
  kFirstNotWhiteOnly = -405,
  kFirstDoubleSet = -406,
  kSecondNotColourOnly = -407,
  kSecondDoubleSet = -408,
};

// Files: input, output.
class CModifyDivide2 : public CQopEditor<1, 1> {
 public:
  int Process(unsigned char first, unsigned char second);
};

// Files: input, output.
class CPolyEQop : public CQopEditor<1, 1> {
 public:
  // level 0 to 4.
  int Process(int level);

 private:
  int ProcessHeader(int level);
  int ProcessGraphic(int level);
  int ProcessFooter(int level);

  int layers_ = 0;  // 1 (white only) or 2 (white, then colour)
};

// Files: input, output.
class CReversalQop : public CQopEditor<1, 1> {
 public:
  // index 0 to 4 picks the colour layers' wait: 0, 25, 45, 70, 0 seconds.
  int Process(int index);

 private:
  int ProcessHeader();
  int ProcessGraphic(std::uint8_t wait);

  int layers_ = 0;
};

}  // namespace vemra::printfile
