// A queue of the private print server (tests/cups/with-cupsd.sh) that reaches
// the printer emulator on its own loopback address: the device address names
// the emulator's host, so the flat interface opened by the queue's name talks
// to its job port, and the queue's backend hands each raw job's bytes to its
// raw print port.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace vemra::testing {

class EmulatorQueue {
 public:
  EmulatorQueue(std::string name, const std::string& address) : name_(std::move(name)) {
    namespace fs = std::filesystem;
    const fs::path root = std::getenv("VEMRA_CUPSD_ROOT");
    const fs::path backend = root / "serverbin/backend/emulator";
    std::ofstream(backend) << "#!/bin/bash\n"
                              "# Test backend: the job's bytes to the printer emulator's raw print port.\n"
                              "[ $# -eq 0 ] && { echo 'network emulator \"Unknown\" \"Printer emulator\"'; exit 0; }\n"
                              "target=${DEVICE_URI#emulator://}; host=${target%%:*}; port=${target##*:}\n"
                              "exec 3<>/dev/tcp/$host/$port || exit 1\n"
                              "if [ $# -ge 6 ]; then cat \"$6\" >&3; else cat >&3; fi\n";
    ::chmod(backend.c_str(), 0755);
    // This model's driver description, as the server's own test queues have it.
    const fs::path ppd = root / ("ppd/" + name_ + ".ppd");
    fs::copy_file(root / "ppd/VemraUsb.ppd", ppd, fs::copy_options::overwrite_existing);
    ok_ = run("lpadmin -p " + name_ + " -E -v emulator://" + address + ":9100 -P " + ppd.string());
  }
  ~EmulatorQueue() { run("lpadmin -x " + name_); }
  EmulatorQueue(const EmulatorQueue&) = delete;
  EmulatorQueue& operator=(const EmulatorQueue&) = delete;

  bool ok() const { return ok_; }
  const std::string& name() const { return name_; }

 private:
  static bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

  std::string name_;
  bool ok_ = false;
};

}  // namespace vemra::testing
