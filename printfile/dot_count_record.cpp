// Reading, adding, blending and writing the dot-count records.
#include "printfile/dot_count_record.h"

#include <algorithm>
#include <limits>

namespace vemra::printfile {

namespace {

// Eight entries of 8 bytes: the channel number in the first byte and one count at offset 4.
constexpr std::uint32_t kOneCountLength = 64;
// Eight entries of 16 bytes make 128, followed by the white and colour volumes of 4 bytes each.
constexpr std::uint32_t kThreeCountLength = 136;
constexpr std::uint32_t kVolumesAbove = 128;  // lengths above this carry the volumes
constexpr int kColourVolumeAt = 132;
constexpr int kEntries = 8;
// Two entries of 16 bytes and two volumes of 4 bytes.
constexpr std::uint32_t kSpecialLength = 40;
constexpr int kSpecialEntries = 2;
constexpr int kSpecialVolume1At = 32;
constexpr int kSpecialVolume2At = 36;
constexpr int kFirstSpecial = 9;
constexpr int kFirstColour = 4;
constexpr int kWhiteChannels = 4;

// Dot counts never wrap: a sum too large for the field stays at its largest.
std::uint32_t addCounts(std::uint32_t a, std::uint32_t b) {
  const std::uint64_t sum = static_cast<std::uint64_t>(a) + b;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(sum, std::numeric_limits<std::uint32_t>::max()));
}

// The white blend of the one-layer stack: old and incoming weighted by mode.
std::uint32_t blendWhite(std::uint32_t old, std::uint32_t incoming, unsigned char mode) {
  // The weights add up to the divisor, so the result cannot exceed the larger input and needs no
  // clamp; the 64-bit products cannot overflow. For old 100 and incoming 200, mode 0 gives 700 / 4
  // = 175, mode 6 gives 900 / 5 = 180 and mode 8 gives 1000 / 6 = 166, rounded down.
  const unsigned shift = mode > 7 ? 1 : 0;
  const std::uint64_t weight = mode < 6 ? 3 : 4;
  const std::uint64_t divisor = 4 + (mode > 5 ? 1 : 0) + (mode > 7 ? 1 : 0);
  return static_cast<std::uint32_t>(((static_cast<std::uint64_t>(old) << shift) + incoming * weight) / divisor);
}

std::uint32_t combine(std::uint32_t held, std::uint32_t incoming, bool add) {
  return add ? addCounts(held, incoming) : incoming;
}

}  // namespace

void CCmdInk::TakeDotCounts(const CQopCmd& cmd, Take take, unsigned char mode) {
  const TByteArray& body = cmd.Body();
  const std::uint32_t length = cmd.RecordLength();
  const bool oneCount = length == kOneCountLength;
  const int entrySize = oneCount ? 8 : 16;
  const int perEntry = oneCount ? 1 : 3;
  for (int e = 0; e < kEntries; ++e) {
    // The entry names its channel, so its place in the record does not matter. When two entries
    // name the same channel, replacing keeps the later one and adding takes both.
    const int channel = body.GetByte(e * entrySize);
    // The number comes from the file and indexes counts, so one beyond the array has to be
    // skipped.
    if (channel >= kChannels) continue;
    Counts& held = counts[static_cast<std::size_t>(channel)];
    const bool blend = take == Take::BlendWhite && channel < kWhiteChannels;
    for (int k = 0; k < perEntry; ++k) {
      // In the three-count form, entry 2 has its channel at byte 32 and its counts at 36, 40 and
      // 44.
      const std::uint32_t incoming = body.GetDWord(e * entrySize + 4 + 4 * k);
      auto& count = held[static_cast<std::size_t>(k)];
      // In a white blend the channels from 4 up are added, since only channels 0 to 3 are blended.
      count = blend ? blendWhite(count, incoming, mode) : combine(count, incoming, take != Take::Replace);
    }
  }
  // A shorter record leaves the volumes held so far as they are, even when replacing.
  if (length > kVolumesAbove) {
    const std::uint32_t white = body.GetDWord(kWhiteVolumeAt);
    whiteVolume = take == Take::BlendWhite ? blendWhite(whiteVolume, white, mode)
                                           : combine(whiteVolume, white, take == Take::Add);
    colourVolume = combine(colourVolume, body.GetDWord(kColourVolumeAt), take != Take::Replace);
  }
  // Keeping the largest length means that joining a 64-byte record with a 136-byte one writes the
  // longer form, so counts 1 and 2 and the volumes are not lost.
  recordLength = take == Take::Replace ? length : std::max(recordLength, length);
}

