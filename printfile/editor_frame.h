// What every print-file editor shares: its files (inputs first, then outputs),
// the codes of the edits, reading an input stage by stage (header through the
// head-move record, one layer from its graphic start to its graphic end, the
// footer through the job end block), and what each output announces of
// itself (its layout, its layers' first lines and its footer length), taken
// from what was really written to it.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "printfile/command_stream.h"
#include "platform/staged_file.h"

namespace vemra::printfile {

// Codes of the edits beside those of reading a command. A code from the
// second input of a two-input editor is the first input's code minus 50.
enum EditCode : int {
  // Open, beside -101 to -103: the files as named cannot serve the edit.
  kSameFile = -104,          // two outputs name one file, or an output names an input
  kNotAFile = -106,          // an output names a folder, a device, a FIFO or a socket
  kEndsEarly = -207,         // the input ends before its job end block
  kNotType12 = -302,         // the start block's type is not 12
  kNotPrintJob = -303,       // not a print job, or not the kind of file the edit takes
  kOutOfOrder = -304,        // no start block first, or layers other than its start block gives
  kMixedLayer = -305,        // a layer that is both (or neither) colour and white
  kLayerNotGraphic = -306,   // the merged layer does not begin with a graphic start
  kLinesFall = -307,         // the merged layer's line numbers fall
  kConvertedPlanes = -308,   // planes converted before, which the conversion cannot carry
  kArgumentOutside = -409,   // the edit's argument lies outside its table
};
inline constexpr int kSecondInputOffset = 50;

// The code as it comes from input 0 (first) or 1 (second).
constexpr int FromInput(int code, int input) { return code - kSecondInputOffset * input; }

// Bytes of the job start block's body.
namespace start_block {
inline constexpr int kType = 0;
inline constexpr int kKind = 1;
inline constexpr int kLayerFlags = 7;  // low four bits white, high four colour and special ink
inline constexpr int kLayers = 8;
inline constexpr int kPasses = 9;
inline constexpr int kPreview = 10;    // 0 none, 1 after the header, 2 in the footer
inline constexpr std::uint8_t kPrintJob = 'P';
}  // namespace start_block

// Bytes of the graphic-start body (and of a layout entry's first 16 bytes).
namespace graphic_start {
inline constexpr int kColour = 0;
inline constexpr int kWhite = 1;
inline constexpr int kWhiteKind = 2;
inline constexpr int kPasses = 3;
inline constexpr int kDouble = 10;
inline constexpr int kWaitFlag = 11;
inline constexpr int kWait = 12;
inline constexpr int kDotModes = 13;
inline constexpr int kPassValue = 14;
inline constexpr int kPlaneKind = 15;
inline constexpr int kSize = 16;
}  // namespace graphic_start

// The next command of an input. The end of the file is a fault: every stage
// that reads stops at its own last command before the zero fill.
int ReadNext(CQopCmd& in, int input);

// Reads the header: the start block (after any zero run), then every command
// through the head-move record. visit(cmd) sees each command and may refuse
// it with a negative code. Returns the last read result or the first fault.
template <typename Visit>
int ReadHeader(CQopCmd& in, int input, Visit&& visit) {
  bool started = false;
  for (;;) {
    const int r = ReadNext(in, input);
    if (r < 0) return r;
    const int kind = in.Kind();
    if (kind != kNulRun) {
      const bool outOfPlace = started ? kind == kStartBlock || kind == kEndBlock || kind == record::kGraphicStart
                                      : kind != kStartBlock;
      if (outOfPlace) return FromInput(kOutOfOrder, input);
      started = true;
    }
    if (const int v = visit(in); v < 0) return v;
    if (kind == record::kHeadMove) return r;
  }
}

// Reads one layer: what stands before its graphic start (a preview, zero
// runs), the graphic start and every command through its graphic end. A
// layer that is missing (the footer comes first) or one inside another is
// out of order.
template <typename Visit>
int ReadLayer(CQopCmd& in, int input, Visit&& visit) {
  bool inLayer = false;
  for (;;) {
    const int r = ReadNext(in, input);
    if (r < 0) return r;
    const int kind = in.Kind();
    const bool block = kind == kStartBlock || kind == kEndBlock;
    if (inLayer) {
      if (block || kind == record::kGraphicStart) return FromInput(kOutOfOrder, input);
    } else if (kind == record::kGraphicStart) {
      inLayer = true;
    } else if (block || kind == record::kGraphicEnd || kind == record::kJobLayout || kind == record::kDotCounts ||
               kind == record::kSpecialDotCounts || kind == record::kLineNumber || record::IsRaster(kind)) {
      return FromInput(kOutOfOrder, input);
    }
    if (const int v = visit(in); v < 0) return v;
    if (inLayer && kind == record::kGraphicEnd) return r;
  }
}

// Reads the footer through the job end block; a layer there is one more
// than the start block gives.
template <typename Visit>
int ReadFooter(CQopCmd& in, int input, Visit&& visit) {
  for (;;) {
    const int r = ReadNext(in, input);
    if (r < 0) return r;
    const int kind = in.Kind();
    if (kind == kStartBlock || kind == record::kGraphicStart || kind == record::kGraphicEnd) {
      return FromInput(kOutOfOrder, input);
    }
    if (const int v = visit(in); v < 0) return v;
    if (kind == kEndBlock) return r;
  }
}

// The layers of an output as they are written: graphic start, byte length
// (graphic start through graphic end, fill included), first line (of the
// first line-number record that raster data follows; of the first one at all
// in a layer without raster data) and line-number records.
class OutputLayers final : public CommandWatcher {
 public:
  void Writing(std::uint64_t position, const TByteArray& head, const TByteArray& body) override;

