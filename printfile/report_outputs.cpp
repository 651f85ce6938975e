// Report files staged beside their paths and put in place together.
#include "printfile/report_outputs.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace vemra::printfile {

int RefusedOutputs(std::span<const FileId> inputs, std::span<const ReportOutput> outputs, int sameFile,
                   int notAFile) {
  std::vector<const char*> paths;
  for (const ReportOutput& output : outputs) paths.push_back(output.path);
  return CodeOf(CheckOutputs(inputs, paths), sameFile, notAFile);
}

int WriteReportOutputs(std::span<const ReportOutput> outputs, const ReportText& text, const FileNames& names) {
  std::vector<std::unique_ptr<StagedOutput>> staged;
  std::vector<StagedOutput*> list;
  std::vector<int> failures;
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    if (outputs[i].path == nullptr || outputs[i].path[0] == '\0') continue;
    staged.push_back(std::make_unique<StagedOutput>(outputs[i].path, names));
    // Each text is dropped once written: a decoded log's reports may be large.
    const std::optional<std::string> bytes = text(i);
    if (!bytes || !staged.back()->Write(*bytes)) return outputs[i].failure;
    list.push_back(staged.back().get());
    failures.push_back(outputs[i].failure);
  }
  std::size_t failed = 0;
  if (!StagedOutput::CommitAll(list, &failed)) return failures[failed];
  return 0;
}

int WriteReportFile(const char* path, std::string_view bytes) {
  if (path == nullptr || path[0] == '\0') {
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
    return std::fflush(stdout) == 0 && written ? 0 : -2;
  }
  StagedOutput file(path);
  if (file.Descriptor().fd < 0) return -1;
  return file.Write(bytes) && file.Commit() ? 0 : -2;
}

}  // namespace vemra::printfile
