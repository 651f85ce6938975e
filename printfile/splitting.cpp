// Splitting: each command of the input is copied into one, both or neither
// output, with the layer settings, dot counts and layouts each output needs.
#include "printfile/splitting.h"

#include <algorithm>

#include "printfile/dot_count_record.h"

namespace vemra::printfile {

namespace {

bool isSplittable(const TByteArray& b) {
  const std::uint8_t type = b.GetByte(start_block::kType), flags = b.GetByte(start_block::kLayerFlags);
  return (type == 10 || type == 11 || type == 12) && b.GetByte(start_block::kKind) == start_block::kPrintJob &&
         (flags == 0x12 || flags == 0x14 || flags == 0x54 || flags == 0x74);
}

// What one output has been given in the current layer.
struct Handed {
  int type = -1;
  std::int64_t line = -1;
  bool layer = false;  // this layer's graphic start
};

// A raster record to one output, after the compression and line-number
// records it needs there.
int give(CQopCmd& out, Handed& given, int type, std::int64_t line, const CQopCmd& raster) {
  if (type != given.type) {
    if (const int r = out.WriteCompMode(type); r < 0) return r;
    given.type = type;
  }
  if (line != given.line) {
    if (const int r = out.WriteLineNo(static_cast<int>(line)); r < 0) return r;
    given.line = line;
  }
  return out.Write(raster);
}

// A layer's ink-flag record to one output, after the compression record
// that stands first in every layer.
int giveInkFlags(CQopCmd& out, Handed& given, int type, const CQopCmd& flags) {
  if (given.type < 0) {
    if (const int r = out.WriteCompMode(type); r < 0) return r;
    given.type = type;
  }
  return out.Write(flags);
}

}  // namespace

int CSplitQop::Process() {
  if (const int r = PreProcess(); r < 0) return r;
  if (const int r = ProcessHeader(); r < 0) return r;
  if (const int r = ProcessGraphic(); r < 0) return r;
  return ProcessFooter();
}

int CSplitQop::PreProcess() {
  CQopCmd& in = Input(0);
  int r = ReadHeader(in, 0, [&](CQopCmd& c) {
    if (c.Is(kStartBlock)) {
      if (!isSplittable(c.Body())) return static_cast<int>(kNotSplittable);
      layers_ = c.Body().GetByte(start_block::kLayers);
    } else if (c.Is(record::kDriverSettings2)) {
      reversal_ = c.Body().GetByte(kReversalAt);
    }
    return 0;
  });
  for (int l = 0; l < layers_ && r >= 0; ++l) {
    LayerSides sides;
    std::uint8_t layerDouble = 0;
    r = ReadLayer(in, 0, [&](CQopCmd& c) {
      const int kind = c.Kind();
      if (kind == record::kGraphicStart) {
        sides.colour = c.Body().GetByte(graphic_start::kColour) != 0;
        sides.white = c.Body().GetByte(graphic_start::kWhite) != 0;
        layerDouble = c.Body().GetByte(graphic_start::kDouble);
      } else if (record::IsWhitePlane(kind)) {
        sides.white = true;
      } else if (record::IsRaster(kind)) {
        sides.colour = true;
      }
      return 0;
    });
    bothLayers_ += sides.colour && sides.white;
    colourOnlyLayers_ += sides.colour && !sides.white;
    colourLayers_ += sides.colour;
    whiteLayers_ += sides.white;
    if (sides.colour) colourDouble_ = layerDouble;
    sides_.push_back(sides);
  }
  if (r >= 0) r = ReadFooter(in, 0, [](CQopCmd&) { return 0; });
  if (r < 0) return r;
  return in.Reset();
}

int CSplitQop::ProcessHeader() {
  CQopCmd& white = Output(0);
  CQopCmd& colour = Output(1);
  return ReadHeader(Input(0), 0, [&](CQopCmd& c) {
    white.Copy(c);
    colour.Copy(c);
    TByteArray& w = white.Body();
    TByteArray& k = colour.Body();
    switch (c.Kind()) {
      case kStartBlock: {
        const std::uint8_t flags = c.Body().GetByte(start_block::kLayerFlags);
        k.SetByte(start_block::kLayerFlags, flags & 0xF0);
        w.SetByte(start_block::kLayerFlags, flags & 0x0F);
        for (TByteArray* b : {&w, &k}) b->SetByte(start_block::kPreview, 0);
        // Each output counts the layers it receives.
        w.SetByte(start_block::kLayers, static_cast<std::uint8_t>(whiteLayers_));
        w.SetByte(start_block::kPasses, static_cast<std::uint8_t>(whiteLayers_));
        k.SetByte(start_block::kLayers, static_cast<std::uint8_t>(colourLayers_));
        k.SetByte(start_block::kPasses, static_cast<std::uint8_t>(colourLayers_));
        break;
      }
      case record::kDriverSettings: {
        // Print-time values of a byte: what the layers each file keeps take,
        // kept within the byte (a file whose value is smaller than what its
        // colour layers take gives 0, not a wrapped value).
        const int shift = colourDouble_ ? 3 : 2;
        const auto byteValue = [](int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 0xFF)); };
        k.SetByte(kPassTimeAt, byteValue((bothLayers_ + colourOnlyLayers_) << shift));
        k.SetWord(kWhitenessAt, 0);
        int passTime = w.GetByte(kPassTimeAt) - ((colourOnlyLayers_ << shift) & 0xFF);
        if (colourDouble_) passTime = reversal_ ? byteValue(passTime) * 2 : byteValue(passTime) - 4 * bothLayers_;
        w.SetByte(kPassTimeAt, byteValue(passTime));
        break;
      }
      case record::kFastMode:
        w.SetByte(0, 1);
        break;
      default:
        break;
    }
    if (const int r = white.Write(); r < 0) return r;
    return colour.Write();
  });
}