  std::size_t Count() const { return layers_.size(); }
  // Makes cmd the job layout of the layers written: one 32-byte entry each.
  void FillLayout(CQopCmd& cmd) const;
  // The graphic end about to be written gets its layer's first line.
  void FillGraphicEnd(CQopCmd& cmd) const;
  // The end block about to be written at position gets the footer's length.
  void FillEndBlock(CQopCmd& cmd, std::uint64_t position) const;

 private:
  struct Layer {
    std::array<std::uint8_t, graphic_start::kSize> start{};
    std::uint64_t begin = 0;
    std::uint64_t size = 0;
    std::optional<std::uint32_t> firstLine;        // that raster data followed
    std::optional<std::uint32_t> firstLineRecord;  // of any line-number record
    std::uint32_t lineRecords = 0;
    std::uint32_t FirstLine() const { return firstLine.value_or(firstLineRecord.value_or(0)); }
  };
  std::vector<Layer> layers_;
  bool inLayer_ = false;
  std::optional<std::uint32_t> line_;  // of the last line-number record
  std::uint64_t footerStart_ = 0;
};

// Records kept back until it is known where they go (ink flags that stood
// where an output had nothing of theirs yet), written later in their order.
class HeldRecords {
 public:
  void Hold(const CQopCmd& c);
  void Clear() { held_.clear(); }
  bool Empty() const { return held_.empty(); }
  // Writes every held record to out, in the order held; 0 or a write fault.
  int WriteTo(CQopCmd& out) const;

 private:
  struct Held {
    std::unique_ptr<TByteArray> head, body;
  };
  std::vector<Held> held_;
};

// Writes the end block (its footer length set) and the zero fill to out.
// endBlock may be out itself or the input whose end block it is.
int EndOutput(CQopCmd& out, const OutputLayers& layers, CQopCmd& endBlock);
// Writes a graphic end (its first line set) to out.
int EndLayer(CQopCmd& out, const OutputLayers& layers, CQopCmd& graphicEnd);
// Writes the job layout of out's layers, in place of the input's layout.
int WriteLayout(CQopCmd& out, const OutputLayers& layers, CQopCmd& layout);

// Copies one layer of in to out through rewrite(cmd), which writes (or
// drops) each command; the graphic end gets the layer's first line.
template <typename Rewrite>
int CopyLayer(CQopCmd& in, int input, CQopCmd& out, const OutputLayers& layers, Rewrite&& rewrite) {
  return ReadLayer(in, input, [&](CQopCmd& c) {
    if (c.Is(record::kGraphicEnd)) return EndLayer(out, layers, c);
    return rewrite(c);
  });
}

// Copies the footer of a single input to out through rewrite(cmd); the
// layout is made from out's layers, and the end block (with the footer's
// length) and zero fill end the output.
template <typename Rewrite>
int CopyFooter(CQopCmd& in, CQopCmd& out, const OutputLayers& layers, Rewrite&& rewrite) {
  return ReadFooter(in, 0, [&](CQopCmd& c) {
    if (c.Is(record::kJobLayout)) return WriteLayout(out, layers, c);
    if (c.Is(kEndBlock)) return EndOutput(out, layers, c);
    return rewrite(c);
  });
}

// The files of an editor: Inputs inputs, then Outputs outputs, opened in that
// order; each output's layers are followed as they are written. An output is
// staged in its folder and put in place when it is closed whole
// (platform::StagedFile).
template <int Inputs, int Outputs>
class CQopEditor {
 public:
  CQopEditor() = default;
  CQopEditor(const CQopEditor&) = delete;
  CQopEditor& operator=(const CQopEditor&) = delete;
  ~CQopEditor() { Close(); }

