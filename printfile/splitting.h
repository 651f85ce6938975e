// Splitting a print file that prints white and colour into a white file and
// a colour (and special-ink) file: the inverse of the merge, and the way to
// part white layers from the colour layer that follows them. Every plane goes
// to one of the two: white planes to the white file, all others to the
// colour file.
#pragma once

#include <cstdint>
#include <vector>

#include "printfile/editor_frame.h"

namespace vemra::printfile {

enum SplitCode : int {
  kNotSplittable = -301,  // the start block is not of a white-and-colour print job
};

// Files: input, white output, colour output.
class CSplitQop : public CQopEditor<1, 2> {
 public:
  int Process();

 private:
  // A first pass over the whole input for what the header's rewrite needs;
  // the input is then read again from its start.
  int PreProcess();
  int ProcessHeader();
  int ProcessGraphic();
  int ProcessFooter();

  // What a layer gives each output: its white side (white flag, or white
  // planes) to the white output; its colour side (colour flag, or planes of
  // any other kind: colour, alternative, special ink) to the colour output.
  struct LayerSides {
    bool white = false;
    bool colour = false;
  };

  int layers_ = 0;
  std::vector<LayerSides> sides_;  // by layer, from the first pass
  int bothLayers_ = 0;          // A: layers of colour and white
  int colourOnlyLayers_ = 0;    // B: layers of colour alone
  int whiteLayers_ = 0, colourLayers_ = 0;  // layers each output receives
  std::uint8_t colourDouble_ = 0;  // Cd: byte 10 of the last colour layer
  std::uint8_t reversal_ = 0;      // R: 0x2C byte 14
};

}  // namespace vemra::printfile
