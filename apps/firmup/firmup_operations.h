// What the firmware update wizard does beside its pages: the chosen package
// and its check, the printer choice and demo mode, the installed versions,
// the model check, the maintenance-mode request and the one transfer of every
// older component, and the error alert. State lives from launch to exit; each
// printer operation opens a printer wrapper, makes its calls, closes it and
// returns a result code (0, printer and communication codes, -211 bad
// package, -231 unsupported model). In demo mode no printer is contacted.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "apps/firmup/error_strings.h"
#include "apps/firmup/firmware_package.h"
#include "apps/wizard/qz_printer.h"
#include "apps/wizard/qzbidi_wrap.h"
#include "apps/wizard/services.h"

namespace vemra::firmup {

using wizard::kVirtualPrinter;
// Model codes of printers this program updates begin so (compared upper-cased).
inline constexpr std::string_view kSupportedModel = "KQZ48TRW5000091";

struct FirmUpState {
  bool demoMode = false;  // only ever switched on
  std::string printer;
  std::string firmFile;
  FirmwarePackage package;  // the bytes of the last check
  Versions packageVersions{};
  Versions installedVersions{};
};

// One row of the update or keep list: the component's name and
// "installed -> package".
struct ComponentLine {
  std::string name;
  std::string versions;
  bool operator==(const ComponentLine&) const = default;
};

// What the update step did: a code, and whether it came from the transfer
// (the printer had taken the maintenance-mode request) or before it.
struct UpdateResult {
  int code = 0;
  bool transfer = false;
};

class FirmUpOperations {
 public:
  FirmUpOperations(FirmUpState& state, const wizard::QzBidiFunctions& flat, const wizard::PrintServices& print,
                   const wizard::StringTable& strings, wizard::AlertPresenter& alerts);

  void setDemoMode(bool on) { state_.demoMode = on; }
  bool getDemoMode() const { return state_.demoMode; }
  void setPrinter(const std::string& printer) { state_.printer = printer; }
  const std::string& getPrinter() const { return state_.printer; }
  void setFirmFile(const std::string& path) { state_.firmFile = path; }
  const std::string& getFirmFile() const { return state_.firmFile; }

  // Printer name -> whether it is reached over the network.
  std::map<std::string, bool> getPrinterList() const;

  // Reads and checks the chosen package; its bytes replace the kept ones
  // whatever the verdict.
  bool checkFile();
  PackageCheck lastCheck() const { return lastCheck_; }
  // The package's six versions into the package list; the main one.
  std::uint32_t getFileVersion();
  // The printer's versions into the installed list (unchanged on failure).
  int getFirmVersion();
  // Whether any installed version is lower than the package's.
  bool checkFirmVersion() const;
  // The components that will be updated, and those kept (already as new, and
  // not reported as 0xFFFFFFFF), in table order.
  std::vector<ComponentLine> getUpdateFirm() const;
  std::vector<ComponentLine> getReserveFirm() const;
  // 0 for a printer of the supported model, -231 for another, else the code.
  int checkQzxSuppert();
  // Maintenance-mode request, then every older component in one transfer.
  UpdateResult updateFirm();

  // A critical alert with the code's text and "Error code : N".
  void showAlert(int code);
  const wizard::StringTable& strings() const { return strings_; }
  std::string text(Ids key) const { return strings_.text(idsKey(key)); }

 private:
  // The call on a wrapper opened on the chosen printer (wizard::withPrinter).
  int withPrinter(const std::function<int(wizard::QzBidiWrap&)>& call) {
    return wizard::withPrinter(flat_, state_.printer, call);
  }
  std::vector<ComponentLine> lines(bool older) const;

  FirmUpState& state_;
  const wizard::QzBidiFunctions& flat_;
  const wizard::PrintServices& print_;
  const wizard::StringTable& strings_;
  wizard::AlertPresenter& alerts_;
  PackageCheck lastCheck_ = PackageCheck::NoPath;
};

}  // namespace vemra::firmup
