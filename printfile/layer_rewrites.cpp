// The divide, PolyE and reversal rewrites of layer settings.
#include "printfile/layer_rewrites.h"

#include <algorithm>
#include <array>
#include <limits>

namespace vemra::printfile {

namespace {

// Copies the rest of the file unchanged but for what the output announces.
int copyFooter(CQopCmd& in, CQopCmd& out, const OutputLayers& layers) {
  return CopyFooter(in, out, layers, [&](CQopCmd& c) { return out.Write(c); });
}

// PolyE levels 0 to 4.
struct PolyELevel {
  std::uint8_t whitePass;      // white layer's pass value
  std::uint8_t passTimeAdded;  // added to 0x2D byte 14
  std::uint8_t driverLevel;    // 0x2D byte 15
  std::uint16_t whiteness;     // 0x2D word at 23
  std::uint32_t inkFactor;     // white ink volume factor, in quarters
};
constexpr std::array<PolyELevel, 5> kPolyELevels = {{
    {12, 0, 5, 400, 4},
    {24, 1, 7, 500, 5},
    {14, 2, 9, 600, 6},
    {26, 3, 11, 700, 7},
    {16, 4, 13, 800, 8},
}};
constexpr int kPolyEHeadModeAt = 9, kPolyEDoubleAt = 10, kLevelAt = 15;  // in the 0x2D record
constexpr std::uint8_t kBaseLevel = 5;
constexpr std::uint32_t kLeastWhiteVolume = 20;

constexpr std::array<std::uint8_t, 5> kReversalWaits = {0, 25, 45, 70, 0};

void setWait(TByteArray& start, std::uint8_t wait) {
  start.SetByte(graphic_start::kWaitFlag, wait != 0);
  start.SetByte(graphic_start::kWait, wait);
}

}  // namespace

// ---- CModifyDivide2

int CModifyDivide2::Process(unsigned char first, unsigned char second) {
  CQopCmd& in = Input(0);
  CQopCmd& out = Output(0);
  int r = ReadHeader(in, 0, [&](CQopCmd& c) {
    if (c.Is(kStartBlock) && c.Body().GetByte(start_block::kLayers) != 2) return static_cast<int>(kNotTwoLayers);
    return out.Write(c);
  });
  for (int l = 0; l < 2 && r >= 0; ++l) {
    r = CopyLayer(in, 0, out, Layers(0), [&](CQopCmd& c) {
      if (c.Is(record::kGraphicStart)) {
        c.Body().SetByte(graphic_start::kWhiteKind, 0);
        c.Body().SetByte(graphic_start::kPassValue, l == 0 ? first : second);
      }
      return out.Write(c);
    });
  }
  return r < 0 ? r : copyFooter(in, out, Layers(0));
}

// ---- CPolyEQop

int CPolyEQop::Process(int level) {
  if (level < 0 || level >= static_cast<int>(kPolyELevels.size())) return kArgumentOutside;
  if (const int r = ProcessHeader(level); r < 0) return r;
  if (const int r = ProcessGraphic(level); r < 0) return r;
  return ProcessFooter(level);
}

int CPolyEQop::ProcessHeader(int level) {
  const PolyELevel& v = kPolyELevels[static_cast<std::size_t>(level)];
  CQopCmd& out = Output(0);
  return ReadHeader(Input(0), 0, [&](CQopCmd& c) {
    TByteArray& b = c.Body();
    switch (c.Kind()) {
      case kStartBlock: {
        if (b.GetByte(start_block::kType) != 12) return static_cast<int>(kNotType12);
        if (b.GetByte(start_block::kKind) != start_block::kPrintJob) return static_cast<int>(kNotPrintJob);
        const std::uint8_t flags = b.GetByte(start_block::kLayerFlags);
        if ((flags & 0x0F) == 0) return static_cast<int>(kNoWhiteLayer);
        layers_ = flags < 0x10 ? 1 : 2;
        if (b.GetByte(start_block::kLayers) != layers_) return static_cast<int>(kLayersDoNotFitFlags);
        break;
      }
      case record::kDriverSettings:
        if (b.GetByte(kPolyEDoubleAt) != 0) return static_cast<int>(kDriverDoubleSet);
        if (b.GetByte(kLevelAt) != kBaseLevel) return static_cast<int>(kDriverNotLevelFive);
        b.SetByte(kPolyEHeadModeAt, 3);
        b.SetByte(kPassTimeAt, static_cast<std::uint8_t>(b.GetByte(kPassTimeAt) + v.passTimeAdded));
        b.SetByte(kLevelAt, v.driverLevel);
        b.SetWord(kWhitenessAt, v.whiteness);
        break;
      case record::kFastMode:
        return 0;
      default:
        break;
    }
    return out.Write(c);
  });
}

int CPolyEQop::ProcessGraphic(int level) {
  const PolyELevel& v = kPolyELevels[static_cast<std::size_t>(level)];
  CQopCmd& out = Output(0);
  for (int l = 0; l < layers_; ++l) {
    const int r = CopyLayer(Input(0), 0, out, Layers(0), [&](CQopCmd& c) {
      if (c.Is(record::kGraphicStart)) {
        TByteArray& b = c.Body();
        const bool colour = b.GetByte(graphic_start::kColour) != 0, white = b.GetByte(graphic_start::kWhite) != 0;
        if (l == 0) {
          if (!white || colour) return static_cast<int>(kFirstNotWhiteOnly);
          if (b.GetByte(graphic_start::kDouble) != 0) return static_cast<int>(kFirstDoubleSet);
          b.SetByte(graphic_start::kPassValue, v.whitePass);
        } else {
          if (white || !colour) return static_cast<int>(kSecondNotColourOnly);
          if (b.GetByte(graphic_start::kDouble) != 0) return static_cast<int>(kSecondDoubleSet);
          b.SetByte(graphic_start::kPassValue, 1);
        }
      }
      return out.Write(c);
    });
    if (r < 0) return r;
  }
  return 0;
}

int CPolyEQop::ProcessFooter(int level) {
  const PolyELevel& v = kPolyELevels[static_cast<std::size_t>(level)];
  CQopCmd& out = Output(0);
  return CopyFooter(Input(0), out, Layers(0), [&](CQopCmd& c) {
    if (c.Is(record::kDotCounts)) {
      // The white ink a level lays down; a volume below the least the
      // stream writer gives is kept as it is.
      const std::uint32_t white = c.Body().GetDWord(kWhiteVolumeAt);
      if (white >= kLeastWhiteVolume) {
        const std::uint64_t scaled = std::uint64_t{white - kLeastWhiteVolume} * v.inkFactor / 4 + kLeastWhiteVolume;
        c.Body().SetDWord(kWhiteVolumeAt, static_cast<std::uint32_t>(
                                              std::min<std::uint64_t>(scaled, std::numeric_limits<std::uint32_t>::max())));
      }
    }
    return out.Write(c);
  });
}

// ---- CReversalQop

int CReversalQop::Process(int index) {
  if (index < 0 || index >= static_cast<int>(kReversalWaits.size())) return kArgumentOutside;
  if (const int r = ProcessHeader(); r < 0) return r;
  if (const int r = ProcessGraphic(kReversalWaits[static_cast<std::size_t>(index)]); r < 0) return r;
  return copyFooter(Input(0), Output(0), Layers(0));
}

int CReversalQop::ProcessHeader() {
  CQopCmd& out = Output(0);
  return ReadHeader(Input(0), 0, [&](CQopCmd& c) {
    TByteArray& b = c.Body();
    if (c.Is(kStartBlock)) {
      if (b.GetByte(start_block::kType) != 12) return static_cast<int>(kNotType12);
      if (b.GetByte(start_block::kKind) != start_block::kPrintJob) return static_cast<int>(kNotPrintJob);
      layers_ = b.GetByte(start_block::kLayers);
    } else if (c.Is(record::kDriverSettings2)) {
      b.SetByte(kReversalAt, 1);
    }
    return out.Write(c);
  });
}

int CReversalQop::ProcessGraphic(std::uint8_t wait) {
  CQopCmd& in = Input(0);
  CQopCmd& out = Output(0);
  // First the colour layers with the new wait; then, from the first layer
  // again, the white layers, the first of them with the colour layers'
  // former wait. What stands between the header and the first layer (the
  // preview) is written once, in the first pass.
  std::int64_t firstLayer = -1;
  std::uint8_t formerWait = 0;
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1 && layers_ > 0 && in.Seek(firstLayer) < 0) return kOutOfOrder;
    bool firstWhite = true;
    for (int l = 0; l < layers_; ++l) {
      bool started = false, written = false;
      const int r = ReadLayer(in, 0, [&](CQopCmd& c) {
        if (c.Is(record::kGraphicStart)) {
          TByteArray& b = c.Body();
          const bool colour = b.GetByte(graphic_start::kColour) != 0, white = b.GetByte(graphic_start::kWhite) != 0;
          if (colour == white) return static_cast<int>(kMixedLayer);
          if (firstLayer < 0) firstLayer = in.GetPosition() - c.Head().GetSize() - c.Body().GetSize();
          started = true;
          written = pass == 0 ? colour : white;
          if (!written) return 0;
          if (pass == 0) {
            formerWait = b.GetByte(graphic_start::kWait);
            setWait(b, wait);
            b.SetByte(graphic_start::kPassValue, wait != 0);
          } else if (firstWhite) {
            setWait(b, formerWait);
            firstWhite = false;
          }
          return out.Write(c);
        }
        if (!started) return pass == 0 && l == 0 ? out.Write(c) : 0;
        if (!written) return 0;
        if (c.Is(record::kGraphicEnd)) return EndLayer(out, Layers(0), c);
        return out.Write(c);
      });
      if (r < 0) return r;
    }
  }
  return 0;
}

}  // namespace vemra::printfile
