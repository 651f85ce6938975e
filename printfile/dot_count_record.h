// The ink a print file will use, as its footer's dot-count records carry it:
// the dot-count record 0x53 (written by the print-data stream) and the
// special-ink dot-count record 0xA6 (written by the edits). An editor that
// joins, splits or converts files gathers the counts here and writes them back.
#pragma once

#include <array>
#include <cstdint>

#include "printfile/command_stream.h"

namespace vemra::printfile {

// Counts by channel: 0-3 white, 4 black, 5 magenta, 6 cyan, 7 yellow, 9-14
// special inks (8 is never written); three dot counts per channel, one per
// drop size, in the order the records store them.
class CCmdInk {
 public:
  static constexpr int kChannels = 15;
  using Counts = std::array<std::uint32_t, 3>;

  // A 0x53 record: each entry's counts replace its channel's (the one-count
  // form of length 64 replaces count 0 only); a length above 128 also
  // carries the white and colour ink volumes.
  void GetParam(const CQopCmd& cmd);
  // A 0xA6 record: the counts of the special-ink channels it names, and both
  // special ink volumes.
  void GetParamSp(const CQopCmd& cmd);
  // As GetParam and GetParamSp, adding to the counts held.
  void AddParam(const CQopCmd& cmd);
  void AddParamSp(const CQopCmd& cmd);
  // As AddParam, but the white channels and white ink volume are blended by
  // mode: (old + 3 in) / 4 up to mode 5, (old + 4 in) / 5 for 6 and 7,
  // (2 old + 4 in) / 6 from 8.
  void AddParam_MMB(const CQopCmd& cmd, unsigned char mode);
  // A 0xA6 record carries no white counts, so the mode changes nothing.
  void AddParamSp_MMB(const CQopCmd& cmd, unsigned char mode);

  // Makes cmd a complete 0x53 record; SetColor writes the white channels and
  // volume as zero, SetWhite the colour channels and volume.
  void SetParam(CQopCmd& cmd) const;
  void SetColor(CQopCmd& cmd) const;
  void SetWhite(CQopCmd& cmd) const;
  // Makes cmd a 0xA6 record of the first two special-ink channels that hold
  // any dots.
  void SetParamSp(CQopCmd& cmd) const;
  bool hasParamSp() const;

  // Colour counts and volume become white counts and volume.
  void ConvCo2Wh();
  // Colour planes become special-ink planes 1 and 2: mode 0 moves black and
  // yellow (and drops cyan and magenta), mode 1 black and cyan; special ink
  // volume 2 is worked out from the moved counts.
  void ConvCo2Sp(int mode);

  // The length field of the 0x53 records taken in (the largest once added).
  std::uint32_t recordLength = 0;
  std::array<Counts, kChannels> counts{};
  std::uint32_t colourVolume = 0;
  std::uint32_t whiteVolume = 0;
  std::uint32_t specialVolume1 = 0;
  std::uint32_t specialVolume2 = 0;

 private:
  enum class Take { Replace, Add, BlendWhite };
  void TakeDotCounts(const CQopCmd& cmd, Take take, unsigned char mode);
  void TakeSpecial(const CQopCmd& cmd, Take take);
  void PutDotCounts(CQopCmd& cmd, bool white, bool colour) const;
};

}  // namespace vemra::printfile
