// Splitting: each command of the input is copied into one, both or neither
// output, with the layer settings, dot counts and layouts each output needs.
#include "printfile/splitting.h"

#include <algorithm>
#include <utility>

#include "printfile/dot_count_record.h"

namespace vemra::printfile {

namespace {

bool isSplittable(const TByteArray& b) {
  const std::uint8_t type = b.GetByte(start_block::kType), flags = b.GetByte(start_block::kLayerFlags);
  return (type == 10 || type == 11 || type == 12) && b.GetByte(start_block::kKind) == start_block::kPrintJob &&
         (flags == 0x12 || flags == 0x14 || flags == 0x54 || flags == 0x74);
}

// Where the input stands in the current layer.
struct Reading {
  int type = 1;              // compression, carried from layer to layer
  std::int64_t line = 0;     // line number, carried from layer to layer
  bool inLayer = false;      // its graphic start read
  bool typed = false;        // a compression record of the layer read
  bool lined = false;        // a line-number record of the layer read
  bool whiteOnLine = false;  // a white plane read since the last line-number record
};

// Where ink flags stood in a layer, in the order an output is given what
// comes before a plane: its graphic start, its compression record, its
// line-number record.
enum class Stood { kAheadOfStart, kAheadOfCoding, kAheadOfLines, kOnLine };

// What one output has been given in the current layer, and the ink flags
// (0x73) that it is still to be given before its graphic start or its next
// plane.
struct Handed {
  explicit Handed(CQopCmd& file) : out(file) {}
  void NewLayer() {
    type = -1;
    line = -1;
    held.Clear();
  }
  // Writes the held flags when they stood no further in than upTo.
  int Flush(Stood upTo) {
    if (held.Empty() || heldStood > upTo) return 0;
    const int r = held.WriteTo(out);
    held.Clear();
    return r;
  }
  CQopCmd& out;
  int type = -1;
  std::int64_t line = -1;
  HeldRecords held;  // at most one record: the latest flags it was not given
  Stood heldStood = Stood::kOnLine;
};

// A raster record to one output, after the compression and line-number
// records it needs there, with the ink flags held for it where they stood.
int give(Handed& given, const Reading& at, const CQopCmd& raster) {
  CQopCmd& out = given.out;
  if (given.type < 0) {
    if (const int r = given.Flush(Stood::kAheadOfCoding); r < 0) return r;
  }
  if (at.type != given.type) {
    if (const int r = out.WriteCompMode(at.type); r < 0) return r;
    given.type = at.type;
  }
  if (const int r = given.Flush(Stood::kAheadOfLines); r < 0) return r;
  if (at.line != given.line) {
    if (const int r = out.WriteLineNo(static_cast<int>(at.line)); r < 0) return r;
    given.line = at.line;
  }
  if (const int r = given.Flush(Stood::kOnLine); r < 0) return r;
  return out.Write(raster);
}

// Ink flags to an output where they stood: after the compression and
// line-number records that the input gave before them in this layer.
int giveInkFlags(Handed& given, const Reading& at, const CQopCmd& flags) {
  CQopCmd& out = given.out;
  if (at.typed && at.type != given.type) {
    if (const int r = out.WriteCompMode(at.type); r < 0) return r;
    given.type = at.type;
  }
  if (at.lined && at.line != given.line) {
    if (const int r = out.WriteLineNo(static_cast<int>(at.line)); r < 0) return r;
    given.line = at.line;
  }
  given.held.Clear();  // older flags that it printed nothing under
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
  Handed toWhite(Output(0)), toColour(Output(1));
  CQopCmd& white = toWhite.out;
  CQopCmd& colour = toColour.out;
  Reading at;
  bool firstWhite = true, firstColour = true;
  for (int l = 0; l < layers_; ++l) {
    const LayerSides sides = sides_[static_cast<std::size_t>(l)];
    toWhite.NewLayer();
    toColour.NewLayer();
    at.inLayer = at.typed = at.lined = at.whiteOnLine = false;
    const int r = ReadLayer(in, 0, [&](CQopCmd& c) {
      const int kind = c.Kind();
      if (kind == record::kGraphicStart) {
        at.inLayer = true;
        if (sides.white) {
          white.Copy(c);
          TByteArray& b = white.Body();
          b.SetByte(graphic_start::kColour, 0);
          // The white planes keep their dot mode (bits 2 and 3).
          b.SetByte(graphic_start::kDotModes, b.GetByte(graphic_start::kDotModes) & 0xFC);
          b.SetByte(graphic_start::kPassValue, b.GetByte(graphic_start::kPassValue) & 0xFE);
          b.SetByte(graphic_start::kPlaneKind, 0);
          if (sides.colour) {
            b.SetByte(graphic_start::kDouble, 0);
          } else if (reversal_) {
            b.SetByte(graphic_start::kDouble, colourDouble_);
          }
          if (firstWhite) {
            b.SetByte(graphic_start::kWaitFlag, 0);
            b.SetByte(graphic_start::kWait, 0);
          }
          firstWhite = false;
          if (const int w = toWhite.Flush(Stood::kAheadOfStart); w < 0) return w;
          if (const int w = white.Write(); w < 0) return w;
        }
        if (sides.colour) {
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
          if (const int w = toColour.Flush(Stood::kAheadOfStart); w < 0) return w;
          return colour.Write();
        }
        return 0;
      }
      if (kind == record::kLayerInk) {
        // Ink flags hold from where they stand for the planes after them.
        // They go where a merge of the two outputs, which gives each line's
        // colour planes before its white planes, puts them back: to the
        // colour output until a white plane of the line has passed, then to
        // the white one. The other output of a layer of both is given the
        // latest before its next plane (before its graphic start, when they
        // stood ahead of the layer's), where such a merge finds them
        // repeated and drops them. A layer that neither output keeps keeps
        // none of its flags either.
        if (!sides.colour && !sides.white) return 0;
        Handed* owner = &toColour;
        Handed* other = &toWhite;
        bool otherKeeps = sides.white;
        if (!sides.colour || (sides.white && at.whiteOnLine)) {
          std::swap(owner, other);
          otherKeeps = sides.colour;
        }
        if (otherKeeps) {
          other->held.Clear();
          other->held.Hold(c);
          other->heldStood = !at.inLayer ? Stood::kAheadOfStart
                             : !at.typed ? Stood::kAheadOfCoding
                             : !at.lined ? Stood::kAheadOfLines
                                         : Stood::kOnLine;
        }
        return giveInkFlags(*owner, at, c);
      }
      if (kind == record::kCompression) {
        at.type = c.Body().GetByte(0);
        at.typed = at.inLayer;
      } else if (kind == record::kLineNumber) {
        at.line = c.Body().GetWord(0);
        at.lined = true;
        at.whiteOnLine = false;
      } else if (record::IsWhitePlane(kind)) {
        at.whiteOnLine = true;
        return give(toWhite, at, c);
      } else if (record::IsRaster(kind)) {
        return give(toColour, at, c);
      } else if (kind == record::kGraphicEnd) {
        if (sides.white) {
          if (const int w = EndLayer(white, Layers(0), c); w < 0) return w;
        }
        if (sides.colour) return EndLayer(colour, Layers(1), c);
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
