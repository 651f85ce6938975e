// Dispatch of halftoning lines to the methods, the blank-line reset, and the
// exported handle functions. Samples above full ink are clamped by every
// method before any table is read.
#include "pipeline/halftone/halftoning.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "pipeline/halftone/case_quantisation.h"
#include "platform/parallel_tasks.h"

namespace vemra::pipeline {
namespace {

// Runs one halftoning method behind an opaque handle: open builds the method's state, and later
// calls turn 16-bit sample rows into packed dots for a scope of planes. A line call goes from the
// C export through lineCall to line, which settles blank lines, has fits check the buffers and
// lets run pick the method. band takes several lines at once and works on groups or planes in
// parallel. These calls share state_ and the resetDone_ flags, which record whether a group has
// written since its last reset. Where errors are diffused, the lines of a group must come in page
// order.
bool isBh13(int type) {
  return type == BINARIZATION_BH13V2 || type == BINARIZATION_BH13V4 || type == BINARIZATION_BH13V4_V2W;
}

}  // namespace

// Null stands for every failure: a type out of range, a negative width, a level table or state
// that cannot be opened, or memory that runs out. The catch turns an allocation failure inside a
// state's open into the same null, so that the C export can answer with its failed handle.
std::unique_ptr<BinarizationHandle> BinarizationHandle::open(const BinarizationSettings& s) {
  if (s.type < BINARIZATION_DITHER || s.type > BINARIZATION_VARIABLE || s.width < 0) return nullptr;
  std::unique_ptr<BinarizationHandle> h(new (std::nothrow) BinarizationHandle());
  if (!h) return nullptr;
  h->type_ = s.type;
  h->horizontalResolution_ = s.horizontalResolution;
  h->width_ = s.width;
  // The two flags decide which planes an All call writes. With an empty layer list both stay
  // false, and such a call writes no plane at all.
  for (const auto& layer : s.layers) {
    h->colourPresent_ = h->colourPresent_ || layer.colorLayer != 0;
    h->whitePresent_ = h->whitePresent_ || layer.firstWhiteChannel >= 0;
  }
  // The plane count follows whiteOn, not the layers. An error-diffusion state opened with four
  // planes makes fits refuse any line that includes white.
  const int planeCount = s.whiteOn ? 5 : 4;
  h->doubleWidth_ = s.horizontalResolution == 3 && !s.widthKeep;
  try {
    switch (s.type) {
      case BINARIZATION_DITHER:
        h->state_ = DitherParam::open(s.horizontalResolution);
        break;
      case BINARIZATION_MORVIK:
      case BINARIZATION_VARIABLE: {
        auto st = ErrdiffState::open(s.type == BINARIZATION_MORVIK ? ErrdiffFamily::Morvik : ErrdiffFamily::Variable,
                                     s.width, planeCount, h->doubleWidth_);
        if (!st) return nullptr;
        h->state_ = std::move(st);
        break;
      }
      case BINARIZATION_BH13V2:
      case BINARIZATION_BH13V4:
      case BINARIZATION_BH13V4_V2W: {
        const int key = s.type == BINARIZATION_BH13V2 ? kKeyBh13v2
                                                      : Bh13State::fourLevelKey(s.horizontalResolution, h->whitePresent_);
        auto st = Bh13State::open(key, s.tableFileFlag, s.tableFilePath, s.width, h->doubleWidth_);
        if (!st) return nullptr;
        h->state_ = std::move(st);
        break;
      }
      case Case_BH13v4:
        break;  // the double-width flag is all the state there is
    }
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  // A new state has no errors to clear, so blank lines ahead of the first written line skip the
  // reset.
  for (auto& flag : h->resetDone_) flag.store(true, std::memory_order_relaxed);
  return h;
}

// The plane matters for one method only: BINARIZATION_BH13V4_V2W packs its colours at 2 bits and
// white at 1. fits sizes the output rows by this, so it must agree with the kernels that run
// chooses.
int BinarizationHandle::bitsPerPixel(int plane) const {
  switch (type_) {
    case BINARIZATION_BH13V4:
    case Case_BH13v4:
      return 2;
    case BINARIZATION_BH13V4_V2W:
      return plane == kWhitePlane ? 1 : 2;
    default:
      return 1;
  }
}

// Dots per output row, not bytes: 1000 samples give 2000 when the row is doubled.
int BinarizationHandle::outputPixels(int width) const {
  // The dither follows the resolution alone; the other methods double-width mode.
  if (type_ == BINARIZATION_DITHER) return horizontalResolution_ == 3 ? width * 2 : width;
  return doubleWidth_ ? width * 2 : width;
}

void BinarizationHandle::resetScope(PlaneScope scope) {
  if (auto* ed = std::get_if<std::unique_ptr<ErrdiffState>>(&state_)) {
    switch (scope) {
      case PlaneScope::All: (*ed)->reset(); break;
      case PlaneScope::First: (*ed)->resetPlanes(0, 2); break;
      case PlaneScope::Second: (*ed)->resetPlanes(2, 4); break;
      case PlaneScope::White: (*ed)->resetPlanes(kWhitePlane, kWhitePlane + 1); break;
    }
  } else if (auto* bh = std::get_if<std::unique_ptr<Bh13State>>(&state_)) {
    switch (scope) {
      case PlaneScope::All: (*bh)->reset(); break;
      // The sets for BH13 are internal planes 0 and 1, which are pipeline planes 0 and 2. The
      // group First is therefore K and C here, but K and Y for the other error diffusion above.
      case PlaneScope::First: (*bh)->resetPlanes(kBh13Kc); break;
      case PlaneScope::Second: (*bh)->resetPlanes(kBh13My); break;
      case PlaneScope::White: (*bh)->resetPlanes(kBh13W); break;
    }
  }
  // The dither and the direct quantisation keep no state between lines.
}

// Resets every plane if even one group has written since its last reset, and otherwise does
// nothing, so a run of blank lines costs one reset. No lock is taken, so no line call may be
// running on the handle meanwhile.
int32_t BinarizationHandle::reset() {
  bool allDone = true;
  for (const auto& flag : resetDone_) allDone = allDone && flag.load(std::memory_order_relaxed);
  if (allDone) return 0;
  resetScope(PlaneScope::All);
  for (auto& flag : resetDone_) flag.store(true, std::memory_order_relaxed);
  return 0;
}

// Checks all planes of a call before run touches any, so a misfit changes neither the output rows
// nor the method's state. The input's DataSize counts samples and the output's counts bytes. The
// caller must have checked `in` for null already.
bool BinarizationHandle::fits(PlaneScope scope, const _LINE_ORDERING_DATA* in, const _LINE_ORDERING_DATA* out) const {
  if (!out || out->B16bit || !out->pData || in->DataSize < 0 || in->DataSize > width_) return false;
  // The planes the call writes, as a bit set (plane p = bit p).
  unsigned planes = 0;
  switch (scope) {
    case PlaneScope::All: planes = (colourPresent_ ? 0x0Fu : 0u) | (whitePresent_ ? 0x10u : 0u); break;
    // The masks use pipeline planes: 0x05 is planes 0 and 2, and 0x03 is planes 0 and 1. They must
    // match the planes that run writes for the same scope, or a missing row would pass unnoticed.
    case PlaneScope::First: planes = isBh13(type_) ? 0x05u : 0x03u; break;   // K+C or K+Y
    case PlaneScope::Second: planes = isBh13(type_) ? 0x0Au : 0x0Cu; break;  // M+Y or C+M
    case PlaneScope::White: planes = 0x10u; break;
  }
  const auto* ed = std::get_if<std::unique_ptr<ErrdiffState>>(&state_);
  for (int p = 0; p < kPlaneCount; ++p) {
    if ((planes & (1u << p)) == 0) continue;
    if (p >= in->ColorNum || p >= out->ColorNum || !in->pData16[p] || !out->pData[p]) return false;
    if (ed && p >= (*ed)->planeCount()) return false;
    // Rounded up to whole bytes: 1001 samples at 2 bits without doubling make 2002 bits, so 251
    // bytes are needed.
    const long long bits = static_cast<long long>(outputPixels(in->DataSize)) * bitsPerPixel(p);
    if (out->DataSize < (bits + 7) / 8) return false;
  }
  return true;
}

// Expects rows that fits has accepted. An All call takes colour and white from the layer flags,
// while a group call writes its planes whatever the layers said. Only the dither uses lineNumber;
// the diffusion methods keep their own position in their state.
int32_t BinarizationHandle::run(PlaneScope scope, uint16_t* const* in, uint8_t* const* out, int width,
                                int lineNumber) {
  const bool all = scope == PlaneScope::All;
  const bool colour = all ? colourPresent_ : scope != PlaneScope::White;
  const bool white = all ? whitePresent_ : scope == PlaneScope::White;
  const auto stage = [](bool ok) { return ok ? int32_t{0} : int32_t{QO_BIN_LINE_MISFIT}; };
  switch (type_) {
    case BINARIZATION_DITHER: {
      const auto& block = *std::get<std::unique_ptr<DitherParam>>(state_);
      if (colour) {
        const int first = scope == PlaneScope::Second ? 2 : 0;
        const int end = scope == PlaneScope::First ? 2 : 4;
        ditherLine(block, in, out, width, lineNumber, first, end);
      }
      if (white) ditherLine(block, in, out, width, lineNumber, 4, 5);
      return 0;
    }
    case BINARIZATION_MORVIK:
    case BINARIZATION_VARIABLE: {
      auto& st = *std::get<std::unique_ptr<ErrdiffState>>(state_);
      bool ok = true;
      if (colour) {
        // An All call draws for all four colours from the CyanMagenta stream, whereas group calls
        // give K and Y the BlackYellow stream. The two ways of calling therefore draw from
        // different streams for those planes.
        if (all) ok = st.writePlanes(0, 4, StreamId::CyanMagenta, in, out, width);
        else if (scope == PlaneScope::First) ok = st.writePlanes(0, 2, StreamId::BlackYellow, in, out, width);
        else ok = st.writePlanes(2, 4, StreamId::CyanMagenta, in, out, width);
      }
      if (ok && white) ok = st.writePlanes(kWhitePlane, kWhitePlane + 1, StreamId::White, in, out, width);
      return stage(ok);
    }
    case BINARIZATION_BH13V2:
    case BINARIZATION_BH13V4:
    case BINARIZATION_BH13V4_V2W: {
      auto& st = *std::get<std::unique_ptr<Bh13State>>(state_);
      const Bh13Kernel colourKernel = type_ == BINARIZATION_BH13V2 ? Bh13Kernel::TwoLevel : Bh13Kernel::FourLevel;
      // White gets four levels only with BINARIZATION_BH13V4; the other two types print it with
      // two, as bitsPerPixel expects.
      const Bh13Kernel whiteKernel = type_ == BINARIZATION_BH13V4 ? Bh13Kernel::FourLevel : Bh13Kernel::TwoLevel;
      if (!all) {
        const std::span<const int> planes = scope == PlaneScope::First    ? std::span<const int>(kBh13Kc)
                                            : scope == PlaneScope::Second ? std::span<const int>(kBh13My)
                                                                          : std::span<const int>(kBh13W);
        return stage(st.write(planes, colourKernel, whiteKernel, in, out, width));
      }
      bool ok = true;
      if (type_ == BINARIZATION_BH13V4_V2W) {
        // Colour with the four-level kernel; white by the two-level kernel on
        // the same state, with the white line of the four-level table.
        if (colour) ok = st.write(kBh13Cmyk, colourKernel, whiteKernel, in, out, width);
        if (ok && white) ok = st.write(kBh13W, colourKernel, whiteKernel, in, out, width);
      } else if (colour) {
        // With white in the same write, plane 0's phase, line counter and noise position serve all
        // five planes. A separate white write, as above, moves on white's own record instead.
        ok = white ? st.write(kBh13Cmykw, colourKernel, whiteKernel, in, out, width)
                   : st.write(kBh13Cmyk, colourKernel, whiteKernel, in, out, width);
      } else if (white) {
        ok = st.write(kBh13W, colourKernel, whiteKernel, in, out, width);
      }
      return stage(ok);
    }
    case Case_BH13v4: {
      if (colour) {
        const int first = scope == PlaneScope::Second ? 2 : 0;
        const int end = scope == PlaneScope::First ? 2 : 4;
        for (int p = first; p < end; ++p) quantiseLine(doubleWidth_, in[p], out[p], width);
      }
      if (white) quantiseLine(doubleWidth_, in[kWhitePlane], out[kWhitePlane], width);
      return 0;
    }
    default:
      return QO_BIN_LINE_MISFIT;
  }
}

// A blank input is settled before fits, so its row sizes do not matter and the output rows keep
// their old bytes; only the blank flag tells the reader to ignore them.
int32_t BinarizationHandle::line(PlaneScope scope, const _LINE_ORDERING_DATA* in, _LINE_ORDERING_DATA* out,
                                 int lineNumber) {
  if (!in || !in->B16bit || !in->pData16) return QO_BIN_NO_INPUT_PLANES;
  if (!out) return QO_BIN_LINE_MISFIT;
  // The blank flag of the output line is written only when it changes: the
  // page pipeline copies it before running the groups of a line at once, and
  // a store of the same value from several threads would still race.
  if (in->BNULL) {
    if (out->BNULL != 1) out->BNULL = 1;
    if (scope == PlaneScope::All) return reset();
    // Only the first blank line after a written one resets the group. In the order written, blank,
    // blank, written, the second line resets, the third finds the flag set and the fourth clears
    // it.
    auto& flag = resetDone_[groupIndex(scope)];
    if (!flag.load(std::memory_order_relaxed)) {
      resetScope(scope);
      flag.store(true, std::memory_order_relaxed);
    }
    return 0;
  }
  if (!fits(scope, in, out)) return QO_BIN_LINE_MISFIT;
  const int32_t result = run(scope, in->pData16, out->pData, in->DataSize, lineNumber);
  // Both flags are updated even when run fails, because colour may have been written and its state
  // moved on before white failed. The next blank line then still resets.
  if (out->BNULL != 0) out->BNULL = 0;
  if (scope == PlaneScope::All) {
    for (auto& flag : resetDone_) flag.store(false, std::memory_order_relaxed);
  } else {
    resetDone_[groupIndex(scope)].store(false, std::memory_order_relaxed);
  }
  return result;
}

// Does the work of group calls for several lines. The groups must be distinct, since two tasks on
// one group would share rows and state. Blank lines are passed over: they cause no reset here, and
// their output flag stays as the caller set it.
int32_t BinarizationHandle::band(std::span<const PlaneScope> groups, _LINE_ORDERING_DATA* const* in,
                                 _LINE_ORDERING_DATA* const* out, const int* lineNumbers, int count,
                                 platform::TaskThreads threads) {
  for (int q = 0; q < count; ++q) {
    if (!in[q] || !in[q]->B16bit || !in[q]->pData16) return QO_BIN_NO_INPUT_PLANES;
    if (!out[q]) return QO_BIN_LINE_MISFIT;
  }
  // Error diffusion can be split further, into one task per plane, so it takes its own path.
  if (auto* ed = std::get_if<std::unique_ptr<ErrdiffState>>(&state_)) {
    return diffusionBand(**ed, groups, in, out, count, threads);
  }
  // A task per group, each through the lines in order as the line calls go.
  std::vector<int32_t> results(groups.size(), 0);
  platform::runTasks(threads, static_cast<int>(groups.size()), [&](int g, int) {
    // A failure stops only its own group; the others go on to the end of the band. Each task
    // writes just its own element of results, so no lock is needed.
    for (int q = 0; q < count && results[static_cast<std::size_t>(g)] >= 0; ++q) {
      if (in[q]->BNULL) continue;
      results[static_cast<std::size_t>(g)] = line(groups[static_cast<std::size_t>(g)], in[q], out[q], lineNumbers[q]);
    }
  });
  // The first failure in group order is returned, so the code does not depend on which task ended
  // first.
  for (const int32_t r : results) {
    if (r < 0) return r;
  }
  return 0;
}

// Planes of one group share a stream, so drawing inside the tasks would make the output depend on
// thread timing. All starts are drawn beforehand on the calling thread, line by line and in plane
// order, and each plane can then run as a task of its own.
int32_t BinarizationHandle::diffusionBand(ErrdiffState& state, std::span<const PlaneScope> groups,
                                          _LINE_ORDERING_DATA* const* in, _LINE_ORDERING_DATA* const* out, int count,
                                          platform::TaskThreads threads) {
  // Planes and stream of each group, as the group calls write them.
  struct Task {
    int plane;
    int group;
  };
  std::vector<Task> tasks;
  std::vector<StreamId> streams;
  for (const PlaneScope scope : groups) {
    const int g = static_cast<int>(streams.size());
    switch (scope) {
      case PlaneScope::First: tasks.insert(tasks.end(), {{0, g}, {1, g}}); streams.push_back(StreamId::BlackYellow); break;
      case PlaneScope::Second: tasks.insert(tasks.end(), {{2, g}, {3, g}}); streams.push_back(StreamId::CyanMagenta); break;
      case PlaneScope::White: tasks.push_back({kWhitePlane, g}); streams.push_back(StreamId::White); break;
      case PlaneScope::All: return QO_BIN_LINE_MISFIT;  // the band goes by groups
    }
  }
  // Every line is checked, and every table start drawn, before any is written.
  std::vector<int> starts(static_cast<std::size_t>(count) * kPlaneCount, 0);
  for (int q = 0; q < count; ++q) {
    if (in[q]->BNULL) continue;
    for (const PlaneScope scope : groups) {
      // The width is also compared with the state's own, because nothing looks at a result of
      // writePlane later.
      if (!fits(scope, in[q], out[q]) || in[q]->DataSize > state.width()) return QO_BIN_LINE_MISFIT;
    }
    for (const Task& t : tasks) {
      starts[static_cast<std::size_t>(q) * kPlaneCount + static_cast<std::size_t>(t.plane)] =
          state.streams()[streams[static_cast<std::size_t>(t.group)]].nextTableStart();
    }
  }
  bool written = false;
  for (int q = 0; q < count; ++q) written = written || !in[q]->BNULL;
  // An all-blank band leaves here, before the reset flags are cleared, so groups that were already
  // reset stay marked so.
  if (!written) return 0;
  platform::runTasks(threads, static_cast<int>(tasks.size()), [&](int index, int) {
    const Task& t = tasks[static_cast<std::size_t>(index)];
    // The lines of a plane stay in order within one task, since the errors of each line feed the
    // next.
    for (int q = 0; q < count; ++q) {
      if (in[q]->BNULL) continue;
      state.writePlane(t.plane, starts[static_cast<std::size_t>(q) * kPlaneCount + static_cast<std::size_t>(t.plane)],
                       in[q]->pData16[t.plane], out[q]->pData[t.plane], in[q]->DataSize);
    }
  });
  // The output lines' blank flags and the groups' reset flags, as the line calls leave them.
  for (int q = 0; q < count; ++q) {
    if (!in[q]->BNULL && out[q]->BNULL != 0) out[q]->BNULL = 0;
  }
  for (const PlaneScope scope : groups) resetDone_[groupIndex(scope)].store(false, std::memory_order_relaxed);
  return 0;
}

}  // namespace vemra::pipeline

using vemra::pipeline::BinarizationHandle;
using vemra::pipeline::PlaneScope;
using vemra::pipeline::isInvalidHandle;

namespace {

// A failed open returns this value and not null, so callers cannot test for failure with a null
// check.
void* const kFailedHandle = reinterpret_cast<void*>(std::intptr_t{-1});

// An invalid handle gives 0 and leaves both lines as they are, so the result does not show that
// nothing was printed. Callers have to notice a failed open themselves.
int32_t lineCall(void* handle, PlaneScope scope, _LINE_ORDERING_DATA* in, _LINE_ORDERING_DATA* out, int line) {
  if (isInvalidHandle(handle)) return 0;
  return static_cast<BinarizationHandle*>(handle)->line(scope, in, out, line);
}

}  // namespace

extern "C" {

// The unnamed flag is accepted and ignored. err may be null; when given it is 0 on success and
// QO_BIN_OPEN_FAILED otherwise.
VEMRA_API void* OpenQOBinarizationParam(BINARIZATION_TYPE type, RESOLUTION resolution, signed char widthKeep,
                                        int width, signed char whiteOn, signed char, signed char tableFileFlag,
                                        char* tableFilePath, int layerCount, LAYER_INFO* layers, int* err) {
  if (err) *err = 0;
  vemra::pipeline::BinarizationSettings s;
  // A C caller may pass any int as the type: read it as one, not as the enum.
  static_assert(sizeof(int) == sizeof type);
  std::memcpy(&s.type, &type, sizeof s.type);
  s.horizontalResolution = resolution.horizontal;
  s.widthKeep = widthKeep != 0;
  s.width = width;
  s.whiteOn = whiteOn != 0;
  s.tableFileFlag = tableFileFlag != 0;
  if (tableFilePath) s.tableFilePath = tableFilePath;
  // The span only borrows the caller's array, which open reads before it returns. A null array or
  // a count of 0 or less leaves it empty.
  if (layers && layerCount > 0) s.layers = std::span<const LAYER_INFO>(layers, static_cast<std::size_t>(layerCount));
  auto handle = BinarizationHandle::open(s);
  if (!handle) {
    if (err) *err = QO_BIN_OPEN_FAILED;
    return kFailedHandle;
  }
  // Ownership passes to the caller, who gives it back through CloseQOBinarizationParam.
  return handle.release();
}

VEMRA_API int32_t CloseQOBinarizationParam(void* handle) {
  if (isInvalidHandle(handle)) return QO_BIN_CLOSE_INVALID;
  // The owner deletes the handle with its state at the end of the scope. The handle must not be
  // used or closed again, and no call may still be running on it.
  std::unique_ptr<BinarizationHandle> owned(static_cast<BinarizationHandle*>(handle));
  return 0;
}

VEMRA_API int32_t QOResetBinarizationParam(void* handle) {
  if (isInvalidHandle(handle)) return QO_BIN_RESET_INVALID;
  return static_cast<BinarizationHandle*>(handle)->reset();
}

VEMRA_API int32_t QOBinarization(void* h, _LINE_ORDERING_DATA* in, _LINE_ORDERING_DATA* out, int line) {
  return lineCall(h, PlaneScope::All, in, out, line);
}
// On a BH13 handle this group is K and C, in spite of the name, and QOBinarization_CM then takes Y
// and M. A caller must supply rows for the planes of the method in use.
VEMRA_API int32_t QOBinarization_KY(void* h, _LINE_ORDERING_DATA* in, _LINE_ORDERING_DATA* out, int line) {
  return lineCall(h, PlaneScope::First, in, out, line);
}
VEMRA_API int32_t QOBinarization_CM(void* h, _LINE_ORDERING_DATA* in, _LINE_ORDERING_DATA* out, int line) {
  return lineCall(h, PlaneScope::Second, in, out, line);
}
VEMRA_API int32_t QOBinarization_W(void* h, _LINE_ORDERING_DATA* in, _LINE_ORDERING_DATA* out, int line) {
  return lineCall(h, PlaneScope::White, in, out, line);
}

}  // extern "C"
