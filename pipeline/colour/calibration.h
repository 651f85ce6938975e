// Calibration: the calibration file's curves expanded to 4081-entry tables
// from the LUT scale (0 .. 4080) to the output scale (0 .. 65280), with the
// colour balance file bending the colour curves and the job's mask percentage
// choosing the white curves.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "pipeline/colour/table_file.h"

namespace vemra::pipeline {

inline constexpr int kCalibrationOpenFailed = -102;  // also: no balance file
inline constexpr int kCalibrationBadHeader = -103;
inline constexpr int kCalibrationShort = -104;       // also: a balance value out of range

inline constexpr int kCalibrationEntries = 4081;
inline constexpr std::uint16_t kOutputFullScale = 65280;  // 255 x 256
using CalibrationTable = std::array<std::uint16_t, kCalibrationEntries>;

enum CalibrationPlane { kCalK = 0, kCalY = 1, kCalC = 2, kCalM = 3, kCalWhiteTrans = 4, kCalWhiteRest = 5 };

// What a job's calibration is made from.
struct CalibrationSettings {
  std::string path;            // the .qoc file
  std::string balancePath;     // the balance file; empty: the driver folder's
  std::int32_t cyanBalance = 0, magentaBalance = 0, yellowBalance = 0, blackBalance = 0;  // -5 .. 5
  bool white = false;          // white ink used: the white tables are made
  std::int32_t maskPercent = 0;
  std::int32_t whiteType = 0;
  std::int32_t whiteMinimum = 0;  // floor of the table for transparent areas (output scale)
};

// Six tables: K, Y, C, M, white for transparent areas, white for the rest.
struct CalibrationTables {
  std::array<CalibrationTable, 6> tables{};
  bool hasWhite = false;
};
using CalibrationHandle = std::unique_ptr<CalibrationTables>;

CalibrationHandle OpenQOCalibration12Param(const CalibrationSettings& settings, int* error);

// Expands 256 curve points to 4081 entries by linear steps of 1/16; entries
// past full output scale are held there.
void Make4081Data_W_WCMY(const Curve256& curve, CalibrationTable& out);

// The balance file: eleven (x, y) exponent pairs for balance values -5 .. 5.
using BalanceLines = std::array<std::array<double, 2>, 11>;
int OpenBalanceFile(const std::string& path, BalanceLines& out);
// Bends a curve by exponent e (1: unchanged) and smooths it.
void applyBalance(Curve256& curve, double e);

// Each plane value v becomes table[v] of its plane: K, Y, C, M.
int QOCalibration12_16_CMYK(const CalibrationTables* cal, std::uint16_t* const* planes, int count, int start);
// K, Y, C, M and W (through the white table for transparent areas).
int QOCalibration12_16_W(const CalibrationTables* cal, std::uint16_t* const* planes, int count, int start);
const CalibrationTable* GetForTransTable(const CalibrationTables* cal);
const CalibrationTable* GetForNoTransTable(const CalibrationTables* cal);

}  // namespace vemra::pipeline
