// The files of one report call, written as the edits write their outputs:
// judged before the printer is asked for anything, each staged in its folder,
// and all put in place together once every one is whole. A folder, a device,
// a FIFO or a socket at a path is refused, a link at a path is replaced
// rather than written through, a failed call leaves every path as it stood,
// and a replaced file keeps its owner, group and permission bits
// (platform/staged_file.h).
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "platform/staged_file.h"
#include "printfile/edit_files.h"

namespace vemra::printfile {

// One file of a report call.
struct ReportOutput {
  const char* path;  // null or empty: the file is not asked for
  int failure;       // the call's code when it cannot be made, written or put in place
};

// The call's code for outputs that name one file, or one of its inputs
// (sameFile), or that name something else than a file or a link (notAFile);
// 0 when they may be written.
int RefusedOutputs(std::span<const FileId> inputs, std::span<const ReportOutput> outputs, int sameFile,
                   int notAFile);

// The text of output i, or nothing when it cannot be made.
using ReportText = std::function<std::optional<std::string>(std::size_t i)>;

// Writes each asked-for output's text into its staged file, one text at a
// time, then puts every output in place or none: 0, or the failure code of
// the first output that could not be made, written or put in place.
int WriteReportOutputs(std::span<const ReportOutput> outputs, const ReportText& text,
                       const platform::FileNames& names = platform::SystemFileNames());

}  // namespace vemra::printfile
