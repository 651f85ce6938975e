// Stacking two print files of one platen into one: the first file's layers,
// then the second file's after a wait. CStackQop joins any two files up to 10
// layers; CStackQop_MMB joins a file with a one-layer file, setting the
// layers' pass values from a mode and blending the white dot counts.
#pragma once

#include <cstdint>
#include <optional>

#include "printfile/dot_count_record.h"
#include "printfile/editor_frame.h"

namespace vemra::printfile {

enum StackCode : int {
  kTooManyLayers = -401,     // more than 10 layers in all (or more than a start block can count)
  kPlatensDiffer = -402,
  kLayerKindsDiffer = -403,  // the files' colour and special-ink layer bits differ
  kSecondNotOneLayer = -412,
  kSecondNotWhiteColour = -413,
  kPlatensDifferMmb = -414,
};

// A wait that leaves the second file's wait settings as they are.
inline constexpr unsigned kKeepWait = 0xFFFFFFFFu;

class CStackQop : public CQopEditor<2, 1> {
 public:
  int Process(unsigned wait) { return Run(wait, std::nullopt); }

 protected:
  // mode is set for the one-layer stack.
  int Run(unsigned wait, std::optional<unsigned char> mode);

 private:
  int ProcessHeader();
  int ProcessGraphic();
  int ProcessFooter();

  unsigned wait_ = kKeepWait;
  std::optional<unsigned char> mode_;
  std::uint8_t flags1_ = 0;   // layer flags of the first file
  int layers1_ = 0, layers2_ = 0;
  std::uint16_t width_ = 0, height_ = 0;
  std::uint8_t passTime1_ = 0;  // 0x2D byte 14 of the first file
  std::uint16_t white1_ = 0;    // 0x2D word at 23 of the first file
  CCmdInk ink_;
};

class CStackQop_MMB : public CStackQop {
 public:
  int Process(unsigned wait, unsigned char mode) { return Run(wait, mode); }
};

}  // namespace vemra::printfile
