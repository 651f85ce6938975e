// The library's resolver over a name server that hangs (getaddrinfo of
// hung_getaddrinfo.c, preloaded into the program these tests start): a good
// name is not held behind hung ones, a program ends at once with a lookup
// hung, a child made by fork resolves, and libVemraApi unloaded after calls
// on hung names neither waits for their lookups nor breaks when one returns.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How long a program may take to end once it has left main. It ends in a few
// milliseconds; a program that waits for a hung lookup waits two minutes.
constexpr milliseconds kPromptEnd{3000};

struct ProgramRun {
  bool ended = false;           // ended by itself within its bound
  int exitCode = -1;            // its exit code, -1 when killed by a signal
  std::map<std::string, std::string> said;  // what it said: the first word of each line, and the rest
  milliseconds exitTook{-1};    // from leaving main until it had ended
};

// Runs the hung-lookup program in `mode`, the hung name server preloaded,
// for at most `bound` (after which it is killed, with any child of its own).
ProgramRun RunHungLookupProgram(const std::string& mode, std::chrono::seconds bound = std::chrono::seconds(30)) {
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return {};
  std::vector<std::string> environment{std::string("LD_PRELOAD=") + VEMRA_HUNG_GETADDRINFO};
  for (char** e = environ; *e != nullptr; ++e)
    if (!std::string_view(*e).starts_with("LD_PRELOAD=")) environment.emplace_back(*e);
  std::vector<char*> envp;
  for (auto& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string program = VEMRA_HUNG_LOOKUP_PROGRAM, modeArgument = mode;
  char* argv[] = {program.data(), modeArgument.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);  // its own group, killed whole
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, argv[0], &actions, &attributes, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(out[1]);
  ProgramRun run;
  if (spawned != 0) {
    ::close(out[0]);
    return run;
  }
  // Everything it says until its output closes (when it, and any child, ended).
  std::string text;
  const auto until = Clock::now() + bound;
  for (;;) {
    const auto left = std::chrono::duration_cast<milliseconds>(until - Clock::now()).count();
    pollfd p{out[0], POLLIN, 0};
    if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) break;
    char buffer[4096];
    const ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n <= 0) {
      run.ended = n == 0;
      break;
    }
    text.append(buffer, static_cast<std::size_t>(n));
  }
  const auto endedAt = Clock::now();
  ::close(out[0]);
  if (!run.ended) ::kill(-pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const auto space = line.find(' ');
    run.said[line.substr(0, space)] = space == std::string::npos ? "" : line.substr(space + 1);
  }
  if (run.ended && run.said.contains("leaving"))
    run.exitTook = std::chrono::duration_cast<milliseconds>(
        endedAt - Clock::time_point(Clock::duration(std::stoll(run.said["leaving"]))));
  return run;
}

// Says what the program said, for a failure's message.
std::string Said(const ProgramRun& run) {
  std::string text;
  for (const auto& [key, value] : run.said) text += key + " " + value + "\n";
  return text;
}

// Four lookups hang; a name the name server answers at once is answered at
// once, not after one of them.
TEST(SystemResolver, AGoodNameBesideFourHungLookupsResolvesAtOnce) {
  ProgramRun run = RunHungLookupProgram("beside");
  ASSERT_TRUE(run.ended) << Said(run);
  for (const char* hung : {"hung0", "hung1", "hung2", "hung3"})
    EXPECT_EQ(run.said[hung], "-1 held 1") << hung << " was left under way, inside getaddrinfo";
  EXPECT_EQ(run.said["good"], "1") << Said(run);
  EXPECT_LT(std::stoll(run.said["good_ms"]), 2000) << "the good name did not wait for the hung ones";
}

// A program that gave up on a name whose lookup hangs ends when it leaves
// main, and what it wrote comes out.
TEST(SystemResolver, AProgramEndsAtOnceWithALookupHung) {
  ProgramRun run = RunHungLookupProgram("exit");
  ASSERT_TRUE(run.ended) << "the program waited for the lookup at its exit\n" << Said(run);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.said["hung"], "-1 held 1");
  EXPECT_GE(run.exitTook.count(), 0) << "its output, written last, came out";
  EXPECT_LT(run.exitTook, kPromptEnd);
}

// A child made by fork while its parent's lookup hangs looks the name up
// itself, resolves it, and ends though a lookup of its own hangs; so does
// the parent.
TEST(SystemResolver, AForkedChildResolvesWhileItsParentsLookupHangs) {
  ProgramRun run = RunHungLookupProgram("fork");
  ASSERT_TRUE(run.ended) << Said(run);
  EXPECT_EQ(run.said["parent"], "-1 held 1");
  EXPECT_EQ(run.said["child"], "1") << "the child resolved the name its parent's lookup holds";
  EXPECT_EQ(run.said["child_hung"], "-1");
  EXPECT_EQ(run.said["child_exit"], "0") << "the child ended by itself";
  EXPECT_GE(run.exitTook.count(), 0);
  EXPECT_LT(run.exitTook, kPromptEnd);
}

// libVemraApi as a plug-in: after two calls that met hung names (each 1005
// at the resolver's budget, with its text), dlclose returns at once; a lookup
// let go afterwards returns into the library's code unharmed; the program
// ends at once with the other lookup still hung.
TEST(LibraryUnload, NeitherDlcloseNorExitWaitsForAHungLookup) {
  ProgramRun run = RunHungLookupProgram("unload");
  ASSERT_TRUE(run.ended) << Said(run);
  EXPECT_EQ(run.exitCode, 0) << Said(run);
  EXPECT_EQ(run.said["call_unload"], "1005 the host name unload.hung.test did not resolve") << Said(run);
  EXPECT_EQ(run.said["call_exit"], "1005 the host name exit.hung.test did not resolve");
  ASSERT_TRUE(run.said.contains("dlclose")) << Said(run);
  const std::string closed = run.said["dlclose"];
  EXPECT_TRUE(closed.starts_with("0 dlclose_ms ")) << closed;
  EXPECT_LT(std::stoll(closed.substr(closed.rfind(' ') + 1)), 1000) << "dlclose waited for a lookup";
  EXPECT_EQ(run.said["late_lookup_returned"], "1");
  EXPECT_EQ(run.said["late_lookup_thread_ended"], "1");
  EXPECT_GE(run.exitTook.count(), 0);
  EXPECT_LT(run.exitTook, kPromptEnd);
}

}  // namespace
