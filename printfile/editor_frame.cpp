// Reading an editor's inputs and following what its outputs hold.
#include "printfile/editor_frame.h"

namespace vemra::printfile {

namespace {

// FillLayout puts the 16 graphic-start bytes first in each entry, then the three values at these
// offsets, so entry n begins at byte 32 * n.
constexpr int kLayoutEntry = 32;
constexpr int kEntrySizeAt = 16;
constexpr int kEntryFirstLineAt = 20;
constexpr int kEntryLineRecordsAt = 24;
constexpr int kFooterLengthAt = 7;  // in the end block's body

}  // namespace

// A read result of 0 is the end of the file and becomes a fault. From input 1, -207 comes out as
// -257; positive results pass unchanged.
int ReadNext(CQopCmd& in, int input) {
  const int r = in.ReadCommand();
  if (r == 0) return FromInput(kEndsEarly, input);
  return r < 0 ? FromInput(r, input) : r;
}

void OutputLayers::Writing(std::uint64_t position, const TByteArray& head, const TByteArray& body) {
  const std::uint64_t end = position + static_cast<std::uint64_t>(head.GetSize()) + static_cast<std::uint64_t>(body.GetSize());
  // Other data is not followed as a record, yet it still counts in the lengths, because those are
  // differences of positions.
  if (head.GetSize() < CQopCmd::kRecordHeadSize || head.GetByte(0) != '#') return;
  const int op = head.GetWord(2);
  if (op == record::kGraphicStart) {
    Layer layer;
    for (int i = 0; i < graphic_start::kSize; ++i) layer.start[static_cast<std::size_t>(i)] = body.GetByte(i);
    layer.begin = position;
    layers_.push_back(layer);
    inLayer_ = true;
    // Without this, a line number left from the layer before could be taken as the first line of
    // this one.
    line_.reset();
  } else if (!inLayer_) {
    // The header's last record ends it; a file without layers has its
    // footer right after.
    if (op == record::kHeadMove) footerStart_ = end;
  } else if (op == record::kLineNumber) {
    ++layers_.back().lineRecords;
    line_ = body.GetWord(0);
    if (!layers_.back().firstLineRecord) layers_.back().firstLineRecord = line_;
  } else if (record::IsRaster(op)) {
    // Line records 10 and 20 followed by raster data give 20 here, while firstLineRecord keeps 10
    // for a layer without raster.
    if (!layers_.back().firstLine) layers_.back().firstLine = line_;
  } else if (op == record::kGraphicEnd) {
    layers_.back().size = end - layers_.back().begin;
    inLayer_ = false;
    // Each graphic end moves this on, so after the last layer it marks where the footer begins.
    footerStart_ = end;
  }
}

void OutputLayers::FillLayout(CQopCmd& cmd) const {
  cmd.MakeRecord(record::kJobLayout, static_cast<std::uint32_t>(kLayoutEntry * layers_.size()));
  TByteArray& body = cmd.Body();
  int at = 0;
  for (const Layer& layer : layers_) {
    for (int i = 0; i < graphic_start::kSize; ++i) body.SetByte(at + i, layer.start[static_cast<std::size_t>(i)]);
    body.SetDWord(at + kEntrySizeAt, static_cast<std::uint32_t>(layer.size));
    body.SetDWord(at + kEntryFirstLineAt, layer.FirstLine());
    body.SetDWord(at + kEntryLineRecordsAt, layer.lineRecords);
    at += kLayoutEntry;
  }
}

void OutputLayers::FillGraphicEnd(CQopCmd& cmd) const {
  // Must run before the graphic end is written, since Writing then clears inLayer_. Outside a
  // layer the body stays as it is.
  if (inLayer_) cmd.Body().SetDWord(0, layers_.back().FirstLine());
}

void OutputLayers::FillEndBlock(CQopCmd& cmd, std::uint64_t position) const {
  // The end block itself is not counted: a footer begun at 5000 with its end block at 5400 gives
  // 400.
  cmd.Body().SetDWord(kFooterLengthAt, static_cast<std::uint32_t>(position - footerStart_));
}

// Both parts are copied, so the held record does not change when c takes its next command.
void HeldRecords::Hold(const CQopCmd& c) {
  auto copy = [](const TByteArray& from) {
    auto to = std::make_unique<TByteArray>(static_cast<std::size_t>(from.GetSize()));
    to->Copy(from.GetSize(), from.GetData());
    return to;
  };
  held_.push_back({copy(c.Head()), copy(c.Body())});
}

// The records stay held afterwards; a caller that is done with them calls Clear. A fault stops the
// loop with the earlier records already written.
int HeldRecords::WriteTo(CQopCmd& out) const {
  for (const Held& h : held_) {
    if (const int r = out.WriteCommand(*h.head, *h.body); r < 0) return r;
  }
  return 0;
}

int EndOutput(CQopCmd& out, const OutputLayers& layers, CQopCmd& endBlock) {
  // Written() is taken before the end block goes out, so it is that block's own position.
  layers.FillEndBlock(endBlock, out.Written());
  if (const int r = out.Write(endBlock); r < 0) return r;
  return out.WriteLast();
}

int EndLayer(CQopCmd& out, const OutputLayers& layers, CQopCmd& graphicEnd) {
  layers.FillGraphicEnd(graphicEnd);
  return out.Write(graphicEnd);
}

// The layout covers just the layers already written, so this belongs after the output's last
// graphic end.
int WriteLayout(CQopCmd& out, const OutputLayers& layers, CQopCmd& layout) {
  layers.FillLayout(layout);
  return out.Write(layout);
}

}  // namespace vemra::printfile
