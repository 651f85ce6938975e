// Plane opcode conversions: every layer copied with its raster records renamed.
#include "printfile/plane_conversions.h"

#include "printfile/dot_count_record.h"

namespace vemra::printfile {

namespace {

constexpr int kBlack = 0x57, kYellow = 0x58, kCyan = 0x59, kMagenta = 0x5A;
constexpr int kAlternativeOffset = 0x93 - kBlack;  // black, yellow, cyan, magenta to 0x93 to 0x96
constexpr int kSpecial1 = 0xAB, kSpecial2 = 0xAC;
constexpr std::uint8_t kAlternativePlanes = 1, kSpecialPlanes = 2;  // graphic-start plane kind
constexpr std::uint8_t kSpecialInkFlag = 0x40;                      // in the start block's layer flags

// Copies every layer the start block gives, renaming planes through rewrite.
template <typename Rewrite>
int convert(CQopCmd& in, CQopCmd& out, const OutputLayers& layers, std::uint8_t addFlags, Rewrite&& rewrite) {
  int count = 0;
  int r = ReadHeader(in, 0, [&](CQopCmd& c) {
    if (c.Is(kStartBlock)) {
      TByteArray& b = c.Body();
      count = b.GetByte(start_block::kLayers);
      b.SetByte(start_block::kLayerFlags, b.GetByte(start_block::kLayerFlags) | addFlags);
    }
    return out.Write(c);
  });
  for (int l = 0; l < count && r >= 0; ++l) r = CopyLayer(in, 0, out, layers, rewrite);
  return r;
}

}  // namespace

int CConvOCUA::Process() {
  CQopCmd& in = Input(0);
  CQopCmd& out = Output(0);
  const int r = convert(in, out, Layers(0), 0, [&](CQopCmd& c) {
    const int kind = c.Kind();
    if (kind == record::kGraphicStart) {
      c.Body().SetByte(graphic_start::kColour, 0);
      c.Body().SetByte(graphic_start::kPlaneKind, kAlternativePlanes);
    } else if (record::IsColourPlane(kind)) {
      c.Head().SetWord(2, static_cast<std::uint16_t>(kind + kAlternativeOffset));
    }
    return out.Write(c);
  });
  if (r < 0) return r;
  return CopyFooter(in, out, Layers(0), [&](CQopCmd& c) { return out.Write(c); });
}

int CConvSpecial::Process(int mode) {
  if (mode != 0 && mode != 1) return kArgumentOutside;
  CQopCmd& in = Input(0);
  CQopCmd& out = Output(0);
  const int secondSpecial = mode == 0 ? kYellow : kCyan;
  const int r = convert(in, out, Layers(0), kSpecialInkFlag, [&](CQopCmd& c) {
    const int kind = c.Kind();
    TByteArray& b = c.Body();
    if (kind == record::kGraphicStart) {
      b.SetByte(graphic_start::kColour, 0);
      b.SetByte(graphic_start::kPlaneKind, kSpecialPlanes);
    } else if (kind == record::kLayerInk) {
      b.SetByte(4, b.GetByte(0));
      b.SetByte(5, b.GetByte(1));
      b.SetByte(0, 0);
      b.SetByte(1, 0);
    } else if (kind == kBlack) {
      c.Head().SetWord(2, kSpecial1);
    } else if (kind == secondSpecial) {
      c.Head().SetWord(2, kSpecial2);
    } else if (mode == 0 && (kind == kCyan || kind == kMagenta)) {
      return 0;
    } else if (record::IsAlternativePlane(kind) || record::IsSpecialPlane(kind)) {
      // Special-ink planes the file has already (or alternative ones whose
      // counts stand as colour counts) would share the channels the moved
      // planes take: their dots could not be told apart.
      return static_cast<int>(kConvertedPlanes);
    }
    return out.Write(c);
  });
  if (r < 0) return r;
  return CopyFooter(in, out, Layers(0), [&](CQopCmd& c) {
    if (c.Is(record::kSpecialDotCounts)) return 0;
    if (!c.Is(record::kDotCounts)) return out.Write(c);
    CCmdInk ink;
    ink.GetParam(c);
    ink.ConvCo2Sp(mode);
    ink.SetParam(c);
    if (const int w = out.Write(c); w < 0) return w;
    ink.SetParamSp(c);
    return out.Write(c);
  });
}

}  // namespace vemra::printfile
