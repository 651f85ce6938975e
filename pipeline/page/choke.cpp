// White-underbase choke: the ellipse bitmap and its difference lists, the flag
// ring, and the incremental stamping that marks every pixel whose ellipse holds a
// pixel without white; Cut then takes the white away under colour.
#include "pipeline/page/choke.h"

#include <algorithm>
#include <cassert>
#include <stdexcept>

namespace vemra {

EllipseBitmap::EllipseBitmap(int rx, int ry)
    : rx_(rx), ry_(ry), rowBytes_(((2 * rx) / 8 * 8 + 8) / 8) {
  if (rx < 0 || ry < 0) throw std::invalid_argument("negative ellipse radius");
  bits_.assign(static_cast<std::size_t>(rowBytes_) * static_cast<std::size_t>(rows()), 0);
  // Unsigned 32-bit, as the radii are small: (j-rx)^2 ry^2 + (i-ry)^2 rx^2 <= rx^2 ry^2.
  const auto rx2 = static_cast<std::uint32_t>(rx) * static_cast<std::uint32_t>(rx);
  const auto ry2 = static_cast<std::uint32_t>(ry) * static_cast<std::uint32_t>(ry);
  for (int i = 0; i < rows(); ++i) {
    for (int j = 0; j < columns(); ++j) {
      const auto dx = static_cast<std::uint32_t>(j - rx) * static_cast<std::uint32_t>(j - rx);
      const auto dy = static_cast<std::uint32_t>(i - ry) * static_cast<std::uint32_t>(i - ry);
      if (dx * ry2 + dy * rx2 <= rx2 * ry2) {
        bits_[static_cast<std::size_t>(i * rowBytes_ + j / 8)] |= static_cast<std::uint8_t>(0x80u >> (j % 8));
      }
    }
  }
}

bool EllipseBitmap::bit(int column, int row) const {
  if (column < 0 || column >= columns() || row < 0 || row >= rows()) return false;
  return (bits_[static_cast<std::size_t>(row * rowBytes_ + column / 8)] >> (7 - column % 8)) & 1u;
}

template <typename Keep>
std::vector<Point2> EllipseBitmap::select(Keep keep) const {
  std::vector<Point2> points;
  for (int i = 0; i < rows(); ++i) {
    for (int j = 0; j < columns(); ++j) {
      if (bit(j, i) && keep(j, i)) points.push_back({j - rx_, i - ry_});
    }
  }
  return points;
}

std::vector<Point2> EllipseBitmap::Points() const {
  return select([](int, int) { return true; });
}

// Every column counts, so the rightmost point of each row (and with rx = 0 the
// only column) is part of the difference.
std::vector<Point2> EllipseBitmap::PointsOfLeftEllipseDifference() const {
  return select([this](int j, int i) { return !bit(j + 1, i); });
}

std::vector<Point2> EllipseBitmap::PointsOfUpperEllipseDifference() const {
  return select([this](int j, int i) { return !bit(j, i + 1); });
}

std::vector<Point2> EllipseBitmap::PointsOfLeftAndUpperEllipseDifference() const {
  return select([this](int j, int i) { return !bit(j + 1, i) && !bit(j, i + 1); });
}

CutFlags::CutFlags(int rows, int width)
    : rows_(rows), width_(width), stride_((width + 3) / 4 * 4),
      data_(static_cast<std::size_t>(rows) * static_cast<std::size_t>(stride_), 0), index_(static_cast<std::size_t>(rows)) {
  for (int k = 0; k < rows; ++k) index_[static_cast<std::size_t>(k)] = k;
}

void CutFlags::Rotate() {
  for (auto& k : index_) k = (k + 1) % rows_;
}

void CutFlags::CopyToBack(std::uint8_t fill) {
  std::fill_n(row(rows_ - 1), width_, fill);
}

void CutFlags::CopyToBack(std::uint8_t fill, int offset, int count) {
  assert(offset >= 0 && count >= 0 && offset + count <= width_);
  std::fill_n(row(rows_ - 1) + offset, count, fill);
}

void CutFlags::FlagAll() {
  std::fill(data_.begin(), data_.end(), 1);
}

void CutFlags::FlagRows(int first, int last) {
  for (int k = first; k <= last; ++k) std::fill_n(row(k), width_, 1);
}

namespace {

class NullCutWhiteOutline2 final : public CutWhiteOutline2 {
 public:
  using CutWhiteOutline2::CutWhiteOutline2;
  void addWhite(const std::uint16_t*) override {}
  void cutWhite(const ChokeLine&) override {}
  int centreDelay() const override { return 0; }
};

class CutWhiteOutline2Impl final : public CutWhiteOutline2 {
 public:

  CutWhiteOutline2Impl(const ChokeSettings& settings, int width)
      : CutWhiteOutline2(width), rx_(settings.xRadius), ry_(settings.yRadius), ellipse_(rx_, ry_),
        lists_{ellipse_.Points(), ellipse_.PointsOfLeftEllipseDifference(),
               ellipse_.PointsOfUpperEllipseDifference(), ellipse_.PointsOfLeftAndUpperEllipseDifference()},
        m_(std::max(rx_, ry_)), flags_(2 * m_ + 1, width + 2 * rx_),
        noWhite_(static_cast<std::size_t>(width) + 2, 1), whiteAsBase_(settings.whiteAsBase) {
    for (std::size_t l = 0; l < lists_.size(); ++l) offsets_[l].resize(lists_[l].size());
    // Before the first line the ring holds the lines above the page, which count
    // as lines without white: the rows of every line that such a line reaches
    // (up to ry lines into the page) are flagged, the others wait for stamps.
    flags_.FlagAll();
    for (int k = m_ + ry_ + 1; k < flags_.rows(); ++k) {
      std::uint8_t* row = flags_.row(k);
      std::fill_n(row, flags_.width(), 0);
      std::fill_n(row, 2 * rx_, 1);
      std::fill_n(row + width_, 2 * rx_, 1);
    }
  }

