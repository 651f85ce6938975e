// Test helper: the process table that file-output jobs look in for the viewer,
// made by the test (VEMRA_PROC_DIR for the helper's lifetime), so that a
// VemraFileViewer running elsewhere on the machine (a developer's own) makes
// no difference: the table is empty, or holds a live viewer once the test
// starts one.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "pipeline/scoped_variable.h"

namespace vemra::testing {

class ViewerProcessTable {
 public:
  // An empty table in folder/proc: no viewer runs.
  explicit ViewerProcessTable(const std::filesystem::path& folder)
      : table_(makeTable(folder / "proc")), variable_("VEMRA_PROC_DIR", table_.string()) {}
  ~ViewerProcessTable() {
    std::error_code ignored;
    std::filesystem::remove_all(table_, ignored);
  }
  ViewerProcessTable(const ViewerProcessTable&) = delete;
  ViewerProcessTable& operator=(const ViewerProcessTable&) = delete;

  // A live viewer in the table from now on (as /proc shows a process: its
  // command name, and its state after the parenthesised name).
  void startViewer() {
    const auto process = table_ / "4242";
    std::filesystem::create_directories(process);
    std::ofstream(process / "comm") << "VemraFileViewer\n";
    std::ofstream(process / "stat") << "4242 (VemraFileViewer) S 1 4242 4242 0 -1\n";
  }

 private:
  static std::filesystem::path makeTable(const std::filesystem::path& table) {
    std::filesystem::remove_all(table);
    std::filesystem::create_directories(table);
    return table;
  }
  std::filesystem::path table_;
  ScopedVariable variable_;
};

}  // namespace vemra::testing
