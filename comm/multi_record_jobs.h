// Operations whose request job holds several records or needs its own reply
// handling: the firmware transfer, the polyester printing expiration time, the
// ink cartridge status and the status with serial number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "comm/control_job.h"
#include "comm/date_time.h"
#include "comm/fetch_records.h"
#include "comm/ink_cartridge_records.h"
#include "comm/sequence_ref.h"
#include "vemra/qzbidi_records.h"

namespace QzBidi::commands {

// The argument named by the error of a component count without components.
inline constexpr const char* kComponentsArgument = "components";

// Sends firmware components, one record 0x1A each after the maintenance-mode
// request. It views the caller's array and data, which must outlive it.
class UpdateFirmwareQzxCommand {
 public:
  UpdateFirmwareQzxCommand(const qzbidi_firmware_tag* components, std::size_t count)
      : components_(components), count_(count) {}

  // Every component is checked before the job exists (type 1 to 8, flag 0,
  // size not 0 and fitting the record, data present): 1000, nothing sent.
  RundoRequestJob CreateRequest(std::uint32_t jobId) const;
  // The answer to the maintenance-mode request (0x30); the components get none.
  std::uint32_t ParseResponse(const SequenceRef<RundoJob>& jobs) const;

  // One component's record payload: type, flag, size, version, data, checksum.
  static std::vector<std::uint8_t> ComponentPayload(const qzbidi_firmware_tag& component);

 private:
  const qzbidi_firmware_tag* components_;
  std::size_t count_;
};

class UpdatePolyesterPrintingExpirationTime {
 public:
  // Both times go to the printer clock; before its epoch (or past its 32-bit
  // limit) is refused with 1000.
  static RundoRequestJob CreateJob(std::uint32_t jobId, SystemTimePoint expiration, SystemTimePoint printerTime);
  static std::uint32_t ParseResponse(const SequenceRef<RundoJob>& jobs);
};

class FetchPolyesterPrintingExpirationTime {
 public:
  static RundoRequestJob CreateJob(std::uint32_t jobId);
  // Reply 0x60, at least 16 bytes.
  static PolyesterPrintingExpirationTime ParseResponse(const SequenceRef<RundoJob>& jobs);
};

struct FetchInkCartridgeStatusResponse {
  std::uint32_t result = 0;
  CmykWhiteInkCartridgeStatus status;
};

class FetchInkCartridgeStatus {
 public:
  // The ink-cartridge request alone; no maintenance mode.
  static RundoRequestJob CreateJob(std::uint32_t jobId);
  // Reply 0x5D, at least 124 bytes: the result and the six cartridge slots.
  static FetchInkCartridgeStatusResponse ParseResponse(const SequenceRef<RundoJob>& jobs);
};

// The two reply payloads the status job is answered with.
struct StatusReplies {
  std::uint32_t identifiers_result = 0;
  const Command* identifiers = nullptr;  // record 0x3C
  const Command* status = nullptr;       // record 0x57
};

class FetchStatus {
 public:
  // Maintenance mode, identifiers (0x6C), realtime status (0x87).
  static RundoRequestJob CreateJob(std::uint32_t jobId);
  // The last identifiers and status records of the replies. No identifiers
  // record, or no status record, is 1006; a nonzero identifiers result is
  // thrown as the printer's code first.
  static StatusReplies SelectReplies(const SequenceRef<RundoJob>& jobs);
  // The identifiers' serial number and the decoded realtime status; a status
  // reply that does not decode is 1006.
  static FetchStatusResponse ParseResponse(const SequenceRef<RundoJob>& jobs);
};

}  // namespace QzBidi::commands
