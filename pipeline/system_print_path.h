// Starts the print-system job of an API-mode print job: the job's settings go
// to the queue as job options and the document is a one-page CUPS raster, so
// that the print system runs our filter, which then reads the spool file.
#pragma once

#include <string>
#include <vector>
#include <utility>

#include "vemra/job_options.h"

namespace vemra {

// The job options of an API-mode job, in the order they are set.
std::vector<std::pair<std::string, std::string>> apiJobOptions(const _VEMRA_OPTION& option, long spoolNumber);

// Submits the job to the queue; 0 with the print system's job id, or a
// negative code with a message.
int submitApiJob(const std::string& queue, const _VEMRA_OPTION& option, long spoolNumber, int& jobId,
                 std::string& error);

}  // namespace vemra