int CSplitQop::ProcessGraphic() {
  CQopCmd& in = Input(0);
  CQopCmd& white = Output(0);
  CQopCmd& colour = Output(1);
  int type = 1;
  std::int64_t line = 0;
  bool firstWhite = true, firstColour = true;
  for (int l = 0; l < layers_; ++l) {
    bool layerWhite = false, layerColour = false;
    Handed toWhite, toColour;  // nothing given yet in this layer
    const int r = ReadLayer(in, 0, [&](CQopCmd& c) {
      const int kind = c.Kind();
      if (kind == record::kGraphicStart) {
        layerColour = sides_[static_cast<std::size_t>(l)].colour;
        layerWhite = sides_[static_cast<std::size_t>(l)].white;
        if (layerWhite) {
          white.Copy(c);
          TByteArray& b = white.Body();
          b.SetByte(graphic_start::kColour, 0);
          // The white planes keep their dot mode (bits 2 and 3).
          b.SetByte(graphic_start::kDotModes, b.GetByte(graphic_start::kDotModes) & 0xFC);
          b.SetByte(graphic_start::kPassValue, b.GetByte(graphic_start::kPassValue) & 0xFE);
          b.SetByte(graphic_start::kPlaneKind, 0);
          if (layerColour) {
            b.SetByte(graphic_start::kDouble, 0);
          } else if (reversal_) {
            b.SetByte(graphic_start::kDouble, colourDouble_);
          }
          if (firstWhite) {
            b.SetByte(graphic_start::kWaitFlag, 0);
            b.SetByte(graphic_start::kWait, 0);
          }
          firstWhite = false;
          toWhite.layer = true;
          if (const int w = white.Write(); w < 0) return w;
        }
        if (layerColour) {
          colour.Copy(c);
          TByteArray& b = colour.Body();
          b.SetByte(graphic_start::kWhite, 0);
          b.SetByte(graphic_start::kPasses, 1);
          b.SetByte(graphic_start::kDotModes, b.GetByte(graphic_start::kDotModes) & 0x03);
          b.SetByte(graphic_start::kPassValue, b.GetByte(graphic_start::kPassValue) & 0x01);
          if (firstColour && b.GetByte(graphic_start::kPassValue) == 0) {
            b.SetByte(graphic_start::kWaitFlag, 0);
            b.SetByte(graphic_start::kWait, 0);
          }
          firstColour = false;
          toColour.layer = true;
          return colour.Write();
        }
        return 0;
      }
      if (kind == record::kCompression) {
        type = c.Body().GetByte(0);
      } else if (kind == record::kLayerInk) {
        // A layer's ink flags describe the planes of its layer: each output
        // that keeps planes of the layer gets them, a layer of white and
        // colour both (a merge of the two outputs then writes them once).
        if (toWhite.layer) {
          if (const int w = giveInkFlags(white, toWhite, type, c); w < 0) return w;
        }
        if (toColour.layer) return giveInkFlags(colour, toColour, type, c);
      } else if (kind == record::kLineNumber) {
        line = c.Body().GetWord(0);
      } else if (record::IsWhitePlane(kind)) {
        return give(white, toWhite, type, line, c);
      } else if (record::IsRaster(kind)) {
        return give(colour, toColour, type, line, c);
      } else if (kind == record::kGraphicEnd) {
        if (toWhite.layer) {
          if (const int w = EndLayer(white, Layers(0), c); w < 0) return w;
        }
        if (toColour.layer) return EndLayer(colour, Layers(1), c);
      }
      return 0;
    });
    if (r < 0) return r;
  }
  return 0;
}

int CSplitQop::ProcessFooter() {
  CQopCmd& white = Output(0);
  CQopCmd& colour = Output(1);
  return ReadFooter(Input(0), 0, [&](CQopCmd& c) {
    switch (c.Kind()) {
      case record::kPreview:
        return 0;
      case record::kJobLayout: {
        if (const int r = WriteLayout(white, Layers(0), white); r < 0) return r;
        return WriteLayout(colour, Layers(1), colour);
      }
      case record::kSpecialDotCounts: {
        CCmdInk ink;
        ink.GetParamSp(c);
        ink.SetParamSp(colour);
        return colour.Write();
      }
      case record::kDotCounts: {
        CCmdInk ink;
        ink.GetParam(c);
        ink.SetWhite(white);
        if (const int r = white.Write(); r < 0) return r;
        ink.SetColor(colour);
        return colour.Write();
      }
      case kEndBlock: {
        white.Copy(c);
        colour.Copy(c);
        if (const int r = EndOutput(white, Layers(0), white); r < 0) return r;
        return EndOutput(colour, Layers(1), colour);
      }
      default:
        if (const int r = white.Write(c); r < 0) return r;
        return colour.Write(c);
    }
  });
}

}  // namespace vemra::printfile
