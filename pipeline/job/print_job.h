// What the print filter needs of a print job beyond the library's C interface.
#pragma once

#include "pipeline/job/print_job_pipeline.h"
#include "vemra/print_job.h"

namespace vemra {

// Frees a job that failed without writing anything more: no page end, no end
// records, and a print file or spool file it made is removed.
void abandonPrintJob(QZPrintJob* job);

// Ends the page and closes the print data of a caller-stream job as
// QZClosePrinter does, with its result, but keeps the handle, so that the
// reason for a failure can still be asked; abandonPrintJob frees it.
int endPrintJob(QZPrintJob* job);

// The system's reason for the job's first failure (none for API mode).
JobFailure printJobFailure(const QZPrintJob* job);

}  // namespace vemra
