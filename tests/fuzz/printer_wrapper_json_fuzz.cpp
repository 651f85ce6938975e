// The printer wrapper's reading of the flat interface's JSON texts: the input
// (up to its first zero byte) is the text every fetch returns, and the first
// byte picks which of the wrapper's readers takes it.
#include <cstdlib>
#include <cstring>
#include <string>

#include "apps/wizard/qzbidi_wrap.h"

using namespace vemra::wizard;

namespace {

// Feeds one fuzzed text to the wrapper's readers through a function table whose fetch entries
// share a single implementation. Each run stores the text here, builds a QzBidiWrap over the table
// and calls one reader, except that the last choice hands the text straight to scheduleTime. The
// text must be set before the reader runs, since it is copied at the moment of the fetch.
std::string reply;

// Returns a new copy on each call, allocated by strdup to pair with the std::free in free_string.
char* replyText(qzbidi_printer_tag*, qzbidi_error_tag*) { return ::strdup(reply.c_str()); }

const QzBidiFunctions& replyingFunctions() {
  static const QzBidiFunctions functions = [] {
    QzBidiFunctions f;
    f.free_string = [](char* text) { std::free(text); };
    f.fetch_identifiers = replyText;
    f.fetch_firmware_version = replyText;
    f.fetch_firmware_version_for_vemra = replyText;
    f.fetch_local_time = replyText;
    f.fetch_circulation_schedule = replyText;
    f.fetch_humidify_schedule = replyText;
    f.fetch_hostname = replyText;
    return f;
  }();
  return functions;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Without a first byte there is no reader to pick, and size - 1 below would wrap round.
  if (size == 0) return 0;
  reply.assign(reinterpret_cast<const char*>(data) + 1, size - 1);
  // Cuts at the first zero byte, so scheduleTime gets the same text as the readers that receive a
  // C string.
  reply.resize(std::strlen(reply.c_str()));
  QzBidiWrap wrap(replyingFunctions());
  switch (data[0] % 8) {
    case 0: {
      std::string digits, serial, mac;
      wrap.getIdentifiers(digits, serial, mac);
      break;
    }
    case 1: {
      int count = 0;
      // The array's length selects the getVersion overload; case 2 differs in that alone.
      std::array<std::uint32_t, kFirmwareVersions> versions{};
      wrap.getVersion(count, versions);
      break;
    }
    case 2: {
      int count = 0;
      std::array<std::uint32_t, kVemraFirmwareVersions> versions{};
      wrap.getVersion(count, versions);
      break;
    }
    case 3: {
      int first = 0;
      long long utc = 0, elapsed = 0;
      wrap.getLocalTime(first, utc, elapsed);
      break;
    }
    case 4: {
      std::uint32_t count = 0;
      std::array<std::uint32_t, kCirculationEntries> times{};
      std::array<std::uint8_t, kCirculationEntries> longFlags{};
      wrap.getCirculationSchedule(count, times, longFlags);
      break;
    }
    case 5: {
      std::uint32_t count = 0;
      std::array<std::uint32_t, kHumidifyWeekdays> starts{}, ends{};
      wrap.getHumidifySchedule(count, starts, ends);
      break;
    }
    case 6: {
      int code = 0;
      wrap.getHostName(code);
      break;
    }
    default:
      scheduleTime(reply);
      break;
  }
  return 0;
}
