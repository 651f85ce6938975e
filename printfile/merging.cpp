// Merging: the first file's header and leading layers, one layer interleaving
// both files' bands by line, and the first file's footer with both files'
// dot counts.
#include "printfile/merging.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace vemra::printfile {

namespace {

constexpr int kResolutionFrom = 6, kResolutionTo = 9;  // graphic-start bytes that must agree
constexpr std::int64_t kEnded = std::numeric_limits<std::int64_t>::max();

bool isJobType(std::uint8_t type) { return type == 10 || type == 11 || type == 12; }

// Skips what may stand before a layer (zero runs, a preview) up to its
// graphic start, handing ink flags found there to inkFlags; anything else
// there is fault.
template <typename InkFlags>
int readGraphicStart(CQopCmd& in, int input, int fault, InkFlags&& inkFlags) {
  for (;;) {
    const int r = ReadNext(in, input);
    if (r < 0) return r;
    const int kind = in.Kind();
    if (kind == kNulRun || kind == record::kPreview) continue;
    if (kind == record::kLayerInk) {
      if (const int w = inkFlags(in); w < 0) return w;
      continue;
    }
    return kind == record::kGraphicStart ? r : fault;
  }
}

}  // namespace

int CMergeQop::Process() {
  if (const int r = ProcessHeader(); r < 0) return r;
  if (const int r = ProcessGraphic(); r < 0) return r;
  return ProcessFooter();
}

int CMergeQop::ProcessHeader() {
  if (const int r = ProcessHeader_Color(); r < 0) return r;
  return ProcessHeader_White();
}

int CMergeQop::ProcessHeader_Color() {
  const int refused = FromInput(kNotType12, 1);
  return ReadHeader(Input(1), 1, [&](CQopCmd& c) {
    const TByteArray& b = c.Body();
    if (c.Is(kStartBlock)) {
      const std::uint8_t flags = b.GetByte(start_block::kLayerFlags);
      const bool flagsFit = special_ ? flags == 0x10 : flags == 0x10 || flags == 0x50 || flags == 0x70;
      if (!isJobType(b.GetByte(start_block::kType)) || b.GetByte(start_block::kKind) != start_block::kPrintJob ||
          !flagsFit || b.GetByte(start_block::kLayers) != 1) {
        return refused;
      }
      colourFlags_ = flags;
    } else if (c.Is(record::kPlatenSize)) {
      platen_ = {b.GetWord(kPlatenWidthAt), b.GetWord(kPlatenHeightAt)};
    }
    return 0;
  });
}

int CMergeQop::ProcessHeader_White() {
  CQopCmd& out = Output(0);
  return ReadHeader(Input(0), 0, [&](CQopCmd& c) {
    TByteArray& b = c.Body();
    if (c.Is(kStartBlock)) {
      const std::uint8_t flags = b.GetByte(start_block::kLayerFlags);
      const int layers = b.GetByte(start_block::kLayers);
      const bool flagsFit = special_ ? (flags == 0x50 || flags == 0x70) && layers == 1 : flags == 2 || flags == 4;
      if (!isJobType(b.GetByte(start_block::kType)) || b.GetByte(start_block::kKind) != start_block::kPrintJob ||
          !flagsFit || layers < 1) {
        return static_cast<int>(kNotPrintJob);
      }
      layers_ = layers;
      if (!special_) b.SetByte(start_block::kLayerFlags, flags | colourFlags_);
      // Neither file's preview shows the merged print: none is kept.
      b.SetByte(start_block::kPreview, 0);
    } else if (c.Is(record::kPlatenSize)) {
      if (b.GetWord(kPlatenWidthAt) != platen_.width || b.GetWord(kPlatenHeightAt) != platen_.height) {
        return static_cast<int>(kMergePlatensDiffer);
      }
    }
    return out.Write(c);
  });
}

int CMergeQop::ProcessGraphic() {
  for (int l = 0; l + 1 < layers_; ++l) {
    if (const int r = ProcessGraphic_WOnly(); r < 0) return r;
  }
  return ProcessGraphic_CMYKW();
}

int CMergeQop::ProcessGraphic_WOnly() {
  CQopCmd& out = Output(0);
  return ReadLayer(Input(0), 0, [&](CQopCmd& c) {
    if (c.Is(record::kPreview)) return 0;
    if (c.Is(record::kGraphicEnd)) return EndLayer(out, Layers(0), c);
    return out.Write(c);
  });
}

