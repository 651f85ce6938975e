// Every printer operation of the maintenance pages: each opens a printer
// wrapper on the chosen printer, makes one or two calls, closes it and returns
// a maintenance result code (0 success, printer and communication codes,
// negative codes of the program's own, a failed test-pattern send r as
// r - 1000). In demo mode no operation touches a printer: each succeeds with
// fixed values. The operations also hold the state the pages share and show
// the error alert.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "apps/maintenance/adjust_operations.h"
#include "apps/wizard/qz_printer.h"
#include "apps/wizard/qzbidi_wrap.h"
#include "apps/wizard/services.h"
#include "platform/staged_file.h"

namespace vemra::mainte {

// Application codes of the operations.
inline constexpr int kFirmwareTooOld = -210;
// The one printer of demo mode, on a USB queue.
using wizard::kVirtualPrinter;
inline constexpr QZX_PRINTER_TYPE kVirtualPrinterType = QZX_PRINTER_USB | QZX_PRINTER_VEMRA;
// Log blocks the demo transfer reports.
inline constexpr int kDemoLogBlocks = 42002;

// State shared by every page of the program, kept from launch to exit.
struct MaintenanceState {
  bool demoMode = false;  // only ever switched on
  std::string printer;
  QZX_PRINTER_TYPE machineType = 0;
  int posBack = 0;
  int fireDone = 0;
  int sameDone = 0;
  int vrateDone = 0;
};

class MaintenanceOperations final : public AdjustOperations {
 public:
  // Waits between the demo log transfer's blocks.
  using Pause = std::function<void(std::chrono::microseconds)>;

  MaintenanceOperations(MaintenanceState& state, const wizard::QzBidiFunctions& flat,
                        const wizard::PrintServices& print, const wizard::StringTable& strings,
                        wizard::AlertPresenter& alerts, Pause pause);

  void setDemoMode(bool on) { state_.demoMode = on; }
  bool getDemoMode() const { return state_.demoMode; }
  void setPrinter(const std::string& printer) { state_.printer = printer; }
  const std::string& getPrinter() const { return state_.printer; }
  void setMachineType(QZX_PRINTER_TYPE type) { state_.machineType = type; }
  QZX_PRINTER_TYPE getMachineType() const { return state_.machineType; }
  void setPosBack(int value) override { state_.posBack = value; }
  int getPosBack() const { return state_.posBack; }
  void setFireDone(int value) override { state_.fireDone = value; }
  int getFireDone() const override { return state_.fireDone; }
  void setSameDone(int value) override { state_.sameDone = value; }
  int getSameDone() const override { return state_.sameDone; }
  void setVRateDone(int value) { state_.vrateDone = value; }
  int getVRateDone() const { return state_.vrateDone; }
  void resetAllDone();

  // Queue name -> printer-type bits.
  std::map<std::string, QZX_PRINTER_TYPE> getPrinterList() const;
  // "SetupMode" of the driver folder's settings file; 0 when unreadable.
  int getDriverCustom() const;
  int isOnline();
  // -210 when the main board's firmware is older than minimum.
  int isMainVersion(std::uint32_t minimum);

  // Colour adjustment: optional reset, then the "ColorAdjust" pattern.
  int resetColorAndSendCheckColor(bool reset) override;
  int adjustColor(int value) override;
  // Firing of head 0 to 5 (colour 1, 2, white 1, 2, special 1, 2).
  int resetFireAndSendCheckFire(int head) override;
  int adjustFire(int head, int value) override;
  // Print position: optional reset, then "SetPos1" (T-shirt) or "SetPos2" (paper).
  int sendCheckPos(bool reset) override;
  int adjustPos(int x, int y) override;
  int getPositionX(std::int8_t& x) override;
  // Heads alignment of group 0 colour, 1 white, 2 special.
  int sendCheckSameHead(int group, bool reset) override;
  int adjustSameHead(int group, int value) override;
  // Network settings; addresses with the first octet in the most significant byte.
  int getAssign(std::uint8_t& assign);
  int setAssign(std::uint8_t assign);
  std::optional<std::string> getHostname(int& code);
  int setHostname(const std::string& hostname);
  int getAddress(std::uint32_t& address, std::uint32_t& mask, std::uint32_t& gateway);
  int setAddress(std::uint32_t address, std::uint32_t mask, std::uint32_t gateway);
  // The printer's raw log written into file (staged at its path by the
  // page); callback(0) after every block, false stops the transfer. The log
  // takes the path only whole: a failed transfer leaves nothing there, and a
  // name taken meanwhile fails the save and is left as it is. In demo mode
  // the file is put in place empty.
  int getLog(std::unique_ptr<platform::StagedFile> file, const std::function<bool(int)>& callback);
  std::string getSerialCode(int& code);
  // Sends the head's serial number.
  int setHeadNo(const std::string& serial, int head);
  int getVRate(int& color1, int& color2, int& white1, int& white2, int& special1, int& special2);
  int setVRate(int value, int head);
  // Platen feeding: reset and "PlatenFeeding1"; "PlatenFeeding2"; the correction.
  int resetFeedAndSendCheckFeed1() override;
  int sendCheckFeed2() override;
  int adjustFeed(int forward, int reverse) override;
  int setBeltAndHead(int slope, int intercept);
  int setBeltAndHead2(int param1, int param2, int param3, int param4) override;
  int getLocalTime(int& first, long long& utc, long long& elapsed);
  int setLocalTime(std::time_t seconds);
  // Schedules in HHMM times (hours x 100 + minutes, kNoTime for none). The
  // setters convert the caller's times in place into the transfer form.
  int getCirculationSchedule(std::uint32_t& count, std::span<std::uint32_t, wizard::kCirculationEntries> times,
                             std::span<std::uint8_t, wizard::kCirculationEntries> longFlags);
  int setCirculationSchedule(std::uint32_t count, std::span<std::uint32_t, wizard::kCirculationEntries> times,
                             std::span<const std::uint8_t, wizard::kCirculationEntries> longFlags);
  int resetCirculationSchedule();
  int getHumidifySchedule(std::uint32_t& count, std::span<std::uint32_t, wizard::kHumidifyWeekdays> starts,
                          std::span<std::uint32_t, wizard::kHumidifyWeekdays> stops);
  int setHumidifySchedule(std::uint32_t count, std::span<std::uint32_t, wizard::kHumidifyWeekdays> starts,
                          std::span<std::uint32_t, wizard::kHumidifyWeekdays> stops);
  int resetHumidifySchedule();
  int getHumidifyExtension(std::uint8_t& extension);
  int setHumidifyExtension(std::uint8_t extension);
  int adjustCRSpeed();

  // The error alert of a result code: its key's text and "Error code : %d".
  void showAlert(int code) override;
  void showAlertIf(int code) override;

 private:
  // The call on a wrapper opened on the chosen printer (wizard::withPrinter).
  int withPrinter(const std::function<int(wizard::QzBidiWrap&)>& call, bool checkOpen = true) {
    return wizard::withPrinter(flat_, state_.printer, call, checkOpen);
  }
  // Sends the named test pattern to the printer.
  int send(const char* pattern);

  MaintenanceState& state_;
  const wizard::QzBidiFunctions& flat_;
  const wizard::PrintServices& print_;
  const wizard::StringTable& strings_;
  wizard::AlertPresenter& alerts_;
  Pause pause_;
};

// Time slots: hours x 256 + minutes <-> hours x 100 + minutes; kNoTime stays.
std::uint32_t toHourMinute(std::uint32_t slot);
std::uint32_t toSlot(std::uint32_t hourMinute);

}  // namespace vemra::mainte
