// Each injected fault shows on the wire: a table of fault switches, the
// request that triggers them, and what a client then reads.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>

#include "emulator_test_support.h"
#include "printer_emulator.h"

using namespace emulator_test;
using vemra::emulator::EmulatorOptions;
using vemra::emulator::FaultPlan;
using vemra::emulator::parseFault;
using vemra::emulator::PrinterEmulator;

namespace {

// Every case has an address of its own, since tests run side by side:
// job-port cases from 127.0.0.70, control-port cases from 127.0.0.85.
template <typename Case, std::size_t N>
std::string caseAddress(int first, const Case (&cases)[N], const Case& c) {
  // The case is found again by its name because the test holds a copy from gtest, not the array's
  // element; names must therefore be unique within a table. "truncate" is at index 1 in the job
  // table, so it gets 127.0.0.71. The fourteen job cases take 70 to 83, which leaves room for one
  // more before the control cases begin at 85.
  for (std::size_t i = 0; i < N; ++i)
    if (std::string_view(cases[i].name) == c.name) return "127.0.0." + std::to_string(first + static_cast<int>(i));
  throw std::logic_error("unknown case");
}

// One job as read back from the wire. Records keep their order of arrival, each as its code and
// its payload without the 8-byte record header.
struct ReplyJob {
  std::uint32_t id = 0;
  std::vector<std::pair<std::uint16_t, Bytes>> records;
};

// Reply jobs of a frame's content, read by the layout: 32-byte start block
// (id at 8), "##" records, 16-byte end block.
std::vector<ReplyJob> jobsOf(const Bytes& content) {
  std::vector<ReplyJob> jobs;
  std::size_t pos = 0;
  // A job needs a whole start block that begins with 0x1B. Anything else ends the reading, so
  // empty content gives no jobs and trailing bytes are left out.
  while (pos + 32 <= content.size() && content[pos] == 0x1B) {
    ReplyJob job;
    job.id = be32At(content, pos + 8);
    pos += 32;
    // The first byte that is not '#' is taken as the start of the end block.
    while (pos < content.size() && content[pos] == '#') {
      // The code is big-endian after the two '#' bytes: 00 6E reads as 0x6E.
      const std::uint16_t code = static_cast<std::uint16_t>(content[pos + 2] << 8 | content[pos + 3]);
      const std::size_t length = be32At(content, pos + 4);
      job.records.emplace_back(code, Bytes(content.begin() + pos + 8, content.begin() + pos + 8 + length));
      // The length counts the payload alone, so the header's 8 bytes are added. A job with one
      // record of 100 bytes takes 32 + 108 + 16 = 156 bytes.
      pos += 8 + length;
    }
    // The end block is stepped over unread.
    pos += 16;
    jobs.push_back(std::move(job));
  }
  return jobs;
}

// Drops the 8-byte frame header. A shorter frame gives empty content, which jobsOf turns into no
// jobs, so the case fails on its count of jobs.
Bytes contentOf(const Bytes& frame) { return frame.size() < 8 ? Bytes{} : Bytes(frame.begin() + 8, frame.end()); }


// Request records, and the fill that makes each job 10240 bytes.
Bytes statusJob(std::uint32_t id) { return requestJob(id, hex("2323 00A4 00000008 0000000000000000"), 5696); }
// Two records go out, kMaint before the 0x4B request, and the cases expect two answers, 0x30 and
// then 0x40. The fill is 16 bytes less than in the other jobs to make room for the extra record.
Bytes hostNameJob(std::uint32_t id) {
  return requestJob(id, cat({kMaint, hex("2323 004B 00000008 0000000000000000")}), 5680);
}
Bytes eventLogJob(std::uint32_t id) { return requestJob(id, hex("2323 0023 00000008 0000000000000000"), 5696); }

// The name is also the gtest name and the key for the case's address, so it must be unique and
// made of letters, digits and underscores. The fault text may hold several switches, one a line.
struct JobCase {
  const char* name;
  const char* fault;
  Bytes (*request)(std::uint32_t id);
  // Reads what the emulator sent and checks the fault shows.
  std::function<void(Client&, std::uint32_t id)> check;
};

// Compares the sequence numbers, found at byte 4 of each payload, in the order they came, so a
// reordered log and a gap both show.
void expectLogSequences(Client& c, std::uint32_t, std::vector<std::uint32_t> sequences) {
  const auto jobs = jobsOf(contentOf(c.readFrame()));
  ASSERT_EQ(jobs.size(), 1u);
  std::vector<std::uint32_t> seen;
  for (const auto& [code, payload] : jobs[0].records) {
    EXPECT_EQ(code, 0x06);
    seen.push_back(be32At(payload, 4));
  }
  EXPECT_EQ(seen, sequences);
}

// Checks that use at() throw when a job or record is absent, which gtest reports as a failure of
// that case.
const JobCase kJobCases[] = {
    {"result", "0xA4:result=7", statusJob,
     [](Client& c, std::uint32_t) {
       const auto jobs = jobsOf(contentOf(c.readFrame()));
       ASSERT_EQ(jobs.size(), 1u);
       // The result is the first byte of the record's payload.
       EXPECT_EQ(jobs[0].records.at(0).second.at(0), 7);
     }},
    {"truncate", "0xA4:truncate=100", statusJob,
     [](Client& c, std::uint32_t) {
       const auto jobs = jobsOf(contentOf(c.readFrame()));
       ASSERT_EQ(jobs.size(), 1u);
       EXPECT_EQ(jobs[0].records.at(0).second.size(), 100u);
     }},
    {"wrong_code", "0xA4:wrong-code", statusJob,
     [](Client& c, std::uint32_t) { EXPECT_EQ(jobsOf(contentOf(c.readFrame())).at(0).records.at(0).first, 0x16E); }},
    {"wrong_code_given", "0xA4:wrong-code=0x57", statusJob,
     [](Client& c, std::uint32_t) { EXPECT_EQ(jobsOf(contentOf(c.readFrame())).at(0).records.at(0).first, 0x57); }},
    {"foreign_job_id", "0xA4:foreign-job-id", statusJob,
     [](Client& c, std::uint32_t id) {
       const auto jobs = jobsOf(contentOf(c.readFrame()));
       ASSERT_EQ(jobs.size(), 2u);
       // The foreign job comes first and the client's own second, so a client that simply takes
       // the first job gets the wrong one.
       EXPECT_NE(jobs[0].id, id);
       EXPECT_EQ(jobs[1].id, id);
       // 0x6E is the code that answers 0xA4; the wrong_code case above expects 0x16E, which is
       // this code plus 0x100.
       EXPECT_EQ(jobs[1].records.at(0).first, 0x6E);
     }},
    {"split_jobs", "0x4B:split-jobs", hostNameJob,
     [](Client& c, std::uint32_t id) {
       // One frame is read and must hold both jobs, one record in each; split_frames below needs
       // two frames for the same two records.
       const auto jobs = jobsOf(contentOf(c.readFrame()));
       ASSERT_EQ(jobs.size(), 2u);
       EXPECT_EQ(jobs[0].id, id);
       EXPECT_EQ(jobs[0].records.size(), 1u);
       EXPECT_EQ(jobs[0].records[0].first, 0x30);
       EXPECT_EQ(jobs[1].records.size(), 1u);
       EXPECT_EQ(jobs[1].records[0].first, 0x40);
     }},
    {"split_frames", "0x4B:split-frames", hostNameJob,
     [](Client& c, std::uint32_t) {
       const auto first = jobsOf(contentOf(c.readFrame()));
       const auto second = jobsOf(contentOf(c.readFrame()));
       ASSERT_EQ(first.size(), 1u);
       ASSERT_EQ(second.size(), 1u);
       EXPECT_EQ(first[0].records.at(0).first, 0x30);
       EXPECT_EQ(second[0].records.at(0).first, 0x40);
     }},
    {"split_jobs_and_frames", "0x4B:split-jobs\n0x4B:split-frames", hostNameJob,
     [](Client& c, std::uint32_t) {
       EXPECT_EQ(jobsOf(contentOf(c.readFrame())).at(0).records.at(0).first, 0x30);
       EXPECT_EQ(jobsOf(contentOf(c.readFrame())).at(0).records.at(0).first, 0x40);
     }},
    {"duplicate", "0xA4:duplicate", statusJob,
     [](Client& c, std::uint32_t) {
       // The record is repeated inside one job of one frame. On the control port the same switch
       // repeats the whole frame.
       const auto jobs = jobsOf(contentOf(c.readFrame()));
       ASSERT_EQ(jobs.at(0).records.size(), 2u);
       EXPECT_EQ(jobs[0].records[0], jobs[0].records[1]);
     }},
    {"log_out_of_order", "0x23:log-out-of-order", eventLogJob,
     [](Client& c, std::uint32_t id) { expectLogSequences(c, id, {2, 1, 0}); }},
    {"log_missing", "0x23:log-missing=1", eventLogJob,
     [](Client& c, std::uint32_t id) { expectLogSequences(c, id, {0, 2}); }},
    {"silence", "0xA4:silence", statusJob,
     [](Client& c, std::uint32_t) { EXPECT_FALSE(c.closedWithin(300)) << "held open without a byte"; }},
    {"close", "0xA4:close", statusJob, [](Client& c, std::uint32_t) { EXPECT_TRUE(c.closedWithin(2000)); }},
    {"refuse_maintenance", "refuse-maintenance=4", hostNameJob,
     [](Client& c, std::uint32_t) {
       const auto jobs = jobsOf(contentOf(c.readFrame()));
       ASSERT_EQ(jobs.at(0).records.size(), 2u);
       // Both answers carry the 4 given in the switch as a big-endian number, followed by twelve
       // zero bytes.
       EXPECT_EQ(jobs[0].records[0], std::make_pair(std::uint16_t{0x30}, hex("00000004 000000000000000000000000")));
       EXPECT_EQ(jobs[0].records[1], std::make_pair(std::uint16_t{0x40}, hex("00000004 000000000000000000000000")));
     }},
};

// Found by gtest through the type's namespace; without it a failing case would be printed as the
// raw bytes of the struct.
void PrintTo(const JobCase& c, std::ostream* os) { *os << c.name; }

class JobPortFault : public ::testing::TestWithParam<JobCase> {};

TEST_P(JobPortFault, ShowsOnTheWire) {
  const JobCase& c = GetParam();
  const std::string address = caseAddress(70, kJobCases, c);
  EmulatorOptions options;
  options.address = address;
  options.rawPort = 0;
  std::string faults = c.fault;
  // Splits the text at line breaks. For "0x4B:split-jobs\n0x4B:split-frames" the first pass takes
  // 0 to 15 and the second 16 to 33; start then becomes 34, past the size of 33, and the loop
  // ends. Without a line break, the min turns npos into the end of the text.
  for (std::size_t start = 0; start <= faults.size();) {
    const std::size_t end = std::min(faults.find('\n', start), faults.size());
    options.faults.add(parseFault(faults.substr(start, end - start)));
    start = end + 1;
  }
  PrinterEmulator emulator(options);
  // The state is set before start(), so no client can meet the emulator without its log.
  emulator.core().editState([](auto& s) {
    // Ten bytes in chunks of 4 go out as 4, 4 and 2. The log cases build on this: out of order
    // expects 2, 1, 0, and log-missing=1 leaves 0 and 2.
    s.eventLog = Bytes(10, 0x45);
    s.eventLogChunk = 4;  // three chunks: sequences 0, 1, 2
  });
  emulator.start();

  Client client(address, 48000);
  // The same id goes into the request and to the check, which can then tell the client's own job
  // from a foreign one.
  const std::uint32_t id = clockJobId();
  client.send(jobFrame(c.request(id)));
  c.check(client, id);
  // Read only after the check has seen the effect, so the request has been handled by then.
  // Silence and close must leave an entry too, though they send no reply.
  const auto entries = emulator.journal().entries();
  ASSERT_FALSE(entries.empty());
  EXPECT_FALSE(entries.back()["faults"].empty()) << "the journal names the fault";
}

INSTANTIATE_TEST_SUITE_P(Faults, JobPortFault, ::testing::ValuesIn(kJobCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Needs no request of its own, since all control cases send the same one, and its fault is a
// single switch, not a list of lines.
struct ControlCase {
  const char* name;
  const char* fault;
  std::function<void(Client&)> check;
};

// A good reply is 4040, the code 010D (the request's 000D plus 0x100), a 4-byte length and the
// content. Hence wrong_code looks for 000D in the header, truncate for a length of 0000000A, and
// result for the first byte after the 8 of the header.
const ControlCase kControlCases[] = {
    {"result", "control:0x0D:result=3", [](Client& c) { EXPECT_EQ(c.readFrame().at(8), 3); }},
    {"truncate", "control:0x0D:truncate=10",
     [](Client& c) { EXPECT_BYTES(c.read(8), hex("4040 010D 0000000A")); }},
    {"wrong_code", "control:0x0D:wrong-code", [](Client& c) { EXPECT_BYTES(c.read(4), hex("4040 000D")); }},
    {"duplicate", "control:0x0D:duplicate",
     [](Client& c) {
       const Bytes first = c.readFrame();
       // 728 is the 8-byte header plus the content of 0x2D0, or 720, bytes.
       EXPECT_EQ(first.size(), 728u);
       EXPECT_EQ(c.readFrame(), first);
     }},
    {"split_frames", "control:0x0D:split-frames",
     [](Client& c) {
       // The frame comes in two writes with a pause: one read gets only its first half.
       const Bytes first = c.readOnce(1024);
       // 364 is half of 728. The check needs a single read here, as one that waited for the full
       // frame would hide the pause.
       EXPECT_EQ(first.size(), 364u);
       const Bytes second = c.read(728 - first.size());
       // Yields the header only when both halves add up to 728 bytes; otherwise the empty value
       // fails the comparison.
       EXPECT_BYTES(cat({first, second}).size() == 728 ? Bytes(first.begin(), first.begin() + 8) : Bytes{},
                    hex("4040 010D 000002D0"));
     }},
    {"silence", "control:0x0D:silence", [](Client& c) { EXPECT_FALSE(c.closedWithin(300)); }},
    {"close", "control:0x0D:close", [](Client& c) { EXPECT_TRUE(c.closedWithin(2000)); }},
};

void PrintTo(const ControlCase& c, std::ostream* os) { *os << c.name; }

class ControlPortFault : public ::testing::TestWithParam<ControlCase> {};

TEST_P(ControlPortFault, ShowsOnTheWire) {
  const ControlCase& c = GetParam();
  const std::string address = caseAddress(85, kControlCases, c);
  EmulatorOptions options;
  options.address = address;
  options.rawPort = 0;
  options.faults.add(parseFault(c.fault));
  PrinterEmulator emulator(options);
  emulator.start();
  Client client(address, 48001);
  // The content is four zero bytes, as the length of 4 says. This is the 0x0D request that every
  // switch in the table names.
  client.send(hex("4040 000D 00000004 00000000"));
  c.check(client);
}

INSTANTIATE_TEST_SUITE_P(Faults, ControlPortFault, ::testing::ValuesIn(kControlCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FaultSwitches, ReadFromTextAndScenarioFiles) {
  // describe() gives a normal form: the port is written out, job when none was given, and codes
  // are in lower case without leading zeros, so 0x0D becomes 0xd.
  EXPECT_EQ(parseFault("0xA4:truncate=100").describe(), "job:0xa4:truncate=100");
  EXPECT_EQ(parseFault("control:0x0D:wrong-code").describe(), "control:0xd:wrong-code");
  // This switch needs neither code nor value: it is tied to request 0x16 and takes 4 by default.
  EXPECT_EQ(parseFault("refuse-maintenance").describe(), "job:0x16:refuse-maintenance=4");
  EXPECT_THROW(parseFault("0xA4:result"), std::invalid_argument) << "result needs a value";
  EXPECT_THROW(parseFault("truncate=3"), std::invalid_argument) << "needs a request code";
  EXPECT_THROW(parseFault("0xA4:explode"), std::invalid_argument);
  EXPECT_THROW(parseFault("0xZZ:close"), std::invalid_argument);

  // The process id keeps test processes that run side by side from writing the same file.
  const std::string path = ::testing::TempDir() + "emulator-scenario-" + std::to_string(::getpid()) + ".txt";
  {
    // The inner block closes the stream, so the text is on disk before the plan reads it.
    std::ofstream out(path);
    out << "# a printer that refuses everything\n\nrefuse-maintenance=9\n  0x23:log-missing=2\n";
  }
  FaultPlan plan;
  plan.addScenarioFile(path);
  // Of the four lines, the comment and the empty one do not count, and the indented one is read
  // like any other.
  ASSERT_EQ(plan.all().size(), 2u);
  EXPECT_EQ(plan.all()[1].describe(), "job:0x23:log-missing=2");
  {
    std::ofstream out(path);
    // Opening the file again replaces its content; the first line is valid, so only the second can
    // be refused.
    out << "0x23:log-missing=2\nbogus\n";
  }
  try {
    FaultPlan bad;
    bad.addScenarioFile(path);
    FAIL() << "a bad line is refused";
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find(":2:"), std::string::npos) << e.what();
  }
  std::remove(path.c_str());
}

}  // namespace
