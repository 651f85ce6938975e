// The raw-jobs queue of the private cupsd (tests/cups/queues.sh): its test
// backend keeps each job's bytes in a file of $VEMRA_CUPSD_OUTPUT, which the
// tests that send through the print server read back.
#pragma once

#include <cups/cups.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace vemra::test {

inline constexpr const char* kRawQueue = "RawJobs";

class RawQueue {
 public:
  using Bytes = std::vector<std::uint8_t>;
  RawQueue() {
    if (const char* output = std::getenv("VEMRA_CUPSD_OUTPUT")) folder_ = output;
    seen_ = jobFiles();
  }
  // Whether the private print server runs.
  bool available() const { return !folder_.empty(); }
  // Waits until the queue has no active job and a new job file is there.
  std::optional<Bytes> nextJob() {
    for (int tries = 0; tries < 300; ++tries) {
      cups_job_t* jobs = nullptr;
      const int active = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, kRawQueue, 0, CUPS_WHICHJOBS_ACTIVE);
      cupsFreeJobs(active, jobs);
      if (active == 0) {
        for (const auto& file : jobFiles()) {
          if (!seen_.count(file)) {
            seen_.insert(file);
            std::ifstream in(file, std::ios::binary);
            return Bytes(std::istreambuf_iterator<char>(in), {});
          }
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::nullopt;
  }

 private:
  std::set<std::filesystem::path> jobFiles() const {
    std::set<std::filesystem::path> files;
    if (folder_.empty()) return files;
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
      if (entry.path().filename().string().starts_with(std::string(kRawQueue) + "-")) files.insert(entry.path());
    }
    return files;
  }
  std::filesystem::path folder_;
  std::set<std::filesystem::path> seen_;
};

// The state of the queue's newest job once it has ended; processing when it
// has not ended within 15 s.
inline ipp_jstate_t newestJobState(const char* queue) {
  for (int tries = 0; tries < 300; ++tries) {
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue, 0, CUPS_WHICHJOBS_ALL);
    int newest = -1;
    for (int i = 0; i < count; ++i) {
      if (newest < 0 || jobs[i].id > jobs[newest].id) newest = i;
    }
    const ipp_jstate_t state = newest >= 0 ? jobs[newest].state : IPP_JSTATE_PENDING;
    cupsFreeJobs(count, jobs);
    if (state >= IPP_JSTATE_CANCELED) return state;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return IPP_JSTATE_PROCESSING;
}

}  // namespace vemra::test