void CCmdInk::TakeSpecial(const CQopCmd& cmd, Take take) {
  const TByteArray& body = cmd.Body();
  const bool add = take != Take::Replace;
  for (int e = 0; e < kSpecialEntries; ++e) {
    // An entry that names no special-ink channel is empty (all zero) and
    // must not touch the white channel 0.
    const int channel = body.GetByte(e * 16);
    if (channel < kFirstSpecial || channel >= kChannels) continue;
    Counts& held = counts[static_cast<std::size_t>(channel)];
    for (int k = 0; k < 3; ++k) {
      auto& count = held[static_cast<std::size_t>(k)];
      count = combine(count, body.GetDWord(e * 16 + 4 + 4 * k), add);
    }
  }
  // The volumes belong to the whole record and are taken even when neither entry names a special
  // channel.
  specialVolume1 = combine(specialVolume1, body.GetDWord(kSpecialVolume1At), add);
  specialVolume2 = combine(specialVolume2, body.GetDWord(kSpecialVolume2At), add);
}

// Channels the record does not name keep their earlier counts. The mode is used only by the white
// blend, so 0 is passed here and in AddParam.
void CCmdInk::GetParam(const CQopCmd& cmd) { TakeDotCounts(cmd, Take::Replace, 0); }
void CCmdInk::GetParamSp(const CQopCmd& cmd) { TakeSpecial(cmd, Take::Replace); }
void CCmdInk::AddParam(const CQopCmd& cmd) { TakeDotCounts(cmd, Take::Add, 0); }
void CCmdInk::AddParamSp(const CQopCmd& cmd) { TakeSpecial(cmd, Take::Add); }
void CCmdInk::AddParam_MMB(const CQopCmd& cmd, unsigned char mode) { TakeDotCounts(cmd, Take::BlendWhite, mode); }
void CCmdInk::AddParamSp_MMB(const CQopCmd& cmd, unsigned char) { TakeSpecial(cmd, Take::Add); }

void CCmdInk::PutDotCounts(CQopCmd& cmd, bool white, bool colour) const {
  const bool oneCount = recordLength == kOneCountLength;
  // Only a held length of exactly 64 selects the short form; anything else, including the initial
  // 0, gives the long one. MakeRecord zeroes the body, which is why a group left out below reads
  // as zero.
  cmd.MakeRecord(record::kDotCounts, oneCount ? kOneCountLength : kThreeCountLength);
  TByteArray& body = cmd.Body();
  const int entrySize = oneCount ? 8 : 16;
  for (int i = 0; i < kEntries; ++i) {
    // The channel number is written even for a group left out, so each entry still names its own
    // channel, with zero counts.
    body.SetByte(i * entrySize, static_cast<std::uint8_t>(i));
    const bool isWhite = i < kWhiteChannels;
    if ((isWhite && !white) || (!isWhite && !colour)) continue;
    const Counts& held = counts[static_cast<std::size_t>(i)];
    for (int k = 0; k < (oneCount ? 1 : 3); ++k) body.SetDWord(i * entrySize + 4 + 4 * k, held[static_cast<std::size_t>(k)]);
  }
  // The short form ends after its entries and has no place for the volumes.
  if (oneCount) return;
  if (white) body.SetDWord(kWhiteVolumeAt, whiteVolume);
  if (colour) body.SetDWord(kColourVolumeAt, colourVolume);
}

void CCmdInk::SetParam(CQopCmd& cmd) const { PutDotCounts(cmd, true, true); }
void CCmdInk::SetColor(CQopCmd& cmd) const { PutDotCounts(cmd, false, true); }
void CCmdInk::SetWhite(CQopCmd& cmd) const { PutDotCounts(cmd, true, false); }

