// Construction of the dither matrices: a void-and-cluster rank
// order on the page lattice that the tile forms (each tile row shifted by its
// interval), turned into thresholds 0..254, with the fixed opening thresholds
// of row 0 kept in place.
#include "pipeline/halftone/dither_matrices.h"

#include <cstddef>

namespace vemra::pipeline {
namespace {

constexpr double constExp(double x) {
  // exp(x) = exp(x / 64)^64 with a short Taylor series for the small argument.
  const double y = x / 64.0;
  double term = 1.0, sum = 1.0;
  for (int k = 1; k < 12; ++k) {
    term *= y / k;
    sum += term;
  }
  for (int k = 0; k < 6; ++k) sum *= sum;
  return sum;
}

template <int X, int Y>
struct Matrix {
  std::array<std::uint8_t, X * Y> cells{};
};

template <int X, int Y>
constexpr Matrix<X, Y> buildMatrix(int interval, const std::array<std::uint8_t, 8>& rowStart) {
  constexpr int N = X * Y;
  constexpr double kTwoSigmaSquared = 2.0 * 1.5 * 1.5;
  // Energy that a dot at matrix cell (0, 0) puts on cell (dx, dy), summed over
  // the tile's repetitions on the page: one tile row down moves the matrix
  // column by X - interval.
  std::array<double, (2 * Y - 1) * X> weight{};
  for (int dy = -(Y - 1); dy <= Y - 1; ++dy) {
    for (int dx = 0; dx < X; ++dx) {
      double w = 0;
      for (int k = -4; k <= 4; ++k) {
        for (int j = -3; j <= 3; ++j) {
          const double py = dy + k * Y;
          const double px = dx - k * (X - interval) + j * X;
          const double d2 = px * px + py * py;
          if (d2 < 64.0) w += constExp(-d2 / kTwoSigmaSquared);
        }
      }
      weight[(dy + Y - 1) * X + dx] = w;
    }
  }
  // Largest-void filling: each next dot goes where the energy of the dots so
  // far is lowest (ties to the lowest cell), which gives its rank.
  // A tiny fixed-seed jitter breaks the lattice's symmetries, so that equal
  // voids are not filled in a regular order.
  std::array<double, N> energy{};
  std::uint32_t jitter = 0x5EEDu + static_cast<std::uint32_t>(X * 131 + Y * 7 + interval);
  for (auto& e : energy) {
    jitter = jitter * 1664525u + 1013904223u;
    e = (jitter >> 8) * 1e-12;
  }
  std::array<bool, N> used{};
  std::array<int, N> rank{};
  for (int r = 0; r < N; ++r) {
    int best = -1;
    for (int i = 0; i < N; ++i) {
      if (!used[i] && (best < 0 || energy[i] < energy[best])) best = i;
    }
    used[best] = true;
    rank[best] = r;
    const int bx = best % X, by = best / X;
    for (int i = 0; i < N; ++i) {
      const int dx = ((i % X) - bx + X) % X;
      const int dy = i / X - by;
      energy[i] += weight[(dy + Y - 1) * X + dx];
    }
  }
  // Thresholds by rank: floor(rank * 255 / N) holds every value 0..254. The
  // opening cells of row 0 take their fixed values; the same values leave the
  // pool once, and the rest of the pool goes to the other cells in rank order.
  std::array<int, 255> pool{};
  for (int r = 0; r < N; ++r) ++pool[r * 255 / N];
  for (auto v : rowStart) --pool[v];
  std::array<int, N> cellOfRank{};
  for (int i = 0; i < N; ++i) cellOfRank[rank[i]] = i;
  Matrix<X, Y> m{};
  for (int i = 0; i < 8; ++i) m.cells[i] = rowStart[i];
  int value = 0;
  for (int r = 0; r < N; ++r) {
    const int cell = cellOfRank[r];
    if (cell < 8) continue;
    while (pool[value] == 0) ++value;
    --pool[value];
    m.cells[cell] = static_cast<std::uint8_t>(value);
  }
  return m;
}

template <int Plane>
Matrix<kDitherShapes[Plane].sizeX, kDitherShapes[Plane].sizeY> buildPlane() {
  constexpr DitherMatrixShape s = kDitherShapes[Plane];
  return buildMatrix<s.sizeX, s.sizeY>(s.interval, s.rowStart);
}

}  // namespace

// Built once on first use (a thread-safe static) and read-only from then on;
// building them at compile time would cost more than a second of every build.
std::span<const std::uint8_t> ditherMatrix(int plane) {
  static const auto K600Dither = buildPlane<0>();
  static const auto Y600Dither = buildPlane<1>();
  static const auto C600Dither = buildPlane<2>();
  static const auto M600Dither = buildPlane<3>();
  static const auto W600Dither = buildPlane<4>();
  switch (plane) {
    case 0: return K600Dither.cells;
    case 1: return Y600Dither.cells;
    case 2: return C600Dither.cells;
    case 3: return M600Dither.cells;
    case 4: return W600Dither.cells;
    default: return {};
  }
}

}  // namespace vemra::pipeline
