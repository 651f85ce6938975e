// The maintenance operations against stand-ins of the flat interface and the
// print system: the calls they make in order with the printer opened and
// closed around each, their demo values, result codes and the alert.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "apps/maintenance/log_pages.h"
#include "apps/maintenance/maintenance_operations.h"
#include "maintenance_fixture.h"
#include "printfile/bounded_run.h"

namespace vemra::mainte {
namespace {

using wizard::kNoTime;

// Each test runs real operations against recorded calls. The printer name is set beforehand
// because operations open the printer they find in the shared state.
class MaintenanceOperationsTest : public ::testing::Test, public testing::MaintenanceFixture {
 protected:
  void SetUp() override { state.printer = "VemraUsb"; }
  void TearDown() override {
    // Checked after each test of this class, failure paths included: whatever an operation opened
    // or was lent by the interface must have been given back.
    EXPECT_EQ(flat.handlesOpen, 0);
    EXPECT_EQ(flat.textsOut, 0);
    EXPECT_EQ(flat.blocksOut, 0);
  }
  // The calls an operation made, checked to be one printer opened first and
  // closed last.
  std::vector<std::string> callsOf(const std::function<int()>& operation, int expected = 0) {
    // Forgets earlier calls, so that the first and last entries belong to this operation.
    flat.calls.clear();
    EXPECT_EQ(operation(), expected);
    // Operations without printer traffic, such as setBeltAndHead, leave no calls, and front() on
    // an empty list would be undefined.
    if (flat.calls.empty()) return {};
    EXPECT_EQ(flat.calls.front(), "open_printer(\"VemraUsb\")");
    EXPECT_EQ(flat.calls.back(), "close_printer");
    // The list without the opening and closing, which is what the tests compare.
    return flat.operations();
  }
};

TEST_F(MaintenanceOperationsTest, EachOperationOpensCallsAndCloses) {
  struct Case {
    const char* name;
    std::function<int(MaintenanceOperations&)> run;
    std::vector<std::string> calls;
  };
  // Some arguments change on the way. adjustColor(3) sends 3 and -3. Firing amounts are doubled,
  // positive ones in the first value place and negative ones in the last, so -2 becomes -4 at the
  // end. adjustFeed(10, -10) swaps its two values. Head 5 becomes group 2, head 1, that is 5 / 2
  // and 5 % 2. setBeltAndHead2 wraps to signed bytes: 253 becomes -3 and 300 becomes 44.
  const std::vector<Case> cases = {
      {"isOnline", [](auto& o) { return o.isOnline(); }, {"is_maintenance_mode_acceptable"}},
      {"adjustColor", [](auto& o) { return o.adjustColor(3); }, {"update_v_rating_adjustment(0, 3, -3)"}},
      // Firing: the head index before the resolution.
      {"adjustFire colour 1", [](auto& o) { return o.adjustFire(0, -2); },
       {"update_color_firing_adjustment_with_index(0, 1, 0, 0, 0, -4)"}},
      {"adjustFire white 2", [](auto& o) { return o.adjustFire(3, 4); },
       {"update_white_firing_adjustment_with_index(1, 1, 8, 0, 0, 0)"}},
      {"adjustFire special 1", [](auto& o) { return o.adjustFire(4, 1); },
       {"update_special_firing_adjustment_with_index(0, 1, 2, 0, 0, 0)"}},
      {"adjustPos", [](auto& o) { return o.adjustPos(6, -6); }, {"update_white_color_alignment(1, 12, -12)"}},
      {"adjustSameHead", [](auto& o) { return o.adjustSameHead(1, -8); }, {"update_white_heads_alignment(1, -8)"}},
      {"setAssign", [](auto& o) { return o.setAssign(1); }, {"update_ip_address_configuration(1)"}},
      {"setHostname", [](auto& o) { return o.setHostname("vemra-1"); }, {"update_hostname(\"vemra-1\")"}},
      {"setAddress", [](auto& o) { return o.setAddress(0x0A000001, 0xFF000000, 0x0A0000FE); },
       {"update_ipv4_address(10.0.0.1/255.0.0.0/10.0.0.254)"}},
      {"setVRate", [](auto& o) { return o.setVRate(12, 5); }, {"update_v_rating_with_index(2, 1, 12)"}},
      {"adjustFeed", [](auto& o) { return o.adjustFeed(10, -10); },
       {"update_carriage_round_trip_misalignment_correction(-10, 10)"}},
      {"setBeltAndHead", [](auto& o) { return o.setBeltAndHead(1, 2); }, {}},
      {"setBeltAndHead2", [](auto& o) { return o.setBeltAndHead2(-3, 253, 300, 0); },
       {"update_belt_pitch_print_head_length_correction(-3, -3, 44, 0)"}},
      {"setLocalTime", [](auto& o) { return o.setLocalTime(1700000000); }, {"update_local_time(1700000000)"}},
      {"resetCirculationSchedule", [](auto& o) { return o.resetCirculationSchedule(); },
       {"update_circulation_schedule(count=0)"}},
      {"resetHumidifySchedule", [](auto& o) { return o.resetHumidifySchedule(); },
       {"update_humidify_schedule(count=0)"}},
      {"setHumidifyExtension", [](auto& o) { return o.setHumidifyExtension(2); }, {"update_humidify_extension(2)"}},
      {"adjustCRSpeed", [](auto& o) { return o.adjustCRSpeed(); }, {"execute_carriage_speed_adjustment(1)"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(callsOf([&] { return c.run(ops); }), c.calls) << c.name;
    // None of these operations prints a test pattern.
    EXPECT_TRUE(print.sends.empty()) << c.name;
  }
}

TEST_F(MaintenanceOperationsTest, PrinterAndCommunicationCodesPassThrough) {
  // A code of the printer and, below, one of the communication library both reach the caller
  // unchanged, so pages can tell them apart.
  flat.codes["update_v_rating_adjustment"] = 14;
  EXPECT_EQ(ops.adjustColor(1), 14);
  flat.codes["is_maintenance_mode_acceptable"] = QZBIDI_ERROR_USB_PORT_BUSY;
  EXPECT_EQ(ops.isOnline(), QZBIDI_ERROR_USB_PORT_BUSY);
}

TEST_F(MaintenanceOperationsTest, FailedOpenEndsACheckedOperationButNotAnUncheckedOne) {
  flat.codes["open_printer"] = QZBIDI_ERROR_PRINTER_NOT_FOUND;
  flat.calls.clear();
  EXPECT_EQ(ops.adjustColor(2), QZBIDI_ERROR_PRINTER_NOT_FOUND);
  // Nothing was opened, so there is no operation call and no close either.
  EXPECT_EQ(flat.calls, std::vector<std::string>{"open_printer(\"VemraUsb\")"});
  // The schedule stores and the carriage speed go on and meet the missing handle.
  flat.calls.clear();
  // The result is the complaint about the null handle, not the code of the failed open, so here
  // the caller does not learn that the printer was missing.
  EXPECT_EQ(ops.adjustCRSpeed(), QZBIDI_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(flat.calls,
            (std::vector<std::string>{"open_printer(\"VemraUsb\")", "execute_carriage_speed_adjustment(null, 1)"}));
}

// Each case runs twice, first with a working reset and then with a failing one, to show that the
// pattern depends on the reset's result.
TEST_F(MaintenanceOperationsTest, TestPatternsFollowTheirResetOnlyWhenItWorks) {
  struct Case {
    const char* name;
    std::function<int(MaintenanceOperations&)> run;
    std::string reset;
    std::string pattern;
  };
  // The head number picks the function and the index within its colour group: 0 is the first
  // colour head, 2 the first white one, 5 the second special one.
  const std::vector<Case> cases = {
      {"colour", [](auto& o) { return o.resetColorAndSendCheckColor(true); }, "reset_v_rating_adjustment(0)",
       "ColorAdjust"},
      {"fire colour 1", [](auto& o) { return o.resetFireAndSendCheckFire(0); },
       "reset_color_firing_adjustment_with_index(0, 1)", "FireColor1"},
      {"fire white 1", [](auto& o) { return o.resetFireAndSendCheckFire(2); },
       "reset_white_firing_adjustment_with_index(0, 1)", "FireWhite1"},
      {"fire special 2", [](auto& o) { return o.resetFireAndSendCheckFire(5); },
       "reset_special_firing_adjustment_with_index(1, 1)", "FireSpecial2"},
      {"position", [](auto& o) { return o.sendCheckPos(true); }, "reset_white_color_alignment(1)", "SetPos1"},
      {"same colour", [](auto& o) { return o.sendCheckSameHead(0, true); }, "reset_color_heads_alignment(1)",
       "SameColor"},
      {"same white", [](auto& o) { return o.sendCheckSameHead(1, true); }, "reset_white_heads_alignment(1)",
       "SameWhite"},
      {"same special", [](auto& o) { return o.sendCheckSameHead(2, true); }, "reset_special_heads_alignment(1)",
       "SameSpecial"},
      {"feed 1", [](auto& o) { return o.resetFeedAndSendCheckFeed1(); },
       "reset_carriage_round_trip_misalignment_correction", "PlatenFeeding1"},
  };
  for (const auto& c : cases) {
    // The round before left its reset failing, so the codes are cleared first.
    flat.codes.clear();
    print.sends.clear();
    EXPECT_EQ(callsOf([&] { return c.run(ops); }), std::vector<std::string>{c.reset}) << c.name;
    ASSERT_EQ(print.sends.size(), 1u) << c.name;
    EXPECT_EQ(print.sends[0], (std::pair<std::string, std::string>{"VemraUsb", c.pattern})) << c.name;

    // The name in front of the parenthesis is the key for the failure. The feed reset has no
    // parenthesis: find() then gives npos, and substr() returns the whole text.
    const std::string function = c.reset.substr(0, c.reset.find('('));
    flat.codes[function] = 1005;
    print.sends.clear();
    EXPECT_EQ(c.run(ops), 1005) << c.name;
    // A pattern printed with the old correction still in force would mislead the operator.
    EXPECT_TRUE(print.sends.empty()) << c.name << ": no pattern after a failed reset";
  }
}

TEST_F(MaintenanceOperationsTest, PatternsWithoutResetAndByMedium) {
  EXPECT_EQ(ops.resetColorAndSendCheckColor(false), 0);
  // The value selects the pattern for the position check: SetPos2 here, SetPos1 when it is left at
  // its initial value.
  state.posBack = 1;
  EXPECT_EQ(ops.sendCheckPos(false), 0);
  EXPECT_EQ(ops.sendCheckSameHead(1, false), 0);
  EXPECT_EQ(ops.sendCheckFeed2(), 0);
  // Without a reset the printer is not even opened; the pattern goes through the print system
  // alone.
  EXPECT_TRUE(flat.calls.empty());
  EXPECT_EQ(print.sends, (std::vector<std::pair<std::string, std::string>>{{"VemraUsb", "ColorAdjust"},
                                                                           {"VemraUsb", "SetPos2"},
                                                                           {"VemraUsb", "SameWhite"},
                                                                           {"VemraUsb", "PlatenFeeding2"}}));
}

TEST_F(MaintenanceOperationsTest, FailedSendIsShownAsAnUnknownErrorWithItsCode) {
  // The print system's -1 comes back as -1001, apart from the codes of the printer interface.
  print.sendResult = -1;
  const int code = ops.sendCheckFeed2();
  EXPECT_EQ(code, -1001);
  desktop.strings.texts["IDS_ERR_BUG"] = "An error occurred.";
  ops.showAlertIf(code);
  // Success shows nothing, hence the single alert counted below.
  ops.showAlertIf(0);
  ASSERT_EQ(desktop.alerts.shown.size(), 1u);
  EXPECT_EQ(desktop.alerts.shown[0], (std::pair<std::string, std::string>{"An error occurred.", "Error code : -1001"}));
}

TEST_F(MaintenanceOperationsTest, HeadsOutsideTheTableAreRefusedWithoutTraffic) {
  // Firing heads run from 0 to 5, so 6 is the first number past the end.
  EXPECT_EQ(ops.resetFireAndSendCheckFire(6), QZBIDI_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(ops.adjustFire(-1, 1), QZBIDI_ERROR_INVALID_ARGUMENT);
  // Here the head is the second argument, 9; the 10 in front is the rate.
  EXPECT_EQ(ops.setVRate(10, 9), QZBIDI_ERROR_INVALID_ARGUMENT);
  // The check comes before the open, so a wrong head costs no connection.
  EXPECT_TRUE(flat.calls.empty());
  EXPECT_TRUE(print.sends.empty());
}

TEST_F(MaintenanceOperationsTest, HeadSerialNumberReportsThePrintersAnswer) {
  // Head 4 is sent as group 2, head 0.
  EXPECT_EQ(callsOf([&] { return ops.setHeadNo("6SA1234", 4); }),
            std::vector<std::string>{"update_print_head_serial_number_with_index(2, 0, \"6SA1234\")"});
  flat.codes["open_printer"] = QZBIDI_ERROR_PRINTER_NOT_FOUND;
  // Both steps are set to fail, and the failed open decides the result. Once that is lifted, the
  // printer's own 5 comes through.
  flat.codes["update_print_head_serial_number_with_index"] = 5;
  EXPECT_EQ(ops.setHeadNo("6SA1234", 4), QZBIDI_ERROR_PRINTER_NOT_FOUND);
  flat.codes.erase("open_printer");
  EXPECT_EQ(ops.setHeadNo("6SA1234", 4), 5);
}

TEST_F(MaintenanceOperationsTest, FirmwareOlderThanRequired) {
  flat.texts["fetch_firmware_version"] = R"({"main_pcb_firmware":"1.02.0003"})";
  // The text 1.02.0003 packs into one byte, one byte and two bytes as 0x01020003. An equal version
  // is enough; one more is too new for this printer.
  EXPECT_EQ(ops.isMainVersion(0x01020003), 0);
  EXPECT_EQ(ops.isMainVersion(0x01020004), kFirmwareTooOld);
  flat.codes["fetch_firmware_version"] = 1006;
  // Even a requirement of 0, which no version can miss, gives the read error when the version
  // cannot be fetched.
  EXPECT_EQ(ops.isMainVersion(0), 1006);
}

TEST_F(MaintenanceOperationsTest, ReadsGiveTheirValuesOnlyOnSuccess) {
  std::vector<std::uint8_t> block(438, 0);
  // The six rates are the last bytes of the block, 432 to 437. Values from 200 up would turn
  // negative if the bytes were read as signed.
  for (int i = 0; i < 6; ++i) block[432 + i] = static_cast<std::uint8_t>(200 + i);
  flat.blocks[0x8016] = block;
  int v[6] = {};
  EXPECT_EQ(ops.getVRate(v[0], v[1], v[2], v[3], v[4], v[5]), 0);
  EXPECT_EQ(v[0], 200);
  EXPECT_EQ(v[5], 205);
  flat.codes["load_eeprom_block_data"] = 1003;
  // A marker that a failed read must leave alone, so callers keep their old values.
  v[0] = -1;
  EXPECT_EQ(ops.getVRate(v[0], v[1], v[2], v[3], v[4], v[5]), 1003);
  EXPECT_EQ(v[0], -1);

  flat.texts["fetch_identifiers"] = R"({"serial_number":"VT0012345678901"})";
  int code = -1;
  EXPECT_EQ(ops.getSerialCode(code), "VT0012345678901");
  EXPECT_EQ(code, 0);
  flat.texts["fetch_hostname"] = "printer-7";
  EXPECT_EQ(ops.getHostname(code), "printer-7");
  flat.codes["open_printer"] = 1001;
  // A failed read gives no value at all, which differs from an empty name; the reason is in the
  // code.
  EXPECT_EQ(ops.getHostname(code), std::nullopt);
  EXPECT_EQ(code, 1001);
}

TEST_F(MaintenanceOperationsTest, CirculationTimesConvertBetweenForms) {
  // Times are written as hour times 100 plus minute: 1830 is 18:30, and a plain 0 is midnight,
  // which is not the same as kNoTime.
  std::array<std::uint32_t, wizard::kCirculationEntries> times{1830, 0, kNoTime, 2359, 0, 0, 0, 0};
  const std::array<std::uint8_t, wizard::kCirculationEntries> flags{1, 0, 0, 0, 0, 0, 0, 0};
  // A flag of 1 is sent as 2 and a flag of 0 as 1. The missing time goes out as 255:255, and just
  // the first four entries are sent.
  EXPECT_EQ(callsOf([&] { return ops.setCirculationSchedule(4, times, flags); }),
            std::vector<std::string>{"update_circulation_schedule(count=4 18:30/2 0:0/1 255:255/1 23:59/1)"});
  // 1830 has become 4638, the hour in the upper byte. The caller's array no longer holds
  // hour-minute values, so it must not be passed in again as it is.
  EXPECT_EQ(times[0], 18u * 256 + 30) << "converted in place";
  EXPECT_EQ(times[2], kNoTime);

  flat.texts["fetch_circulation_schedule"] = R"({"03:15":"normal","18:30":"long"})";
  std::uint32_t count = 0;
  std::array<std::uint32_t, wizard::kCirculationEntries> read{};
  // Filled with 9 so that the 0 read for the normal entry is seen to have been written.
  std::array<std::uint8_t, wizard::kCirculationEntries> longs{9, 9, 9, 9, 9, 9, 9, 9};
  EXPECT_EQ(ops.getCirculationSchedule(count, read, longs), 0);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(read[0], 315u);
  EXPECT_EQ(read[1], 1830u);
  EXPECT_EQ(longs[0], 0);
  EXPECT_EQ(longs[1], 1);
}

TEST_F(MaintenanceOperationsTest, HumidifyTimesConvertBetweenForms) {
  // Day 2 is present with both times empty, and the other days but 0 are absent; both forms must
  // read as kNoTime.
  flat.texts["fetch_humidify_schedule"] = R"({"0":"08:05,17:00","2":","})";
  std::uint32_t count = 0;
  std::array<std::uint32_t, wizard::kHumidifyWeekdays> starts{}, stops{};
  EXPECT_EQ(ops.getHumidifySchedule(count, starts, stops), 0);
  // The count is the number of weekdays, not the number of entries the printer listed.
  EXPECT_EQ(count, 7u);
  EXPECT_EQ(starts[0], 805u);
  EXPECT_EQ(stops[0], 1700u);
  EXPECT_EQ(starts[2], kNoTime);
  EXPECT_EQ(stops[6], kNoTime);

  starts[1] = 930;
  stops[1] = 1845;
  // With a count of 2 just days 0 and 1 are sent, though the arrays hold seven. The 805 from the
  // read goes back as 8:5.
  EXPECT_EQ(callsOf([&] { return ops.setHumidifySchedule(2, starts, stops); }),
            std::vector<std::string>{"update_humidify_schedule(count=2 0@8:5-17:0 1@9:30-18:45)"});
}

// The log file as the page makes it before the transfer.
std::unique_ptr<platform::StagedFile> madeFile(const std::string& path) {
  // Stays null when the file cannot be made. The expectation then marks the test as failed, but
  // the caller goes on with the null pointer.
  std::unique_ptr<platform::StagedFile> file;
  EXPECT_TRUE(isCreateFile(path, file)) << path;
  return file;
}

TEST_F(MaintenanceOperationsTest, LogGoesIntoTheFileAndAFailedOneIsRemoved) {
  const auto folder = std::filesystem::temp_directory_path() / ("mainte-log-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "log.bin").string();
  flat.logChunks = {{'E', 'd'}, {'G', 'e'}, {'!'}};
  int blocks = 0;
  // The file passes into getLog(), which owns it from here on; the callback is asked once for each
  // of the three chunks.
  EXPECT_EQ(callsOf([&] { return ops.getLog(madeFile(path), [&](int) { return ++blocks > 0; }); }),
            std::vector<std::string>{"fetch_log"});
  EXPECT_EQ(blocks, 3);
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "EdGe!");
  // The name must be free again, since isCreateFile() refuses one that is taken.
  std::filesystem::remove(path);

  flat.codes["fetch_log"] = 1006;
  EXPECT_EQ(ops.getLog(madeFile(path), [](int) { return true; }), 1006);
  // The partial file goes with the failed transfer, so no cut log can be taken for a whole one.
  EXPECT_FALSE(std::filesystem::exists(path));

  // A link at the file's name is not followed: no file is made, and what
  // the link names stays as it was.
  const auto elsewhere = folder / "elsewhere.txt";
  std::ofstream(elsewhere) << "kept";
  std::filesystem::create_symlink(elsewhere, path);
  std::unique_ptr<platform::StagedFile> file;
  EXPECT_FALSE(isCreateFile(path, file));
  // A refused check hands out no file object, so there is nothing that a later transfer could
  // write to.
  EXPECT_FALSE(file);
  std::ifstream kept(elsewhere);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "kept");
  EXPECT_TRUE(std::filesystem::is_symlink(path)) << "the link is not the program's to remove";

  // Without its file (one that could not be made) the save fails, with
  // nothing fetched and nothing at the name touched.
  flat.codes.clear();
  flat.calls.clear();
  EXPECT_EQ(ops.getLog(nullptr, [](int) { return true; }), QZBIDI_ERROR_OS_ERROR);
  // The missing file is noticed before the printer is opened, not after a long transfer.
  EXPECT_TRUE(flat.calls.empty()) << "nothing fetched";
  EXPECT_TRUE(std::filesystem::is_symlink(path));
  EXPECT_FALSE(isCreateFile((folder / "missing" / "log.bin").string(), file)) << "no file in a missing folder";
  std::filesystem::remove_all(folder);
}

// A program killed while the log arrives leaves nothing at the name: the
// log takes it only whole.
TEST_F(MaintenanceOperationsTest, AProgramKilledDuringTheTransferLeavesNoPartOfTheLog) {
  const auto folder = std::filesystem::temp_directory_path() / ("mainte-killed-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "log.bin").string();
  // The first chunk is large and a second one follows, so the kill comes when data has arrived but
  // the log is not complete.
  flat.logChunks = {std::vector<std::uint8_t>(5000, 'E'), {'d'}};
  // The signal ends the process that the bounded run works in, while the test goes on and looks at
  // the folder. SIGKILL cannot be caught, so no destructor gets to tidy up.
  const int result = vemra::testing::runBounded([&] {
    return ops.getLog(madeFile(path), [](int) {
      ::raise(SIGKILL);
      return true;
    });
  });
  EXPECT_EQ(result, vemra::testing::kStopped);
  // Stronger than checking the log's name: no temporary file with another name is left either.
  EXPECT_TRUE(std::filesystem::is_empty(folder));
  std::filesystem::remove_all(folder);
}

TEST_F(MaintenanceOperationsTest, ANamePutInTheLogsPlaceIsNeitherWrittenNorRemoved) {
  const auto folder = std::filesystem::temp_directory_path() / ("mainte-swap-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "log.bin").string();
  const auto other = folder / "other.txt";
  std::ofstream(other) << "kept";
  flat.logChunks = {{'E', 'd'}, {'G', 'e'}};
  // The transfer succeeds (the log is not where the name says: a failed
  // save) or fails (the name is not the program's to remove).
  for (const bool hard : {true, false}) {
    // With two kinds of link this makes four rounds, each with a file of its own made before the
    // swap.
    for (const int answer : {0, 1006}) {
      SCOPED_TRACE(std::string(hard ? "hard link, " : "symbolic link, ") + std::to_string(answer));
      flat.codes["fetch_log"] = answer;
      std::unique_ptr<platform::StagedFile> file = madeFile(path);
      // Between the page's check and the transfer the name becomes a link to
      // another file.
      std::filesystem::remove(path);
      if (hard) {
        std::filesystem::create_hard_link(other, path);
      } else {
        std::filesystem::create_symlink(other, path);
      }
      // A completed transfer still fails when the log cannot be found under its name. If the
      // transfer failed itself, its own code 1006 is kept.
      EXPECT_EQ(ops.getLog(std::move(file), [](int) { return true; }),
                answer == 0 ? QZBIDI_ERROR_OS_ERROR : answer);
      std::ifstream in(other, std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "kept") << "neither emptied nor written";
      // symlink_status() looks at the link itself; exists() on the path alone would follow it to
      // other.txt.
      EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(path))) << "the name stays";
      std::filesystem::remove(path);
    }
  }
  std::filesystem::remove_all(folder);
}

TEST_F(MaintenanceOperationsTest, LogThatDoesNotFitTheDiskFailsInsteadOfBeingCut) {
  const auto folder = std::filesystem::temp_directory_path() / ("mainte-full-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "log.bin").string();
  // Together 6000 bytes against a limit of 4096: the first chunk fits and the second runs past the
  // limit, so the failure comes in the middle of the log.
  flat.logChunks = {std::vector<std::uint8_t>(3000, 1), std::vector<std::uint8_t>(3000, 2)};
  // A file size limit stands in for a full disk: writes past it fail.
  struct sigaction ignore{}, old{};
  // By default SIGXFSZ would end the test program. Ignored, it lets the write return an error, as
  // a full disk does.
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &old);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  // Lowering just the soft limit allows it to be raised again without special rights.
  small.rlim_cur = 4096;
  setrlimit(RLIMIT_FSIZE, &small);
  const int code = ops.getLog(madeFile(path), [](int) { return true; });
  // The limit holds for the whole process, so it is lifted before the checks and on into later
  // tests.
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &old, nullptr);
  EXPECT_EQ(code, QZBIDI_ERROR_OS_ERROR);
  EXPECT_FALSE(std::filesystem::exists(path));
  std::filesystem::remove_all(folder);
}

TEST_F(MaintenanceOperationsTest, DemoModeTouchesNoPrinterAndGivesFixedValues) {
  state.demoMode = true;
  // Without a printer name, an operation that forgot the demo mode could not open a real queue
  // unnoticed.
  state.printer.clear();
  EXPECT_EQ(ops.getPrinterList(), (std::map<std::string, QZX_PRINTER_TYPE>{{"Virtual Printer", 0x40000008}}));
  EXPECT_EQ(ops.isOnline(), 0);
  // The highest possible requirement still passes, so no demo menu is blocked by the firmware
  // check.
  EXPECT_EQ(ops.isMainVersion(0xFFFFFFFF), 0);
  EXPECT_EQ(ops.resetColorAndSendCheckColor(true), 0);
  EXPECT_EQ(ops.resetFireAndSendCheckFire(3), 0);
  EXPECT_EQ(ops.sendCheckPos(true), 0);
  EXPECT_EQ(ops.sendCheckSameHead(2, true), 0);
  EXPECT_EQ(ops.resetFeedAndSendCheckFeed1(), 0);
  EXPECT_EQ(ops.sendCheckFeed2(), 0);
  // Starts at a value other than the demo's, so the 0 below must have been written by the call.
  std::int8_t x = 5;
  EXPECT_EQ(ops.getPositionX(x), 0);
  EXPECT_EQ(x, 0);
  std::uint8_t assign = 3, extension = 0;
  EXPECT_EQ(ops.getAssign(assign), 0);
  EXPECT_EQ(assign, 0);
  EXPECT_EQ(ops.getHumidifyExtension(extension), 0);
  EXPECT_EQ(extension, 1);
  int code = -1;
  EXPECT_EQ(ops.getHostname(code), "VEMRA");
  EXPECT_EQ(ops.getSerialCode(code), "A0000000");
  EXPECT_EQ(code, 0);
  std::uint32_t address = 0, mask = 0, gateway = 0;
  EXPECT_EQ(ops.getAddress(address, mask, gateway), 0);
  EXPECT_EQ((std::array<std::uint32_t, 3>{address, mask, gateway}),
            (std::array<std::uint32_t, 3>{0xC0A80000, 0xFFFFFF00, 0xCAA800FE}));
  int v[6] = {};
  EXPECT_EQ(ops.getVRate(v[0], v[1], v[2], v[3], v[4], v[5]), 0);
  EXPECT_EQ((std::array<int, 6>{v[0], v[1], v[2], v[3], v[4], v[5]}), (std::array<int, 6>{6, 6, 9, 9, 12, 12}));
  int first = 1;
  long long utc = 1, elapsed = 1;
  EXPECT_EQ(ops.getLocalTime(first, utc, elapsed), 0);
  EXPECT_EQ(first + utc + elapsed, 0);

  std::uint32_t count = 0;
  std::array<std::uint32_t, wizard::kCirculationEntries> times{};
  // The first flag starts at 0 and the rest at 7, which shows that the demo sets the first and
  // leaves the others alone.
  std::array<std::uint8_t, wizard::kCirculationEntries> longs{0, 7, 7, 7, 7, 7, 7, 7};
  EXPECT_EQ(ops.getCirculationSchedule(count, times, longs), 0);
  EXPECT_EQ(count, 6u);
  // Six times are in use, as the count says; the two places after them are 0, which would read as
  // midnight if the count were ignored.
  EXPECT_EQ(times, (std::array<std::uint32_t, 8>{0, 300, 600, 900, 1200, 1800, 0, 0}));
  EXPECT_EQ(longs, (std::array<std::uint8_t, 8>{1, 7, 7, 7, 7, 7, 7, 7})) << "other flags as the caller set them";
  EXPECT_EQ(ops.setCirculationSchedule(6, times, longs), 0);
  // 1800 becomes 4608, so demo callers have to treat the array as they would after a real store.
  EXPECT_EQ(times[5], 18u * 256) << "the demo still converts in place";

  std::array<std::uint32_t, wizard::kHumidifyWeekdays> starts{}, stops{};
  EXPECT_EQ(ops.getHumidifySchedule(count, starts, stops), 0);
  EXPECT_EQ(count, 7u);
  // Days without humidifying are kNoTime in both arrays, at the same indexes, while the three
  // others run from 900 to 1800.
  EXPECT_EQ(starts, (std::array<std::uint32_t, 7>{kNoTime, 900, kNoTime, 900, kNoTime, kNoTime, 900}));
  EXPECT_EQ(stops, (std::array<std::uint32_t, 7>{kNoTime, 1800, kNoTime, 1800, kNoTime, kNoTime, 1800}));

  // Setters report success and do nothing else; the two checks at the end of the test confirm that
  // nothing reached the printer or the print system.
  for (const auto& op : std::vector<std::function<int()>>{
           [&] { return ops.adjustColor(1); }, [&] { return ops.adjustFire(0, 1); },
           [&] { return ops.adjustPos(1, 1); }, [&] { return ops.adjustSameHead(0, 1); },
           [&] { return ops.setAssign(1); }, [&] { return ops.setHostname("x"); },
           [&] { return ops.setAddress(1, 2, 3); }, [&] { return ops.setHeadNo("6CA1234", 0); },
           [&] { return ops.setVRate(1, 0); }, [&] { return ops.adjustFeed(1, 1); },
           [&] { return ops.setBeltAndHead(1, 1); }, [&] { return ops.setBeltAndHead2(1, 1, 1, 1); },
           [&] { return ops.setLocalTime(1); }, [&] { return ops.resetCirculationSchedule(); },
           [&] { return ops.setHumidifySchedule(7, starts, stops); }, [&] { return ops.resetHumidifySchedule(); },
           [&] { return ops.setHumidifyExtension(2); }, [&] { return ops.adjustCRSpeed(); }}) {
    EXPECT_EQ(op(), 0);
  }
  int blocks = 0;
  // A null file, refused outside the demo, is accepted here. Blocks are counted just when the
  // reported value is 0, so another value would leave the count short.
  EXPECT_EQ(ops.getLog(nullptr, [&](int value) { return value == 0 && ++blocks > 0; }), 0);
  EXPECT_EQ(blocks, kDemoLogBlocks);
  EXPECT_EQ(pauses, kDemoLogBlocks);
  EXPECT_TRUE(flat.calls.empty());
  EXPECT_TRUE(print.sends.empty());
}

TEST_F(MaintenanceOperationsTest, ResetAllDoneClearsTheFourFlags) {
  // Each flag gets a value other than 0 first, so the reset has something to clear in all four.
  ops.setPosBack(1);
  ops.setFireDone(15);
  ops.setSameDone(3);
  ops.setVRateDone(7);
  ops.resetAllDone();
  EXPECT_EQ(ops.getPosBack() + ops.getFireDone() + ops.getSameDone() + ops.getVRateDone(), 0);
}

TEST(TimeSlots, ConvertBothWaysAndKeepNoTime) {
  // The hour goes to the upper byte and the minute to the lower: 18 * 256 + 30 = 4638.
  EXPECT_EQ(toSlot(1830), 18u * 256 + 30);
  EXPECT_EQ(toSlot(0), 0u);
  // The marker passes through both directions unchanged; split into hour and minute it would turn
  // into some other time.
  EXPECT_EQ(toSlot(kNoTime), kNoTime);
  EXPECT_EQ(toHourMinute(18 * 256 + 30), 1830u);
  EXPECT_EQ(toHourMinute(kNoTime), kNoTime);
  // Covers midnight, an hour of 0 with minutes, a time below ten and the last minute of the day.
  // 959, for one, becomes 9 * 256 + 59 = 2363 and then 959 again.
  for (std::uint32_t t : {0u, 5u, 959u, 1200u, 2359u}) EXPECT_EQ(toHourMinute(toSlot(t)), t);
}

}  // namespace
}  // namespace vemra::mainte

namespace vemra::mainte {
namespace {

TEST(DriverCustom, SetupModeOfTheDriverSettingsOrZero) {
  testing::MaintenanceFixture fixture;
  const auto folder = std::filesystem::temp_directory_path() / ("mainte-driver-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const char* old = std::getenv("VEMRA_DRIVER_DIR");
  // Copied at once, as the pointer from getenv() may no longer be valid after setenv().
  const std::string saved = old ? old : "";
  setenv("VEMRA_DRIVER_DIR", folder.c_str(), 1);
  EXPECT_EQ(fixture.ops.getDriverCustom(), 0) << "no settings file";
  std::ofstream(folder / "Vemra.plist")
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
         "<key>SetupMode</key><integer>5</integer></dict></plist>\n";
  // The same object gave 0 a moment ago, so the settings file is read at each call and not
  // remembered.
  EXPECT_EQ(fixture.ops.getDriverCustom(), 5);
  // A variable that was not set before is removed again instead of being left empty, so later
  // tests find the environment as it was.
  if (old) {
    setenv("VEMRA_DRIVER_DIR", saved.c_str(), 1);
  } else {
    unsetenv("VEMRA_DRIVER_DIR");
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace vemra::mainte
