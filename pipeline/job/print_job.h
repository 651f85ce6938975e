// What the print filter needs of a print job beyond the library's C interface.
#pragma once

#include "vemra/print_job.h"

namespace vemra {

// Frees a job that failed without writing anything more: no page end, no end
// records, and a print file or spool file it made is removed.
void abandonPrintJob(QZPrintJob* job);

}  // namespace vemra
