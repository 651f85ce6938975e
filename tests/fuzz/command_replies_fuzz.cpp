// Every command's reply parser on reply jobs: the input's first byte picks the
// parser, the rest is parsed as reply jobs and handed to it as the facade does.
// Result replies go through the command table (one parser, each row's shortest
// reply); the fetches, the hand-built jobs and the log parsers each by name.
#include <array>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "comm/clock_commands.h"
#include "comm/command_set.h"
#include "comm/control_job.h"
#include "comm/eeprom_blocks.h"
#include "comm/log_fetch.h"
#include "comm/multi_record_jobs.h"
#include "comm/request_template.h"
#include "comm/schedules.h"
#include "fuzz/comm_fuzz.h"
#include "fuzz/fuzz_input.h"

using namespace QzBidi;
using namespace QzBidi::commands;

namespace {

using Jobs = SequenceRef<RundoJob>;
using Parser = std::function<void(const Jobs&, const std::vector<std::uint8_t>& bytes)>;

template <typename T>
Parser fetch(T command = T()) {
  return [command](const Jobs& jobs, const std::vector<std::uint8_t>&) {
    vemra::fuzz::asJsonText(RundoCommand<T>(command).ParseResponse(jobs));
  };
}

template <typename T>
Parser jobsParser() {
  return [](const Jobs& jobs, const std::vector<std::uint8_t>&) { vemra::fuzz::asJsonText(T::ParseResponse(jobs)); };
}

const std::vector<Parser>& parsers() {
  static const std::vector<Parser> table = [] {
    std::vector<Parser> t;
    // The result replies of every row, with the row's shortest reply.
    for (const CommandRow& row : kCommandTable) {
      t.push_back([&row](const Jobs& jobs, const std::vector<std::uint8_t>&) {
        ParseUpdateResponse(FindReplyPayload(jobs, row.response, row.min_reply), row.min_reply);
      });
    }
    t.push_back(fetch<FetchRealtimeStatus>());
    t.push_back(fetch<FetchRealtimeStatusEx>());
    t.push_back(fetch<FetchRealtimeStatusVemra>());
    t.push_back(fetch<FetchRealtimeStatusLumbo>());
    t.push_back(fetch<FetchLiveStatus>());
    t.push_back(fetch<FetchLiveStatusVemra>());
    t.push_back(fetch<FetchLiveStatusLumbo>());
    t.push_back(fetch<FetchPrinterStatus>());
    t.push_back(fetch<FetchFirmwareVersion>());
    t.push_back(fetch<FetchFirmwareVersionForVemra>());
    t.push_back(fetch<FetchIdentifiers>());
    t.push_back(fetch<FetchHostName>());
    t.push_back(fetch<FetchIpAddressConfiguration>());
    t.push_back(fetch<FetchLocalTime>());
    t.push_back(fetch<FetchCirculationSchedule>());
    t.push_back(fetch<FetchHumidifySchedule>());
    t.push_back(fetch<FetchHumidifyExtension>());
    t.push_back(fetch(StartPrint(std::vector<std::uint8_t>(8, 0))));
    t.push_back(fetch<ListEepromBlocks>());
    t.push_back(jobsParser<ListEepromBlocks>());
    t.push_back(jobsParser<LoadEepromBlockData>());
    t.push_back(jobsParser<StoreEepromBlockData>());
    t.push_back(jobsParser<UpdatePolyesterPrintingExpirationTime>());
    t.push_back(jobsParser<FetchPolyesterPrintingExpirationTime>());
    t.push_back(jobsParser<FetchInkCartridgeStatus>());
    t.push_back(jobsParser<FetchStatus>());
    t.push_back([](const Jobs& jobs, const std::vector<std::uint8_t>&) {
      UpdateFirmwareQzxCommand(nullptr, 0).ParseResponse(jobs);
    });
    // The event log: every chunk record in wire order.
    t.push_back([](const Jobs& jobs, const std::vector<std::uint8_t>&) {
      FetchLogResponseParser parser([](const std::uint8_t*, std::size_t) { return true; });
      for (const RundoJob& job : jobs)
        for (const Command& command : job.commands) parser.OnCommand(command);
    });
    // The parts log of both models: pieces of the reply records, walked from the stream.
    for (const std::uint32_t replyCode : {0x61u, 0x70u}) {
      t.push_back([replyCode](const Jobs&, const std::vector<std::uint8_t>& bytes) {
        std::istringstream in(std::string(bytes.begin(), bytes.end()));
        FetchPartsLogResponseParser parser(replyCode, [](const std::uint8_t*, std::size_t) { return true; });
        const JobStart start = ParseRundoJob(in).start;
        in.seekg(0);
        WalkRundoJob(start.id, in, [&parser](unsigned int code, const std::uint8_t* data, std::size_t size) {
          parser.OnResponsePayload(code, data, size);
        });
        const FetchPartsLogResponse response = parser.GetResponse();
        vemra::fuzz::asJsonText(PartsLog{response.log_size, response.digits_18_code, response.serial_number});
      });
    }
    return t;
  }();
  return table;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vemra::fuzz::Choices choices({data, size});
  const Parser& parse = parsers()[choices.byte() % parsers().size()];
  const auto rest = choices.rest();
  const std::vector<std::uint8_t> bytes(rest.begin(), rest.end());
  vemra::fuzz::refusable([&] {
    const std::vector<RundoJob> jobs = ParseRundoJob(bytes);
    parse(Jobs(jobs), bytes);
  });
  return 0;
}
