// Circulation and humidify schedules: payloads written by hand, reply decoding
// with its checks and the JSON forms.
#include "comm/schedules.h"

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "comm/error.h"
#include "error_code_of.h"
#include "wire_bytes.h"

namespace QzBidi::commands {
namespace {

using test::Bytes;
using test::Join;
using test::Zeros;


qzbidi_circulation_schedule_tag circulation(std::initializer_list<qzbidi_circulation_entry_tag> entries,
                                            int count = -1) {
  qzbidi_circulation_schedule_tag s{};
  for (const auto& e : entries) s.entries[s.count++] = e;
  if (count >= 0) s.count = static_cast<std::uint8_t>(count);
  return s;
}

qzbidi_humidify_schedule_tag humidify(std::initializer_list<qzbidi_humidify_weekday_tag> days, int count = -1) {
  qzbidi_humidify_schedule_tag s{};
  for (const auto& d : days) s.weekdays[s.count++] = d;
  if (count >= 0) s.count = static_cast<std::uint8_t>(count);
  return s;
}

TEST(CirculationSchedule, EmptyScheduleIsOneEntryWithNoTime) {
  EXPECT_EQ(UpdateCirculationSchedule(circulation({})).CreateRequestPayload(),
            (Bytes{0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0xFF, 0xFF}));
  // The same entry coming back reads as an empty schedule.
  const auto fetched = FetchCirculationSchedule().ParseResponse(Bytes{0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0xFF, 0xFF});
  EXPECT_EQ(fetched.schedule.count, 0);
  EXPECT_EQ(nlohmann::json(fetched).dump(), "{}");
}

TEST(CirculationSchedule, RequestChecks) {
  const struct {
    const char* what;
    qzbidi_circulation_schedule_tag schedule;
    std::int32_t code;
  } cases[] = {
      {"eight entries", circulation({}, 8), 1000},  // all zero: kind 0
      {"nine entries", circulation({{1, 1, 1}}, 9), 1000},
      {"kind 3", circulation({{1, 1, 3}}), 1000},
      {"hour 24", circulation({{24, 0, 1}}), 1000},
      {"minute 60", circulation({{0, 60, 2}}), 1000},
      {"23:59 long", circulation({{23, 59, 2}}), 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(test::CodeOf([&] { UpdateCirculationSchedule(c.schedule).CreateRequestPayload(); }), c.code) << c.what;
  }
}

TEST(CirculationSchedule, ReplyDecodingAndJson) {
  const Bytes reply = {0, 0, 0, 0, 3, 0, 0, 0, 1, 0, 6, 30, 2, 0, 18, 5, 1, 0, 6, 30};
  const auto fetched = FetchCirculationSchedule().ParseResponse(reply);
  EXPECT_EQ(fetched.schedule.count, 3);
  EXPECT_EQ(nlohmann::json(fetched).dump(), R"({"06:30":"normal","18:05":"long"})")
      << "the later of two equal times wins";

  const struct {
    const char* what;
    Bytes reply;
    std::int32_t code;
  } bad[] = {
      {"count 9", {0, 0, 0, 0, 9, 0, 0, 0}, 1006},
      {"count beyond the reply", {0, 0, 0, 0, 2, 0, 0, 0, 1, 0, 6, 30, 1, 0, 6}, 1006},
      {"kind 3", {0, 0, 0, 0, 1, 0, 0, 0, 3, 0, 6, 30}, 1000},
      {"hour 24", {0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0}, 1006},
      {"only a result word", {0, 0, 0, 0}, 1006},
  };
  for (const auto& c : bad) EXPECT_EQ(test::CodeOf([&] { FetchCirculationSchedule().ParseResponse(c.reply); }), c.code) << c.what;
}

TEST(HumidifySchedule, EmptyScheduleIsOneEntryForNoWeekday) {
  EXPECT_EQ(UpdateHumidifySchedule(humidify({})).CreateRequestPayload(),
            (Bytes{0x01, 0, 0, 0, 0, 0, 0, 0, 0x01, 0xFF, 0, 0, 0, 0, 0, 0}));
}

TEST(HumidifySchedule, RequestChecks) {
  const struct {
    const char* what;
    qzbidi_humidify_schedule_tag schedule;
    std::int32_t code;
  } cases[] = {
      {"count 8 does not fit the seven slots", humidify({{0, 9, 0, 10, 0}}, 8), 1000},
      {"weekday 7", humidify({{7, 9, 0, 10, 0}}), 1000},
      {"weekday -1", humidify({{static_cast<std::uint32_t>(-1), 9, 0, 10, 0}}), 1000},
      {"weekday 255", humidify({{255, 9, 0, 10, 0}}), 0},
      {"start hour 24", humidify({{1, 24, 0, 10, 0}}), 1006},
      {"stop minute 60", humidify({{1, 9, 0, 10, 60}}), 1006},
      {"start hour 255", humidify({{1, 255, 255, 10, 0}}), 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(test::CodeOf([&] { UpdateHumidifySchedule(c.schedule).CreateRequestPayload(); }), c.code) << c.what;
  }
  EXPECT_EQ(UpdateHumidifySchedule(humidify({{6, 255, 255, 8, 15}})).CreateRequestPayload(),
            (Bytes{1, 0, 0, 0, 0, 0, 0, 0, 1, 6, 255, 255, 8, 15, 0, 0}));
}

Bytes humidifyReply(std::initializer_list<Bytes> entries) {
  Bytes reply = Zeros(8);
  for (const auto& e : entries) reply.insert(reply.end(), e.begin(), e.end());
  reply.resize(64, 0);
  return reply;
}

TEST(HumidifySchedule, ReplyDecodingAndJson) {
  const Bytes reply = humidifyReply({{0, 2, 9, 0, 17, 30, 0, 0},
                                     {0, 3, 255, 255, 12, 0, 0, 0},
                                     {0, 4, 1, 2, 3, 4, 0, 0},
                                     {0, 5, 1, 2, 3, 4, 0, 0},
                                     {0, 6, 1, 2, 3, 4, 0, 0},
                                     {0, 0, 1, 2, 3, 4, 0, 0},
                                     {0, 1, 1, 2, 3, 4, 0, 0}});
  const auto fetched = FetchHumidifySchedule().ParseResponse(reply);
  EXPECT_EQ(fetched.schedule.count, 7);
  const nlohmann::json j = fetched;
  EXPECT_EQ(j["2"], "09:00,17:30");
  EXPECT_EQ(j["3"], ",12:00") << "an unset time is empty text";

  const Bytes ends = humidifyReply({{0, 2, 9, 0, 17, 30, 0, 0}, {0, 3, 9, 0, 17, 30, 0, 0}, {0, 255, 0, 0, 0, 0, 0, 0}});
  EXPECT_EQ(nlohmann::json(FetchHumidifySchedule().ParseResponse(ends)).dump(), "{}")
      << "a weekday 255 entry empties the schedule though earlier entries were valid";

  EXPECT_EQ(test::CodeOf([] { FetchHumidifySchedule().ParseResponse(Zeros(63)); }), 1006);
  EXPECT_EQ(test::CodeOf([] { FetchHumidifySchedule().ParseResponse(humidifyReply({{0, 7, 0, 0, 0, 0, 0, 0}})); }), 1000);
  EXPECT_EQ(test::CodeOf([] { FetchHumidifySchedule().ParseResponse(humidifyReply({{0, 1, 0, 60, 0, 0, 0, 0}})); }), 1006);
}

TEST(HumidifyExtension, SettingGoesInTheFirstByteAndComesBackAfterTheResult) {
  EXPECT_EQ(UpdateHumidifyExtension(2).CreateRequestPayload(), (Bytes{2, 0, 0, 0, 0, 0, 0, 0}));
  const auto fetched = FetchHumidifyExtension().ParseResponse(Bytes{0, 0, 0, 0, 3, 0, 0, 0});
  EXPECT_EQ(fetched.setting, 3u);
  EXPECT_EQ(test::CodeOf([] { FetchHumidifyExtension().ParseResponse(Bytes{0, 0, 0, 0, 0}); }), 1006);
}

}  // namespace
}  // namespace QzBidi::commands
