// Stacking: the second file's header carrying both files' layers, the first
// file's layers, the second file's layers, and the second file's footer with
// the layout and dot counts of both.
#include "printfile/stacking.h"

namespace vemra::printfile {

namespace {

// Merges two print files record by record in three steps that depend on each other's order. The
// header step saves the first file's values, checks the second file against them and leaves both
// layer counts in layers1_ and layers2_. The graphic step loops over those counts and hands the
// same Layers(0) to each copy; the footer step builds the layout from it. A negative result from
// any step ends the run.
constexpr int kMaxLayers = 10;
constexpr int kMaxCountable = 255;  // a start block counts layers in one byte
constexpr std::uint8_t kLayerKindBits = 0xE0;

// Matches whole values, not a mask: 0x10 with either 0x02 or 0x04, and 0x40 optional. A further
// bit, as in 0x32, gives false.
bool takesOneLayerStack(std::uint8_t flags) { return flags == 0x12 || flags == 0x14 || flags == 0x52 || flags == 0x54; }

}  // namespace

int CStackQop::Run(unsigned wait, std::optional<unsigned char> mode) {
  wait_ = wait;
  mode_ = mode;
  if (const int r = ProcessHeader(); r < 0) return r;
  if (const int r = ProcessGraphic(); r < 0) return r;
  return ProcessFooter();
}

int CStackQop::ProcessHeader() {
  CQopCmd& out = Output(0);
  // Nothing is written in this pass. It gathers what the second header is checked against and
  // merged with, so it has to come first.
  const int first = ReadHeader(Input(0), 0, [&](CQopCmd& c) {
    const TByteArray& b = c.Body();
    switch (c.Kind()) {
      case kStartBlock:
        if (b.GetByte(start_block::kType) != 12) return static_cast<int>(kNotType12);
        if (b.GetByte(start_block::kKind) != start_block::kPrintJob) return static_cast<int>(kNotPrintJob);
        flags1_ = b.GetByte(start_block::kLayerFlags);
        layers1_ = b.GetByte(start_block::kLayers);
        break;
      case record::kPlatenSize:
        width_ = b.GetWord(kPlatenWidthAt);
        height_ = b.GetWord(kPlatenHeightAt);
        break;
      case record::kDriverSettings:
        passTime1_ = b.GetByte(kPassTimeAt);
        white1_ = b.GetWord(kWhitenessAt);
        break;
      default:
        break;
    }
    return 0;
  });
  if (first < 0) return first;

  return ReadHeader(Input(1), 1, [&](CQopCmd& c) {
    TByteArray& b = c.Body();
    switch (c.Kind()) {
      case kStartBlock: {
        if (b.GetByte(start_block::kType) != 12) return FromInput(kNotType12, 1);
        if (b.GetByte(start_block::kKind) != start_block::kPrintJob) return FromInput(kNotPrintJob, 1);
        const std::uint8_t flags = b.GetByte(start_block::kLayerFlags);
        layers2_ = b.GetByte(start_block::kLayers);
        if (mode_) {
          if (!takesOneLayerStack(flags)) return static_cast<int>(kSecondNotWhiteColour);
          if (layers2_ != 1) return static_cast<int>(kSecondNotOneLayer);
          // The sum is stored in one byte below: 254 + 1 still fits, while 255 + 1 would become 0.
          if (layers1_ + layers2_ > kMaxCountable) return static_cast<int>(kTooManyLayers);
        } else {
          if (layers1_ + layers2_ > kMaxLayers) return static_cast<int>(kTooManyLayers);
          // Only the top three bits are compared, and a file with none of them goes with either
          // kind: 0x32 and 0x12 give 0x20 and 0 and pass, 0x32 and 0x52 give 0x20 and 0x40 and are
          // refused.
          const std::uint8_t kinds1 = flags1_ & kLayerKindBits, kinds2 = flags & kLayerKindBits;
          if (kinds1 != 0 && kinds2 != 0 && kinds1 != kinds2) return static_cast<int>(kLayerKindsDiffer);
        }
        const auto layers = static_cast<std::uint8_t>(layers1_ + layers2_);
        b.SetByte(start_block::kLayerFlags, flags | flags1_);
        b.SetByte(start_block::kLayers, layers);
        b.SetByte(start_block::kPasses, layers);
        b.SetByte(start_block::kPreview, 0);  // the previews show one file each: both are dropped
        break;
      }
      case record::kPlatenSize:
        if (b.GetWord(kPlatenWidthAt) != width_ || b.GetWord(kPlatenHeightAt) != height_) {
          return static_cast<int>(mode_ ? kPlatensDifferMmb : kPlatensDiffer);
        }
        break;
      case record::kDriverSettings:
        // Without a mode both settings become sums over the two files; with one, the second file's
        // own values go through unchanged.
        if (!mode_) {
          b.SetByte(kPassTimeAt, static_cast<std::uint8_t>(b.GetByte(kPassTimeAt) + passTime1_));
          b.SetWord(kWhitenessAt, static_cast<std::uint16_t>(b.GetWord(kWhitenessAt) + white1_));
        }
        break;
      default:
        break;
    }
    // The second file's records become the output's header, so changes to the body have to be made
    // before this write.
    return out.Write(c);
  });
}

int CStackQop::ProcessGraphic() {
  CQopCmd& out = Output(0);
  // Both files' layers without their previews, each graphic start through
  // rewrite first.
  auto copyLayers = [&](int input, int count, auto&& rewrite) {
    for (int l = 0; l < count; ++l) {
      const int r = CopyLayer(Input(input), input, out, Layers(0), [&](CQopCmd& c) {
        // Returning 0 without a write drops the record, in step with the preview byte that the
        // header step set to 0.
        if (c.Is(record::kPreview)) return 0;
        if (c.Is(record::kGraphicStart)) rewrite(c.Body());
        return out.Write(c);
      });
      if (r < 0) return r;
    }
    return 0;
  };
  const int first = copyLayers(0, layers1_, [&](TByteArray& start) {
    if (mode_) start.SetByte(graphic_start::kPassValue, *mode_ < 8 ? 18 : 22);
  });
  if (first < 0) return first;
  bool firstStart = true;
  return copyLayers(1, layers2_, [&](TByteArray& start) {
    // Only the first graphic start of the second file is changed. With mode 5 the first file's
    // starts get pass value 18 and this one 20; mode 7 gives 18 and 0, mode 8 gives 22 and 0.
    if (firstStart && wait_ != kKeepWait) {
      start.SetByte(graphic_start::kWaitFlag, 1);
      start.SetByte(graphic_start::kWait, static_cast<std::uint8_t>(wait_));
      if (mode_) start.SetByte(graphic_start::kPassValue, *mode_ < 6 ? 20 : 0);
    }
    firstStart = false;
  });
}

int CStackQop::ProcessFooter() {
  CQopCmd& out = Output(0);
  // The first file's counts have to be in ink_ before the second footer is read, because the Add
  // calls there build on them.
  const int first = ReadFooter(Input(0), 0, [&](CQopCmd& c) {
    // The first file's layout is not needed: the output's is made from the
    // layers as they were written.
    if (c.Is(record::kDotCounts)) ink_.GetParam(c);
    if (c.Is(record::kSpecialDotCounts)) ink_.GetParamSp(c);
    return 0;
  });
  if (first < 0) return first;

  return ReadFooter(Input(1), 1, [&](CQopCmd& c) {
    switch (c.Kind()) {
      case record::kJobLayout:
        return WriteLayout(out, Layers(0), c);
      case record::kSpecialDotCounts:
        if (mode_) {
          ink_.AddParamSp_MMB(c, *mode_);
        } else {
          ink_.AddParamSp(c);
        }
        return 0;
      case record::kDotCounts:
        if (mode_) {
          ink_.AddParam_MMB(c, *mode_);
        } else {
          ink_.AddParam(c);
        }
        // The merged counts go back into the second file's own record, which keeps its place in
        // the footer.
        ink_.SetParam(c);
        return out.Write(c);
      case record::kPreview:
        return 0;
      // The special counts were only collected so far; their record has to go out before the
      // output is ended.
      case kEndBlock:
        // One special-ink record carries both files' special inks.
        if (ink_.hasParamSp()) {
          ink_.SetParamSp(out);
          if (const int r = out.Write(); r < 0) return r;
        }
        return EndOutput(out, Layers(0), c);
      default:
        return out.Write(c);
    }
  });
}

}  // namespace vemra::printfile
