// The divide, PolyE and reversal rewrites of layer settings.
#include "printfile/layer_rewrites.h"

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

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
  // A layer is what stands between the end of the one before it and its own
  // graphic end: the records ahead of its graphic start (its ink flags) go
  // with it. The first walk notes where each layer begins and which it is,
  // and where the header ends: through the preview, when one stands before
  // the first layer. Then the colour layers, with the new wait, and the
  // white layers, the first of them with the colour layers' former wait,
  // are copied from where they begin; the footer follows the last layer.
  struct Layer {
    std::int64_t from = 0;
    bool colour = false;
  };
  std::vector<Layer> layers;
  layers.reserve(static_cast<std::size_t>(layers_));
  const std::int64_t headerEnd = in.GetPosition();
  std::int64_t layersFrom = headerEnd;
  std::uint8_t formerWait = 0;
  for (int l = 0; l < layers_; ++l) {
    Layer layer{in.GetPosition(), false};
    bool started = false, headed = false;  // its graphic start read; the header's preview read
    const int r = ReadLayer(in, 0, [&](CQopCmd& c) {
      if (c.Is(record::kPreview) && l == 0 && !started && !headed) {
        headed = true;
        layer.from = layersFrom = in.GetPosition();
      } else if (c.Is(record::kGraphicStart)) {
        started = true;
        const TByteArray& b = c.Body();
        layer.colour = b.GetByte(graphic_start::kColour) != 0;
        if (layer.colour == (b.GetByte(graphic_start::kWhite) != 0)) return static_cast<int>(kMixedLayer);
        if (layer.colour) formerWait = b.GetByte(graphic_start::kWait);
      }
      return 0;
    });
    if (r < 0) return r;
    layers.push_back(layer);
  }
  const std::int64_t footer = in.GetPosition();

  // The header's preview, as it stood.
  if (in.Seek(headerEnd) < 0) return kOutOfOrder;
  while (in.GetPosition() < layersFrom) {
    if (const int r = ReadNext(in, 0); r < 0) return r;
    if (const int r = out.Write(in); r < 0) return r;
  }
  bool firstWhite = true;
  for (const bool colour : {true, false}) {
    for (const Layer& layer : layers) {
      if (layer.colour != colour) continue;
      if (in.Seek(layer.from) < 0) return kOutOfOrder;
      const int r = CopyLayer(in, 0, out, Layers(0), [&](CQopCmd& c) {
        if (c.Is(record::kGraphicStart)) {
          TByteArray& b = c.Body();
          if (colour) {
            setWait(b, wait);
            b.SetByte(graphic_start::kPassValue, wait != 0);
          } else if (firstWhite) {
            setWait(b, formerWait);
            firstWhite = false;
          }
        }
        return out.Write(c);
      });
      if (r < 0) return r;
    }
  }
  return in.Seek(footer) < 0 ? kOutOfOrder : 0;
}

}  // namespace vemra::printfile
