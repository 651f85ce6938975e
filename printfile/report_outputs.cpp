// Report files staged in their folders and put in place together.
#include "printfile/report_outputs.h"

#include <memory>
#include <vector>

namespace vemra::printfile {

int RefusedOutputs(std::span<const FileId> inputs, std::span<const ReportOutput> outputs, int sameFile,
                   int notAFile) {
  std::vector<const char*> paths;
  for (const ReportOutput& output : outputs) paths.push_back(output.path);
  return CodeOf(CheckOutputs(inputs, paths), sameFile, notAFile);
}

int WriteReportOutputs(std::span<const ReportOutput> outputs, const ReportText& text,
                       const platform::FileNames& names) {
  std::vector<std::unique_ptr<platform::StagedFile>> staged;
  std::vector<platform::StagedFile*> list;
  std::vector<int> failures;
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    if (outputs[i].path == nullptr || outputs[i].path[0] == '\0') continue;
    staged.push_back(std::make_unique<platform::StagedFile>(outputs[i].path, names));
    // Each text is dropped once written: a decoded log's reports may be large.
    const std::optional<std::string> bytes = text(i);
    if (!bytes || !staged.back()->Write(*bytes)) return outputs[i].failure;
    list.push_back(staged.back().get());
    failures.push_back(outputs[i].failure);
  }
  std::size_t failed = 0;
  if (!platform::StagedFile::CommitAll(list, &failed)) return failures[failed];
  return 0;
}

}  // namespace vemra::printfile
