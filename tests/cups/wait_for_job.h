// Waiting for a print-server job to end, for the tests that print through the
// private cupsd.
#pragma once

#include <cups/cups.h>

#include <chrono>
#include <thread>

namespace vemra::test {

// The job's final state once the print server has ended it (completed,
// aborted or canceled; with IPP_JSTATE_STOPPED also stopped, as a job whose
// filter failed is); processing when it has not ended within a minute.
inline ipp_jstate_t waitForJob(const char* queue, int jobId, ipp_jstate_t until = IPP_JSTATE_CANCELED) {
  for (int attempt = 0; attempt < 600; ++attempt) {
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue, 0, CUPS_WHICHJOBS_ALL);
    ipp_jstate_t state = IPP_JSTATE_PENDING;
    for (int i = 0; i < count; ++i) {
      if (jobs[i].id == jobId) state = jobs[i].state;
    }
    cupsFreeJobs(count, jobs);
    if (state >= until) return state;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return IPP_JSTATE_PROCESSING;
}

// The id of the queue's newest job (0 when it has none).
inline int newestJob(const char* queue) {
  cups_job_t* jobs = nullptr;
  const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue, 0, CUPS_WHICHJOBS_ALL);
  int newest = 0;
  for (int i = 0; i < count; ++i) newest = jobs[i].id > newest ? jobs[i].id : newest;
  cupsFreeJobs(count, jobs);
  return newest;
}

// The first job of the queue newer than `previous`, once the print server
// has it (a job that a library call submits on a thread of its own); 0 when
// none comes within ten seconds.
inline int jobAfter(const char* queue, int previous) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (const int newest = newestJob(queue); newest > previous) return newest;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return 0;
}

}  // namespace vemra::test
