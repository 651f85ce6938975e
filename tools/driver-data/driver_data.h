// The driver-data generator: one writer per kind of table file, each writing
// every file of its kind that the pipeline's file-choice tables can ask for.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vemra::driverdata {

// The folder being filled.
class Output {
 public:
  explicit Output(std::filesystem::path folder);
  void write(const std::string& name, const std::vector<std::uint8_t>& bytes);
  void write(const std::string& name, std::string_view text);
  const std::vector<std::string>& written() const { return written_; }

 private:
  std::filesystem::path folder_;
  std::vector<std::string> written_;
};

// A 116-byte table header: magic (with its zero byte), then int32 kind at 32
// and int32 second at 36, little-endian.
std::vector<std::uint8_t> tableHeader(std::string_view magic, std::int32_t kind, std::int32_t second);
// Appends a 256-entry curve, little-endian.
void appendCurve(std::vector<std::uint8_t>& out, const std::vector<double>& curve);

void writeLutFiles(Output& out);          // .qol
void writeImproveFile(Output& out);       // VemraN.qoia
void writeChromaFile(Output& out);        // Vemra.qocp
void writeCalibrationFiles(Output& out);  // .qoc
void writeBalanceFile(Output& out);       // Vemra.ab
void writeWhiteTableFiles(Output& out);   // .qow*
void writeAutoSettingFiles(Output& out);  // .qoa
void writeHalftoneFiles(Output& out);     // .qobh
void writeSettingsFile(Output& out);      // Vemra.plist

}  // namespace vemra::driverdata
