// Communication errors: codes of the factories, the fixed texts, pass-through
// of printer results, the two checking operations, and the texts made at run
// time that a caller may keep.
#include "comm/error.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace QzBidi {
namespace {

struct FactoryCase {
  Error (*make)(const char*);
  std::int32_t code;
};

constexpr FactoryCase kFactories[] = {
    {&Error::InvalidArgument, 1000},    {&Error::PrinterNotFound, 1001}, {&Error::UnsupportedPrinter, 1002},
    {&Error::PrinterNotConnected, 1003}, {&Error::AccessDenied, 1004},    {&Error::Timeout, 1005},
    {&Error::IncorrectResponse, 1006},   {&Error::OutOfMemory, 1007},     {&Error::OsError, 1008},
    {&Error::UsbPortBusy, 1009},         {&Error::SystemError, 1010},     {&Error::CommunicationError, 1011},
    {&Error::Unknown, -1},
};

TEST(Error, EachFactoryGivesItsCodeAndTheOneFixedText) {
  static const char kNote[] = "note";
  for (const auto& c : kFactories) {
    const Error e = c.make(nullptr);
    EXPECT_EQ(static_cast<std::int32_t>(e.Code()), c.code);
    EXPECT_STREQ(e.what(), "QzBidi error");
    EXPECT_EQ(e.Message(), nullptr);
    EXPECT_EQ(c.make(kNote).Message(), kNote) << "the message is kept by pointer, not copied";
  }
}

TEST(Error, PrinterResultsPassThroughUnchanged) {
  EXPECT_EQ(static_cast<std::int32_t>(Error::FromResponseCode(7).Code()), 7);
  EXPECT_EQ(Error::FromResponseCode(1003).Code(), ErrorCode::PrinterNotConnected);
  EXPECT_EQ(static_cast<std::uint32_t>(Error::FromResponseCode(0xFFFFFFF0u).Code()), 0xFFFFFFF0u);
  EXPECT_EQ(Error::FromResponseCode(7).Message(), nullptr);
}

TEST(Error, VerifyHelpersThrowOnlyWhenTheCheckFails) {
  EXPECT_NO_THROW(Error::VerifyArgument(true));
  EXPECT_NO_THROW(Error::VerifyResponse(true));
  try {
    Error::VerifyArgument(false);
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.Code(), ErrorCode::InvalidArgument);
  }
  try {
    Error::VerifyResponse(false);
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.Code(), ErrorCode::IncorrectResponse);
    EXPECT_EQ(e.Message(), nullptr);
  }
}

TEST(Error, CodeTextIsTheSameForEveryCode) {
  EXPECT_STREQ(ErrorCodeToString(ErrorCode::Timeout), "QzBidi error");
  EXPECT_STREQ(ErrorCodeToString(ErrorCode::Unknown), "QzBidi error");
}

TEST(Error, TransportExceptionsCarryTheirTexts) {
  EXPECT_STREQ(communications::TimeoutException().what(), "Timeout");
  EXPECT_STREQ(communications::TimeoutException(communications::kTimeoutNoDataToRead).what(),
               "Timeout: no data to read.");
  EXPECT_STREQ(communications::UsbPortBusyException().what(), "USB port busy");
  // Both are runtime errors but not QzBidi::Error, so the job client can tell them apart.
  const std::runtime_error& base = communications::TimeoutException();
  EXPECT_EQ(dynamic_cast<const Error*>(&base), nullptr);
}

TEST(LastingMessage, TheSameTextIsHandedOutOnceAndALongOneGetsTheFallback) {
  const char* first = LastingMessage("the host name a.example did not resolve", "fallback");
  EXPECT_STREQ(first, "the host name a.example did not resolve");
  EXPECT_EQ(LastingMessage(std::string("the host name a.example did not resolve"), "fallback"), first);
  const char* other = LastingMessage("the host name b.example did not resolve", "fallback");
  EXPECT_STREQ(other, "the host name b.example did not resolve");
  EXPECT_STREQ(first, "the host name a.example did not resolve") << "a later text leaves it in place";
  static const char kFallback[] = "fallback";
  EXPECT_EQ(LastingMessage(std::string(kLastingMessageSize, 'x'), kFallback), std::string(kLastingMessageSize, 'x'));
  EXPECT_EQ(LastingMessage(std::string(kLastingMessageSize + 1, 'x'), kFallback), kFallback);
}

// A text handed out before the process ends is still the same text in what
// runs at its exit, after the process's statics are destroyed: the exit
// handler here is registered before the first text is made, so it runs after
// anything the making registered.
const char* keptAtExit = nullptr;

TEST(LastingMessage, AKeptTextIsReadableAtExit) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::atexit([] {
      const bool same = keptAtExit != nullptr &&
                        std::strcmp(keptAtExit, "the host name kept-at-exit.example did not resolve") == 0 &&
                        LastingMessage("the host name kept-at-exit.example did not resolve", nullptr) == keptAtExit;
      ::_exit(same ? 0 : 3);
    });
    keptAtExit = LastingMessage("the host name kept-at-exit.example did not resolve", nullptr);
    std::exit(4);  // the handler decides the status
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

}  // namespace
}  // namespace QzBidi
