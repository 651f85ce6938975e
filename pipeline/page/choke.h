// White-underbase choke: pulls the white plane back from the edges of the
// printed area, so that no white shows around the colour. A white sample goes
// when a pixel without white, a page edge or a blank line lies in its ellipse.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "vemra/line_records.h"
#include "vemra/print_info.h"

namespace vemra {

// A point offset from the centre of an ellipse; y grows towards later lines.
struct Point2 {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const Point2&, const Point2&) = default;
};

// The closed ellipse of radii (rx, ry) around a centre pixel, as a bit matrix of
// 2ry+1 rows by 2rx+1 columns, with the point lists that incremental stamping needs.
class EllipseBitmap {
 public:
  explicit EllipseBitmap(int radius) : EllipseBitmap(radius, radius) {}
  EllipseBitmap(int rx, int ry);

  bool bit(int column, int row) const;
  int columns() const { return 2 * rx_ + 1; }
  int rows() const { return 2 * ry_ + 1; }

  // Every set bit.
  std::vector<Point2> Points() const;
  // What the ellipse around a pixel adds to the one around its left neighbour:
  // set bits whose right neighbour is clear, over every column.
  std::vector<Point2> PointsOfLeftEllipseDifference() const;
  // What it adds to the ellipse around the pixel one line up.
  std::vector<Point2> PointsOfUpperEllipseDifference() const;
  // What it adds to both.
  std::vector<Point2> PointsOfLeftAndUpperEllipseDifference() const;

 private:
  template <typename Keep>
  std::vector<Point2> select(Keep keep) const;

  int rx_;
  int ry_;
  int rowBytes_;
  std::vector<std::uint8_t> bits_;
};

// A ring of flag rows addressed through a rotating index list, so that moving
// every row up by one copies nothing.
class CutFlags {
 public:
  CutFlags(int rows, int width);

  int rows() const { return rows_; }
  int width() const { return width_; }
  int stride() const { return stride_; }
  // Physical row behind logical row k.
  int physical(int logical) const { return index_[static_cast<std::size_t>(logical)]; }
  std::uint8_t* row(int logical) { return data_.data() + static_cast<std::size_t>(stride_) * physical(logical); }
  const std::uint8_t* row(int logical) const {
    return data_.data() + static_cast<std::size_t>(stride_) * physical(logical);
  }
  std::uint8_t* data() { return data_.data(); }

  // Every logical row moves up by one; the oldest becomes the last.
  void Rotate();
  // Sets the whole last logical row to fill.
  void CopyToBack(std::uint8_t fill);
  // Sets count bytes from offset in the last logical row (offset + count <= width).
  void CopyToBack(std::uint8_t fill, int offset, int count);
  // Sets every flag of every row.
  void FlagAll();
  // Sets every flag of logical rows first .. last.
  void FlagRows(int first, int last);

 private:
  int rows_;
  int width_;
  int stride_;
  std::vector<std::uint8_t> data_;
  std::vector<int> index_;
};

// What the choke needs of the white settings of a job.
struct ChokeSettings {
  bool whiteOn = false;
  int xRadius = 0;
  int yRadius = 0;
  bool whiteAsBase = true;
};

// The choke settings of a job's white data.
ChokeSettings chokeSettings(const WHITEDATA_TYPE& whiteData);

// One pipeline line as the choke sees it: the white plane and the four colour
// planes (K, Y, C, M), width samples each.
struct ChokeLine {
  std::uint16_t* white = nullptr;
  std::array<const std::uint16_t*, 4> colour{};
};

// The choke of one page: lines go in with AddLine, and each Cut removes white from
// the line entered centreDelay() calls of AddLine earlier.
class CutWhiteOutline2 {
 public:
  explicit CutWhiteOutline2(int width) : width_(width) {}
  virtual ~CutWhiteOutline2() = default;
  // Enters the next line of the page; nullptr for a line without any white.
  virtual void addWhite(const std::uint16_t* white) = 0;
  // Cuts the line entered centreDelay() lines ago.
  virtual void cutWhite(const ChokeLine& line) = 0;
  // Lines between entering a line and cutting it (the larger radius).
  virtual int centreDelay() const = 0;

  // The same for pipeline line records (16-bit, K, Y, C, M, W). A null or blank
  // record, or one without a white plane of the page width, enters no white;
  // Cut leaves such a record alone.
  void AddLine(const _LINE_ORDERING_DATA* line);
  void Cut(_LINE_ORDERING_DATA* line);

  // The null choke unless white is on and a radius is not zero. Radii outside
  // 0 .. kMaxRadius throw std::invalid_argument.
  static std::unique_ptr<CutWhiteOutline2> Create(const ChokeSettings& settings, int width);
  static std::unique_ptr<CutWhiteOutline2> Create(const WHITEDATA_TYPE& whiteData, int width) {
    return Create(chokeSettings(whiteData), width);
  }

  static constexpr int kMaxRadius = 255;

 protected:
  int width_;
};

}  // namespace vemra
