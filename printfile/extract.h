// QZExtractData: a print file's job settings as the fixed extract record, and
// a PNG preview of its total layer scaled to a caller's limits.
#pragma once

#include <cstdint>

#include "platform/staged_file.h"
#include "vemra/print_file_tools.h"

namespace vemra::printfile {

class CQopFile;

// Fills the extract record from a loaded reader (its members and print time).
void fillExtractInfo(const CQopFile& file, EXTRACT_INFO& out);

// The whole extraction; 0 or one of the QZ_EXTRACT_ codes. A null or empty
// pngPath writes no preview; info may be null when only the preview is wanted.
int extractData(const char* path, EXTRACT_INFO* info, const char* pngPath, std::uint64_t maxSize,
                const platform::FileNames& names = platform::SystemFileNames());

}  // namespace vemra::printfile
