// The maintenance operations over stand-ins: the flat interface, the
// print-system services (a scripted printer list and recorded sends) and the
// desktop services.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "apps/maintenance/maintenance_operations.h"
#include "flat_interface_fake.h"
#include "wizard_fakes.h"

namespace vemra::testing {

// What the print-system stand-ins were asked and answer.
struct FakePrintSystem {
  std::vector<std::pair<std::string, QZX_PRINTER_TYPE>> queues;
  std::vector<std::pair<std::string, std::string>> sends;
  int sendResult = 0;

  static FakePrintSystem*& current() {
    static FakePrintSystem* system = nullptr;
    return system;
  }
  FakePrintSystem() { current() = this; }
  ~FakePrintSystem() { current() = nullptr; }

  static int enumerate(QZX_PRINTER_TYPE, QZX_EnumPrinterCallback callback, void* user) {
    for (const auto& [name, type] : current()->queues) {
      if (!callback(type, name.c_str(), user)) return -4;
    }
    return 0;
  }
  static int send(const char* queue, const char* resource) {
    current()->sends.emplace_back(queue, resource);
    return current()->sendResult;
  }
  wizard::PrintServices services{&enumerate, &send};
};

struct MaintenanceFixture {
  FakeFlatInterface flat;
  FakePrintSystem print;
  FakeServices desktop;
  mainte::MaintenanceState state;
  int pauses = 0;                 // counted on the thread that fetches the log
  std::function<void()> onPause;  // run there at each pause
  mainte::MaintenanceOperations ops{state,
                                    FakeFlatInterface::functions(),
                                    print.services,
                                    desktop.strings,
                                    desktop.alerts,
                                    [this](std::chrono::microseconds) {
                                      ++pauses;
                                      if (onPause) onPause();
                                    }};
};

}  // namespace vemra::testing