  // Opens every file, stopping at the first that cannot be: -101, -102 or
  // -103 by its place; 0 when all are open. Before any output is made, the
  // output paths are judged: kNotAFile, or kSameFile (edit_files.h).
  template <typename... Paths>
  int Open(Paths... paths) {
    static_assert(sizeof...(Paths) == Inputs + Outputs);
    Close();
    placed_ = false;
    const std::array<const char*, Inputs + Outputs> list = {paths...};
    std::array<FileId, Inputs> inputs{};
    for (int i = 0; i < Inputs; ++i) {
      CQopCmd& file = Input(i);
      if (file.Open(list[static_cast<std::size_t>(i)]) < 0) return kOpenFailed - i;
      inputs[static_cast<std::size_t>(i)] = file.Identity();
    }
    const auto outputs = std::span(list).template subspan<Inputs>();
    if (const int fault = CodeOf(CheckOutputs(inputs, outputs), kSameFile, kNotAFile); fault < 0) return fault;
    for (int o = 0; o < Outputs; ++o) {
      auto& staged = staged_[static_cast<std::size_t>(o)];
      staged = std::make_unique<platform::StagedFile>(outputs[static_cast<std::size_t>(o)], *names_);
      if (Output(o).OpenDescriptor(staged->Descriptor()) < 0) return kOpenFailed - (Inputs + o);
    }
    for (int o = 0; o < Outputs; ++o) {
      layers_[static_cast<std::size_t>(o)] = OutputLayers{};
      Output(o).SetWatcher(&layers_[static_cast<std::size_t>(o)]);
    }
    return 0;
  }
  // Closes every file. Outputs that were written whole (through the final
  // zero fill) are put in place, all of them or none; otherwise none is. 0,
  // or kWriteFailed when a whole output could not take all that was written
  // to it or could not be put in place.
  int Close() {
    for (auto& file : files_) file.Close();
    bool opened = true, whole = true;
    for (int o = 0; o < Outputs; ++o) {
      opened = opened && staged_[static_cast<std::size_t>(o)] != nullptr;
      whole = whole && Output(o).Complete();
    }
    int r = 0;
    if (opened && whole) {
      std::array<platform::StagedFile*, Outputs> list{};
      for (int o = 0; o < Outputs; ++o) list[static_cast<std::size_t>(o)] = staged_[static_cast<std::size_t>(o)].get();
      if (OutputFailed() || !platform::StagedFile::CommitAll(list)) {
        r = kWriteFailed;
      } else {
        placed_ = true;
      }
    }
    for (auto& staged : staged_) staged.reset();
    return r;
  }
  // True when an output could not take all that was written to it.
  bool OutputFailed() const {
    for (int o = 0; o < Outputs; ++o) {
      if (files_[static_cast<std::size_t>(Inputs + o)].WriteFailed()) return true;
    }
    return false;
  }
  // The file input i was opened on.
  const FileId& InputIdentity(int i) const { return files_[static_cast<std::size_t>(i)].Identity(); }
  // True once Close has put the outputs in place.
  bool Placed() const { return placed_; }
  // The calls that make and put the outputs in place (a test gives a file
  // system that lacks some, or one that stops at a chosen moment); before Open.
  void SetFileNames(const platform::FileNames& names) { names_ = &names; }

 protected:
  CQopCmd& Input(int i) { return files_[static_cast<std::size_t>(i)]; }
  CQopCmd& Output(int o) { return files_[static_cast<std::size_t>(Inputs + o)]; }
  const CQopCmd& Output(int o) const { return files_[static_cast<std::size_t>(Inputs + o)]; }
  OutputLayers& Layers(int o) { return layers_[static_cast<std::size_t>(o)]; }

 private:
  std::array<CQopCmd, Inputs + Outputs> files_;
  std::array<OutputLayers, Outputs> layers_;
  std::array<std::unique_ptr<platform::StagedFile>, Outputs> staged_;
  const platform::FileNames* names_ = &platform::SystemFileNames();
  bool placed_ = false;
};

}  // namespace vemra::printfile
