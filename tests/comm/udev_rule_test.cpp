// The udev rule installed with the library: it lands where udev reads the
// rules of installed packages, and udev itself, applying the installed rule to
// an emulated USB printer (umockdev), gives the lp group this model's devices,
// matched by the manufacturer string the printer reports.
#include <gtest/gtest.h>

#include <grp.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

const std::string kRule = "60-zorvane-vemra.rules";

// Installs the library into a staging folder of the test's own (its name
// carries the process, so two test runs on one machine stay apart), removed
// again with this object.
struct StagedInstall {
  explicit StagedInstall(const std::string& name)
      : stage(std::filesystem::path(::testing::TempDir()) / (name + "-" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(stage);
    const std::string command =
        "DESTDIR=" + stage.string() + " cmake --install " + VEMRA_BINARY_DIR + " >/dev/null 2>&1";
    installed = std::system(command.c_str()) == 0;
  }
  ~StagedInstall() { std::filesystem::remove_all(stage); }
  // Where the rules landed.
  std::filesystem::path rules() const { return stage / std::filesystem::path(VEMRA_UDEV_RULES_DIR).relative_path(); }

  std::filesystem::path stage;
  bool installed = false;
};

// Root makes the mount namespace itself; anyone else in a user namespace of
// their own.
const char* const kUnshare = ::geteuid() == 0 ? "unshare -m" : "unshare -rm";

// Whether this machine lets the test make a mount namespace whose mounts stay
// its own. A chroot whose root is no mount point cannot (its propagation cannot
// be made private), and mounting there could reach the host's /run.
bool PrivateMountsPossible() { return std::system((std::string(kUnshare) + " true 2>/dev/null").c_str()) == 0; }

// What udev's test run prints for an "add" of the device at `sysfsPath` of
// the emulated bus, with the rules of `rulesDir` alone in /run/udev/rules.d,
// in a mount namespace of its own whose /run is private (udev writes its
// database there).
std::string UdevTestRun(const std::filesystem::path& rulesDir, const std::string& sysfsPath) {
  const std::string fixture = std::string(VEMRA_SOURCE_DIR) + "/tests/platform/fixtures/usb-printer.umockdev";
  const std::string inside = "mount -t tmpfs tmpfs /run && mkdir -p /run/udev/rules.d && mount --bind '" +
                             rulesDir.string() + "' /run/udev/rules.d && umockdev-run --device '" + fixture +
                             "' -- udevadm --debug test --action=add " + sysfsPath;
  const std::string command = std::string(kUnshare) + " sh -c \"" + inside + "\" 2>&1";
  std::string output;
  const std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  if (!pipe) return output;
  std::array<char, 4096> chunk;
  while (const std::size_t n = std::fread(chunk.data(), 1, chunk.size(), pipe.get())) output.append(chunk.data(), n);
  return output;
}

TEST(UdevRule, InstalledWhereUdevReadsIt) {
  const StagedInstall install("vemra-udev-stage");
  ASSERT_TRUE(install.installed);
  EXPECT_TRUE(std::filesystem::exists(install.rules() / kRule)) << install.rules();
  EXPECT_EQ(std::filesystem::path(VEMRA_UDEV_RULES_DIR).filename(), "rules.d");
}

TEST(UdevRule, GivesTheLpGroupThePrintersDevices) {
  const StagedInstall install("vemra-udev-rule");
  ASSERT_TRUE(install.installed);
  const auto rules = install.rules();
  ASSERT_TRUE(std::filesystem::exists(rules / kRule));
  const group* lp = ::getgrnam("lp");
  ASSERT_NE(lp, nullptr);
  if (!PrivateMountsPossible()) GTEST_SKIP() << "no private mount namespace can be made here (a chroot?)";

  // The printer (manufacturer "Zorvane") on port 2 of the emulated bus.
  const std::string printer = UdevTestRun(rules, "/sys/devices/pci0000:00/0000:00:14.0/usb1/1-2");
  ASSERT_NE(printer.find("ID_VENDOR=Zorvane"), std::string::npos) << "udev did not see the emulated printer:\n"
                                                                  << printer;
  EXPECT_NE(printer.find(kRule + ":4 GROUP " + std::to_string(lp->gr_gid)), std::string::npos) << printer;
  EXPECT_NE(printer.find(kRule + ":4 MODE 0664"), std::string::npos) << printer;

  // The bus's root hub, of another maker: the rule leaves it alone.
  const std::string hub = UdevTestRun(rules, "/sys/devices/pci0000:00/0000:00:14.0/usb1");
  ASSERT_NE(hub.find("DEVTYPE=usb_device"), std::string::npos) << hub;
  EXPECT_EQ(hub.find(kRule + ":"), std::string::npos) << hub;
}

}  // namespace
