// The generator's output folder and the pieces that several file kinds share.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "driver_data.h"
#include "platform/bytes.h"
#include "platform/staged_file.h"

namespace vemra::driverdata {

Output::Output(std::filesystem::path folder) : folder_(std::move(folder)) {
  std::filesystem::create_directories(folder_);
}

void Output::write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  write(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void Output::write(const std::string& name, std::string_view text) {
  if (std::find(written_.begin(), written_.end(), name) != written_.end()) return;
  platform::StagedFile file((folder_ / name).c_str());
  if (!file.Write(text) || !file.Commit()) {
    throw std::runtime_error("cannot write " + (folder_ / name).string() + ": " + std::strerror(file.Error()));
  }
  written_.push_back(name);
}

std::vector<std::uint8_t> tableHeader(std::string_view magic, std::int32_t kind, std::int32_t second) {
  std::vector<std::uint8_t> out;
  out.reserve(116);  // also keeps GCC 12 from a false overflow warning
  ByteWriter w(out);
  w.text(magic, 32);  // magic, its zero byte, zero fill to the kind
  w.le32(static_cast<std::uint32_t>(kind));
  w.le32(static_cast<std::uint32_t>(second));
  w.zeros(116 - 40);
  return out;
}

void appendCurve(std::vector<std::uint8_t>& out, const std::vector<double>& curve) {
  if (curve.size() != 256) throw std::logic_error("a curve has 256 entries");
  ByteWriter w(out);
  for (double v : curve) w.le16(static_cast<std::uint16_t>(std::lround(std::clamp(v, 0.0, 65535.0))));
}

}  // namespace vemra::driverdata
