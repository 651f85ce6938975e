// Editors that turn the colour raster planes of a print file into planes of
// another ink set by changing their opcodes; the raster data stays as it is.
// CConvOCUA moves the four colour planes to the alternative planes;
// CConvSpecial moves two colour planes to the special-ink planes, with their
// dot counts, making the special-ink input of CMergeSpecialQop.
#pragma once

#include "printfile/editor_frame.h"

namespace vemra::printfile {

// Files: input, output.
class CConvOCUA : public CQopEditor<1, 1> {
 public:
  int Process();
};

// Files: input, output.
class CConvSpecial : public CQopEditor<1, 1> {
 public:
  // mode 0: black and yellow become special inks 1 and 2, cyan and magenta
  // are dropped; mode 1: black and cyan become special inks 1 and 2. A file
  // with alternative or special-ink planes already is refused (-308).
  int Process(int mode);
};

}  // namespace vemra::printfile
