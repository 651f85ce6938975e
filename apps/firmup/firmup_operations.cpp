// The firmware update's printer operations and package state.
#include "apps/firmup/firmup_operations.h"

#include <algorithm>
#include <cctype>

#include "apps/firmup/version_text.h"
#include "apps/wizard/localize.h"

namespace vemra::firmup {
namespace {

using wizard::QzBidiWrap;

// Slots of the wrapper's version list.
enum VersionSlot : std::size_t {
  // The values are implicit and index the array that getVersion fills, so an entry inserted or
  // moved here shifts every slot after it.
  kMain,
  kActuator1,
  kActuator2,
  kActuator3,
  kMessage,
  kTestPrint,
  kHeadColourA,
  kHeadColourB,
  kHeadWhiteA,
  kHeadWhiteB,
  kLcd,
};
// Reported by a printer for a component it does not have.
constexpr std::uint32_t kNoVersion = 0xFFFFFFFF;

// One version for a component made of several boards: theirs when they all
// agree, else 0, older than any package.
std::uint32_t agreed(std::initializer_list<std::uint32_t> boards) {
  // The list must not be empty, as its first element is read unconditionally. Boards at {5, 5, 6}
  // give 0; boards that all report kNoVersion agree on kNoVersion.
  const std::uint32_t first = *boards.begin();
  return std::all_of(boards.begin(), boards.end(), [&](std::uint32_t v) { return v == first; }) ? first : 0;
}

}  // namespace

// Only references are kept, so the state and the services must outlive this object.
FirmUpOperations::FirmUpOperations(FirmUpState& state, const wizard::QzBidiFunctions& flat,
                                   const wizard::PrintServices& print, const wizard::StringTable& strings,
                                   wizard::AlertPresenter& alerts)
    : state_(state), flat_(flat), print_(print), strings_(strings), alerts_(alerts) {}

// The map sorts by name and holds each name once; when two entries share a name, the later one's
// network flag stays.
std::map<std::string, bool> FirmUpOperations::getPrinterList() const {
  if (state_.demoMode) return {{kVirtualPrinter, false}};
  std::map<std::string, bool> list;
  for (const auto& [name, type] : wizard::QzPrinter::getList(print_)) list[name] = (type & QZX_PRINTER_NETWORK) != 0;
  return list;
}

// Only the package is replaced here. packageVersions keeps its earlier values until getFileVersion
// is called.
bool FirmUpOperations::checkFile() {
  auto [package, verdict] = FirmwarePackage::read(state_.firmFile);
  state_.package = std::move(package);
  lastCheck_ = verdict;
  return verdict == PackageCheck::Valid;
}

// Call after checkFile has returned true: on a package shorter than its header the word reads
// throw std::out_of_range. The comparisons and lists below use what this stores.
std::uint32_t FirmUpOperations::getFileVersion() {
  state_.packageVersions = state_.package.versions();
  return state_.packageVersions[kMainComponent];
}

int FirmUpOperations::getFirmVersion() {
  if (state_.demoMode) {
    state_.installedVersions.fill(kDemoInstalledVersion);
    return 0;
  }
  // Read into a local array first, so that a failed call leaves installedVersions as it was.
  std::array<std::uint32_t, wizard::kVemraFirmwareVersions> v{};
  const int code = withPrinter([&](QzBidiWrap& w) {
    int count = 0;
    return w.getVersion(count, v);
  });
  if (code != 0) return code;
  // The order must be that of the kComponents rows, because installed and package versions are
  // compared by row. The three actuator boards and the four head boards each fold into one row.
  state_.installedVersions = {v[kMain],
                              agreed({v[kActuator1], v[kActuator2], v[kActuator3]}),
                              v[kMessage],
                              v[kTestPrint],
                              agreed({v[kHeadColourA], v[kHeadColourB], v[kHeadWhiteA], v[kHeadWhiteB]}),
                              v[kLcd]};
  return 0;
}

bool FirmUpOperations::checkFirmVersion() const {
  for (std::size_t row = 0; row < kComponentCount; ++row) {
    // kNoVersion is the largest 32-bit value, so a component the printer lacks never counts as
    // older.
    if (state_.installedVersions[row] < state_.packageVersions[row]) return true;
  }
  return false;
}

std::vector<ComponentLine> FirmUpOperations::lines(bool older) const {
  std::vector<ComponentLine> out;
  for (std::size_t row = 0; row < kComponentCount; ++row) {
    const std::uint32_t installed = state_.installedVersions[row], package = state_.packageVersions[row];
    const bool isOlder = installed < package;
    // Each row falls in one list at most. Installed 0x10000 against package 0x10001 goes to the
    // update list; equal versions go to the keep list; kNoVersion goes to neither.
    if (isOlder != older || (!older && installed == kNoVersion)) continue;
    out.push_back({text(kComponents[row].nameKey), versionText(installed) + " -> " + versionText(package)});
  }
  return out;
}

std::vector<ComponentLine> FirmUpOperations::getUpdateFirm() const { return lines(true); }
std::vector<ComponentLine> FirmUpOperations::getReserveFirm() const { return lines(false); }

int FirmUpOperations::checkQzxSuppert() {
  if (state_.demoMode) return 0;
  std::string model, serial, mac;
  const int code = withPrinter([&](QzBidiWrap& w) { return w.getIdentifiers(model, serial, mac); });
  if (code != 0) return code;
  // The parameter is unsigned char because std::toupper is undefined for negative char values.
  std::transform(model.begin(), model.end(), model.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return model.starts_with(kSupportedModel) ? 0 : kUnsupportedPrinter;
}

UpdateResult FirmUpOperations::updateFirm() {
  if (state_.demoMode) return {};
  std::vector<std::uint8_t> types;
  std::vector<std::uint32_t> sizes;
  std::vector<const std::uint8_t*> data;
  for (std::size_t row = 0; row < kComponentCount; ++row) {
    // The same comparison as in lines(true), so what is sent is what the update list showed.
    if (state_.installedVersions[row] >= state_.packageVersions[row]) continue;
    // The package's check has made sure of the range; bytes replaced since
    // are never cut.
    const auto bytes = state_.package.component(row);
    if (!bytes) return {kBadPackage, false};
    types.push_back(static_cast<std::uint8_t>(kComponents[row].type));
    sizes.push_back(static_cast<std::uint32_t>(bytes->size()));
    // These pointers look into the bytes of state_.package, which must not be replaced before
    // setFirmware returns.
    data.push_back(bytes->data());
  }
  // The request has a wrapper of its own, closed before the transfer opens another. A failure here
  // is marked as before the transfer, which lets judgeUpdate keep the wizard on its step.
  if (const int code = withPrinter([](QzBidiWrap& w) { return w.maintenance(); }); code != 0) return {code, false};

  // The main component's version goes with the whole transfer, even when the main component itself
  // is not among those sent.
  const std::uint32_t version = state_.packageVersions[kMainComponent];
  // The transfer's answer is reported: a transfer that failed must not look
  // like firmware that only needs a restart.
  const int code = withPrinter(
      [&](QzBidiWrap& w) { return w.setFirmware(types.size(), types.data(), sizes.data(), version, data.data()); });
  return {code, true};
}

void FirmUpOperations::showAlert(int code) {
  // Code 0 has no key, so the alert then gets the number without a text key.
  const auto key = getErrorString(code);
  wizard::showCodeAlert(alerts_, strings_, key ? std::optional(idsKey(*key)) : std::nullopt, code);
}

}  // namespace vemra::firmup