void CCmdInk::SetParamSp(CQopCmd& cmd) const {
  cmd.MakeRecord(record::kSpecialDotCounts, kSpecialLength);
  TByteArray& body = cmd.Body();
  int entry = 0;
  for (int channel = kFirstSpecial; channel < kChannels && entry < kSpecialEntries; ++channel) {
    const Counts& held = counts[static_cast<std::size_t>(channel)];
    // Channels without dots take up no entry. If only channel 12 holds dots, entry 0 names 12 and
    // entry 1 stays zero, which TakeSpecial skips when reading it back.
    if (held == Counts{}) continue;
    body.SetByte(entry * 16, static_cast<std::uint8_t>(channel));
    for (int k = 0; k < 3; ++k) body.SetDWord(entry * 16 + 4 + 4 * k, held[static_cast<std::size_t>(k)]);
    ++entry;
  }
  body.SetDWord(kSpecialVolume1At, specialVolume1);
  body.SetDWord(kSpecialVolume2At, specialVolume2);
}

bool CCmdInk::hasParamSp() const {
  // Only the counts are looked at; special volumes without any dots do not make this true.
  return std::any_of(counts.begin() + kFirstSpecial, counts.end(), [](const Counts& c) { return c != Counts{}; });
}

void CCmdInk::ConvCo2Wh() {
  for (int i = 0; i < kWhiteChannels; ++i) {
    // Channels 4 to 7 move to 0 to 3 in the same order. The earlier white counts are overwritten,
    // not added to, and the special inks are left alone.
    counts[static_cast<std::size_t>(i)] = counts[static_cast<std::size_t>(kFirstColour + i)];
    counts[static_cast<std::size_t>(kFirstColour + i)] = Counts{};
  }
  whiteVolume = colourVolume;
  colourVolume = 0;
}

void CCmdInk::ConvCo2Sp(int mode) {
  constexpr std::size_t kBlack = 4, kMagenta = 5, kCyan = 6, kYellow = 7, kSpecial1 = 11, kSpecial2 = 12;
  // Earlier special counts are dropped for any mode. With a mode other than 0 or 1 nothing is
  // moved in, so the sums below are zero and so is volume 2.
  std::fill(counts.begin() + kFirstSpecial, counts.end(), Counts{});
  if (mode == 0 || mode == 1) {
    const std::size_t second = mode == 0 ? kYellow : kCyan;
    counts[kSpecial1] = counts[kBlack];
    counts[kSpecial2] = counts[second];
    // The sources are cleared only after both copies. In mode 1, magenta and yellow keep their
    // colour counts.
    counts[kBlack] = counts[second] = Counts{};
    if (mode == 0) counts[kMagenta] = counts[kCyan] = Counts{};
  }
  // Special ink volume 2 from the moved counts, as the printer's ink model has it.
  std::array<std::uint64_t, 3> sums{};
  // Two 32-bit counts can add up to more than 32 bits hold, hence the 64-bit sums.
  for (std::size_t k = 0; k < 3; ++k) sums[k] = std::uint64_t{counts[kSpecial1][k]} + counts[kSpecial2][k];
  if (sums[0] + sums[1] + sums[2] == 0) {
    specialVolume2 = 0;
  } else {
    // The sums pass through float, which rounds large ones, so dropping that cast could change the
    // result. Sums of 1000000, 500000 and 250000 give 16 + 4 + 0.8 + 60 = 80.8.
    const double dots = static_cast<double>(static_cast<float>(sums[0])) * 0.000016 +
                        static_cast<double>(static_cast<float>(sums[1])) * 0.000008 +
                        static_cast<double>(static_cast<float>(sums[2])) * 0.0000032 + 60;
    // The fraction is cut off, then the value is divided by ten and rounded to nearest: 80.8
    // becomes 80, and 85 / 10 gives 8. Because of the constant 60, even a single dot gives 6.
    specialVolume2 = (static_cast<std::uint32_t>(dots) + 5) / 10;
  }
  colourVolume = 0;
}

}  // namespace vemra::printfile
