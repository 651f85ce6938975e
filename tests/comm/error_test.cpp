// Communication errors: codes of the factories, the fixed texts, pass-through
// of printer results and the two checking operations.
#include "comm/error.h"

#include <gtest/gtest.h>

#include <cstring>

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

}  // namespace
}  // namespace QzBidi