  void addWhite(const std::uint16_t* white) override {
    flags_.Rotate();
    flags_.CopyToBack(0);
    // Pixels within rx of either page edge are always near a pixel without white.
    flags_.CopyToBack(1, 0, 2 * rx_);
    flags_.CopyToBack(1, width_, 2 * rx_);
    if (white == nullptr) {
      // A blank line reaches every pixel of the ry lines on either side of it.
      flags_.FlagRows(m_ - ry_, m_ + ry_);
      std::fill(noWhite_.begin(), noWhite_.end(), 1);
      return;
    }
    stamp(white);
  }

  void cutWhite(const ChokeLine& line) override {
    const std::uint8_t* flags = flags_.row(0) + rx_;
    std::uint16_t* w = line.white;
    if (w == nullptr) return;
    if (!whiteAsBase_) {
      for (int p = 0; p < width_; ++p) {
        if (flags[p]) w[p] = 0;
      }
      return;
    }
    const auto& [k, y, c, m] = line.colour;
    for (int p = 0; p < width_; ++p) {
      if (flags[p] && w[p] && ((k && k[p]) || (y && y[p]) || (c && c[p]) || (m && m[p]))) w[p] = 0;
    }
  }

  int centreDelay() const override { return m_; }

 private:
  enum List { kFull, kLeft, kUpper, kLeftAndUpper };

  // Marks every pixel whose ellipse holds a pixel of this line without white. A
  // pixel whose left or upper neighbour had no white was already stamped around
  // that neighbour, so only the difference is added.
  void stamp(const std::uint16_t* white) {
    for (std::size_t l = 0; l < lists_.size(); ++l) {
      for (std::size_t i = 0; i < lists_[l].size(); ++i) {
        const Point2 point = lists_[l][i];
        offsets_[l][i] = static_cast<std::ptrdiff_t>(flags_.stride()) * flags_.physical(m_ + point.y) + point.x + rx_;
      }
    }
    std::uint8_t* base = flags_.data();
    std::uint8_t* noWhite = noWhite_.data();
    for (int p = 0; p < width_; ++p) {
      if (white[p] != 0) {
        noWhite[p + 1] = 0;
        continue;
      }
      const bool above = noWhite[p + 1] != 0;
      const bool left = noWhite[p] != 0;
      const auto& offsets = offsets_[above ? (left ? kLeftAndUpper : kUpper) : (left ? kLeft : kFull)];
      std::uint8_t* at = base + p;
      for (const std::ptrdiff_t offset : offsets) at[offset] = 1;
      noWhite[p + 1] = 1;
    }
  }

  int rx_;
  int ry_;
  EllipseBitmap ellipse_;
  std::array<std::vector<Point2>, 4> lists_;
  std::array<std::vector<std::ptrdiff_t>, 4> offsets_;
  int m_;
  CutFlags flags_;
  // Entry p + 1: pixel p had no white (entry 0, left of the page, always does).
  std::vector<std::uint8_t> noWhite_;
  bool whiteAsBase_;
};

constexpr int kWhitePlane = 4;

bool hasWhitePlane(const _LINE_ORDERING_DATA* line, int width) {
  return line != nullptr && line->B16bit && line->pData16 != nullptr && line->ColorNum > kWhitePlane &&
         line->DataSize >= width;
}

}  // namespace

ChokeSettings chokeSettings(const WHITEDATA_TYPE& whiteData) {
  return {whiteData.whiteOn != 0, whiteData.xRadius, whiteData.yRadius, whiteData.whiteAsBase != 0};
}

void CutWhiteOutline2::AddLine(const _LINE_ORDERING_DATA* line) {
  addWhite(hasWhitePlane(line, width_) && !line->BNULL ? line->pData16[kWhitePlane] : nullptr);
}

void CutWhiteOutline2::Cut(_LINE_ORDERING_DATA* line) {
  if (!hasWhitePlane(line, width_) || line->BNULL) return;
  ChokeLine view;
  view.white = line->pData16[kWhitePlane];
  for (int p = 0; p < 4; ++p) view.colour[static_cast<std::size_t>(p)] = line->pData16[p];
  cutWhite(view);
}

std::unique_ptr<CutWhiteOutline2> CutWhiteOutline2::Create(const ChokeSettings& settings, int width) {
  if (settings.xRadius < 0 || settings.yRadius < 0 || settings.xRadius > kMaxRadius ||
      settings.yRadius > kMaxRadius || width < 0) {
    throw std::invalid_argument("choke radius out of range");
  }
  if (!settings.whiteOn || (settings.xRadius == 0 && settings.yRadius == 0)) {
    return std::make_unique<NullCutWhiteOutline2>(width);
  }
  return std::make_unique<CutWhiteOutline2Impl>(settings, width);
}

}  // namespace vemra