int CMergeQop::ProcessGraphic_CMYKW() {
  CQopCmd& first = Input(0);
  CQopCmd& colour = Input(1);
  CQopCmd& out = Output(0);

  // Ink flags (0x73) stand in the merged layer where they stood in their
  // files, in line order like the planes: each holds from where it stands
  // for the planes after it. One equal to the flags just before it in the
  // layer changes nothing and is dropped (a split gives a layer's flags to
  // both of its files, and merging them again gives the layer back); any
  // other, an earlier one again among them, is written.
  std::vector<std::uint8_t> lastInk, ink;
  bool anyInk = false;
  auto writeInkFlags = [&](const CQopCmd& c) {
    const TByteArray& head = c.Head();
    const TByteArray& body = c.Body();
    ink.assign(head.GetData(), head.GetData() + head.GetSize());
    ink.insert(ink.end(), body.GetData(), body.GetData() + body.GetSize());
    if (anyInk && ink == lastInk) return 0;
    anyInk = true;
    lastInk.swap(ink);
    return out.Write(c);
  };
  if (const int r = readGraphicStart(colour, 1, kColourLayerNotGraphic, writeInkFlags); r < 0) return r;
  if (const int r = readGraphicStart(first, 0, kLayerNotGraphic, writeInkFlags); r < 0) return r;

  TByteArray& start = first.Body();
  const TByteArray& colourStart = colour.Body();
  for (int i = kResolutionFrom; i <= kResolutionTo; ++i) {
    if (start.GetByte(i) != colourStart.GetByte(i)) return kResolutionsDiffer;
  }
  start.SetByte(graphic_start::kColour, 1);
  start.SetByte(graphic_start::kDouble, colourStart.GetByte(graphic_start::kDouble));
  start.SetByte(graphic_start::kDotModes, (start.GetByte(graphic_start::kDotModes) & 0x0C) |
                                              (colourStart.GetByte(graphic_start::kDotModes) & 0x03));
  if (!special_) start.SetByte(graphic_start::kPlaneKind, colourStart.GetByte(graphic_start::kPlaneKind));
  if (const int r = out.Write(first); r < 0) return r;
  // The layer's coding stands right after its graphic start, as in any
  // layer: PackBits, which both files start with. Only ink flags that stood
  // ahead of a file's own coding come before it.
  int outType = 1;
  bool coded = false;
  auto code = [&] {
    if (coded) return 0;
    coded = true;
    return out.WriteCompMode(outType);
  };

  // g: the line being written; h, w: the next line of the colour and the
  // first file. The file whose next line is g is read on; when neither is,
  // g moves to the smaller and its line-number record is written. Every
  // plane of both files goes to the merged layer, after the line's number
  // and the compression record it needs.
  std::int64_t g = -1, h = -1, w = -1;
  int colourType = 1, firstType = 1;
  bool colourStarted = false, firstStarted = false;  // read more than ink flags in the layer
  auto readOn = [&](CQopCmd& in, int input, std::int64_t& next, int& type, bool& started) {
    const int r = ReadNext(in, input);
    if (r < 0) return r;
    const int kind = in.Kind();
    if (kind == record::kLayerInk) {
      if (started) {
        if (const int c = code(); c < 0) return c;
      }
      return writeInkFlags(in);
    }
    if (kind == kNulRun) return 0;
    started = true;
    if (kind == record::kCompression) {
      type = in.Body().GetByte(0);
    } else if (kind == record::kLineNumber) {
      const std::int64_t line = in.Body().GetWord(0);
      if (line < g) return FromInput(kLinesFall, input);
      next = line;
    } else if (kind == record::kGraphicEnd) {
      next = kEnded;
    } else if (record::IsRaster(kind)) {
      if (g < 0) return FromInput(kLinesFall, input);  // raster data before any line number
      if (type != outType) {
        if (const int c = out.WriteCompMode(type); c < 0) return c;
        outType = type;
      }
      return out.Write(in);
    }
    return 0;
  };
  while (h != kEnded || w != kEnded) {
    int r = 0;
    if (g < h && g < w) {
      g = std::min(h, w);
      r = code();
      if (r >= 0) r = out.WriteLineNo(static_cast<int>(g));
    } else if (h == g) {
      r = readOn(colour, 1, h, colourType, colourStarted);
    } else {
      r = readOn(first, 0, w, firstType, firstStarted);
    }
    if (r < 0) return r;
  }
  if (const int r = code(); r < 0) return r;
  return EndLayer(out, Layers(0), first);
}

int CMergeQop::ProcessFooter() {
  // Both files' counts, as their planes now print in one file.
  bool specialRecord = false;
  auto take = [&](CQopCmd& c) {
    if (c.Is(record::kDotCounts)) ink_.AddParam(c);
    if (c.Is(record::kSpecialDotCounts)) {
      ink_.AddParamSp(c);
      specialRecord = true;
    }
    return 0;
  };
  if (const int r = ReadFooter(Input(1), 1, take); r < 0) return r;
  CQopCmd& first = Input(0);
  const std::int64_t footer = first.GetPosition();
  if (const int r = ReadFooter(first, 0, take); r < 0) return r;
  if (first.Seek(footer) < 0) return kEndsEarly;

  // The counts go where the first file has its dot-count record, followed
  // by one special-ink record (the merge of a white file always writes one).
  CQopCmd& out = Output(0);
  bool countsWritten = false;
  auto writeCounts = [&] {
    countsWritten = true;
    ink_.SetParam(out);
    if (const int r = out.Write(); r < 0) return r;
    if (special_ && !specialRecord && !ink_.hasParamSp()) return 0;
    ink_.SetParamSp(out);
    return out.Write();
  };
  return ReadFooter(first, 0, [&](CQopCmd& c) {
    switch (c.Kind()) {
      case record::kPreview:
      case record::kSpecialDotCounts:
        return 0;
      case record::kJobLayout:
        return WriteLayout(out, Layers(0), c);
      case record::kDotCounts:
        return writeCounts();
      case kEndBlock:
        if (!countsWritten) {
          if (const int r = writeCounts(); r < 0) return r;
        }
        return EndOutput(out, Layers(0), c);
      default:
        return out.Write(c);
    }
  });
}

}  // namespace vemra::printfile
