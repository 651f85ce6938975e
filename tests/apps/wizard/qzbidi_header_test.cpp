// The flat printer interface's records as C clients and the library lay them
// out: field order, sizes and the block list entry shared with the commands.
#include <gtest/gtest.h>

#include <cstddef>
#include <type_traits>

#include "comm/eeprom_blocks.h"
#include "qzbidi.h"

namespace {

// Error record: code first, then a text the caller never frees.
static_assert(offsetof(qzbidi_error_tag, code) == 0);
static_assert(std::is_same_v<decltype(qzbidi_error_tag::code), int>);
static_assert(std::is_same_v<decltype(qzbidi_error_tag::what), const char*>);

// Bytes result: {size, data}.
static_assert(offsetof(qzbidi_bytes_tag, size) == 0);
static_assert(offsetof(qzbidi_bytes_tag, data) == sizeof(std::size_t));
static_assert(std::is_same_v<decltype(qzbidi_bytes_tag::data), std::uint8_t*>);

// Address set: twelve bytes sent to the printer in field order.
static_assert(sizeof(qzbidi_ipv4_address_set_tag) == 12);
static_assert(offsetof(qzbidi_ipv4_address_set_tag, address) == 0);
static_assert(offsetof(qzbidi_ipv4_address_set_tag, mask) == 4);
static_assert(offsetof(qzbidi_ipv4_address_set_tag, gateway) == 8);
// The unimplemented address fetch returns it by value: at most 16 bytes.
static_assert(sizeof(qzbidi_fetch_ipv4_address(nullptr, nullptr)) <= 16);

// Firmware component: type, flag, version, size, data, in that order.
static_assert(std::is_same_v<decltype(qzbidi_firmware_tag::type), std::uint32_t>);
static_assert(std::is_same_v<decltype(qzbidi_firmware_tag::flag), std::uint8_t>);
static_assert(std::is_same_v<decltype(qzbidi_firmware_tag::version), std::uint32_t>);
static_assert(std::is_same_v<decltype(qzbidi_firmware_tag::size), std::uint32_t>);
static_assert(std::is_same_v<decltype(qzbidi_firmware_tag::data), const std::uint8_t*>);
static_assert(offsetof(qzbidi_firmware_tag, type) < offsetof(qzbidi_firmware_tag, flag));
static_assert(offsetof(qzbidi_firmware_tag, flag) < offsetof(qzbidi_firmware_tag, version));
static_assert(offsetof(qzbidi_firmware_tag, version) < offsetof(qzbidi_firmware_tag, size));
static_assert(offsetof(qzbidi_firmware_tag, size) < offsetof(qzbidi_firmware_tag, data));

// Schedules: a count, then room for 8 circulation entries or 7 weekdays.
static_assert(offsetof(qzbidi_circulation_schedule_tag, count) == 0);
static_assert(std::extent_v<decltype(qzbidi_circulation_schedule_tag::entries)> == 8);
static_assert(offsetof(qzbidi_circulation_entry_tag, hour) < offsetof(qzbidi_circulation_entry_tag, minute));
static_assert(offsetof(qzbidi_circulation_entry_tag, minute) < offsetof(qzbidi_circulation_entry_tag, kind));
static_assert(std::is_same_v<decltype(qzbidi_circulation_entry_tag::kind), std::uint32_t>);
static_assert(offsetof(qzbidi_humidify_schedule_tag, count) == 0);
static_assert(std::extent_v<decltype(qzbidi_humidify_schedule_tag::weekdays)> == 7);
static_assert(std::is_same_v<decltype(qzbidi_humidify_weekday_tag::weekday), std::uint32_t>);
static_assert(offsetof(qzbidi_humidify_weekday_tag, start_hour) == 4);
static_assert(offsetof(qzbidi_humidify_weekday_tag, start_minute) == 5);
static_assert(offsetof(qzbidi_humidify_weekday_tag, stop_hour) == 6);
static_assert(offsetof(qzbidi_humidify_weekday_tag, stop_minute) == 7);

// Value types carried as words or bytes.
static_assert(sizeof(qzbidi_humidify_extension_t) == 4);
static_assert(sizeof(qzbidi_ip_address_configuration_t) == sizeof(int));
static_assert(sizeof(qzbidi_print_head_t) == sizeof(int));

// EEPROM block list entry: 16 bytes, laid out as the library's own entry so
// that the list is handed out by a plain copy.
static_assert(sizeof(qzbidi_eeprom_block_info_tag) == 16);
static_assert(offsetof(qzbidi_eeprom_block_info_tag, first) == 0);
static_assert(offsetof(qzbidi_eeprom_block_info_tag, second) == 4);
static_assert(offsetof(qzbidi_eeprom_block_info_tag, third) == 8);
static_assert(sizeof(QzBidi::EepromBlockInfo) == sizeof(qzbidi_eeprom_block_info_tag));
static_assert(offsetof(QzBidi::EepromBlockInfo, first) == offsetof(qzbidi_eeprom_block_info_tag, first));
static_assert(offsetof(QzBidi::EepromBlockInfo, second) == offsetof(qzbidi_eeprom_block_info_tag, second));
static_assert(offsetof(QzBidi::EepromBlockInfo, third) == offsetof(qzbidi_eeprom_block_info_tag, third));
static_assert(offsetof(qzbidi_eeprom_block_info_list_tag, count) == 0);
static_assert(offsetof(qzbidi_eeprom_block_info_list_tag, items) == sizeof(std::size_t));

// EEPROM block: the 8-byte header, then size and data, which is all a store reads.
static_assert(offsetof(qzbidi_eeprom_block_data_tag, header) == 0);
static_assert(sizeof(qzbidi_eeprom_block_data_tag::header) == 8);
static_assert(offsetof(qzbidi_eeprom_block_data_tag, size) == 8);
static_assert(offsetof(qzbidi_eeprom_block_data_tag, data) == 8 + sizeof(std::size_t));

// The data receiver: bool (context, data, size).
static_assert(std::is_same_v<qzbidi_data_callback_t, bool (*)(void*, const std::uint8_t*, std::size_t)>);

TEST(FlatInterfaceHeader, RecordsZeroInitialiseToTheFailureValues) {
  // Failure values of the interface are all-zero records: a value-initialised
  // record is what a caller compares against.
  const qzbidi_bytes_tag bytes{};
  const qzbidi_eeprom_block_info_list_tag list{};
  const qzbidi_ipv4_address_set_tag address{};
  EXPECT_EQ(bytes.size, 0u);
  EXPECT_EQ(bytes.data, nullptr);
  EXPECT_EQ(list.count, 0u);
  EXPECT_EQ(list.items, nullptr);
  for (auto b : address.address) EXPECT_EQ(b, 0);
}

}  // namespace
