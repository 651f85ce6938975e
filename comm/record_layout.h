// One table per payload layout drives both the reader and the JSON writer: a
// line per field holds its offset, its JSON key path (the member's own name, as
// members are named by their keys) and the member it fills.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "comm/json_text.h"
#include "comm/payload_view.h"
#include "comm/record_values.h"

namespace QzBidi::layout {

// One field of a layout. Get is a captureless accessor returning the member.
template <typename Get>
struct Line {
  std::uint16_t offset;
  std::uint16_t width;   // width of a text area or a flag word; 0 for the rest
  std::string_view key;  // key path, parts joined by '.'
  Get get;
};

template <typename Get>
constexpr Line<Get> MakeLine(std::uint16_t offset, std::uint16_t width, std::string_view key, Get get) {
  return {offset, width, key, get};
}

// The twenty 16-bit codes of an error or warning list.
using CodeList = std::array<std::uint16_t, 20>;

// Fixed-width values. Record types add their own DecodeField overloads (bit
// records, cartridge entries), found by argument-dependent lookup.
template <typename T>
  requires((std::is_integral_v<T> && !std::is_same_v<T, bool>) || std::is_enum_v<T>)
void DecodeField(Payload payload, std::size_t offset, T& out) {
  if constexpr (std::is_enum_v<T>) {
    out = static_cast<T>(ReadBeOrZero<std::underlying_type_t<T>>(payload, offset));
  } else {
    out = ReadBeOrZero<T>(payload, offset);
  }
}

inline void DecodeField(Payload payload, std::size_t offset, CodeList& out) {
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = ReadBeOrZero<std::uint16_t>(payload, offset + 2 * i);
}

inline void DecodeField(Payload payload, std::size_t offset, Ipv4Address& out) {
  std::array<std::uint8_t, 4> octets{};
  const Payload bytes = BytesOrShorter(payload, offset, 4);
  for (std::size_t i = 0; i < bytes.size(); ++i) octets[i] = bytes[i];
  out = Ipv4Address(octets);
}

inline void DecodeField(Payload payload, std::size_t offset, FirmwareVersion& out) {
  const Payload bytes = BytesOrShorter(payload, offset, 4);
  out = bytes.size() < 2 ? FirmwareVersion{} : FirmwareVersion::From(bytes);
}

// Fills every member that the table names from the payload.
template <typename Record, typename Table>
void DecodeFields(const Table& table, Payload payload, Record& record) {
  std::apply(
      [&](const auto&... line) {
        (
            [&](const auto& l) {
              auto& member = l.get(record);
              using Member = std::decay_t<decltype(member)>;
              if constexpr (std::is_same_v<Member, std::string>) {
                member = to_str(BytesOrShorter(payload, l.offset, l.width));
              } else if constexpr (std::is_same_v<Member, bool>) {
                member = l.width == 4 ? ReadBeOrZero<std::uint32_t>(payload, l.offset) != 0
                                      : ReadBeOrZero<std::uint8_t>(payload, l.offset) != 0;
              } else {
                DecodeField(payload, l.offset, member);
              }
            }(line),
            ...);
      },
      table);
}

// A status record from a payload: all zero with ok false when the payload is
// shorter than the record's accept length; otherwise every field of the table,
// those past the payload's end read as 0, with ok true.
template <typename Record, typename Table>
Record DecodeRecord(const Table& table, std::size_t accept, Payload payload, bool& ok) {
  Record record{};
  ok = payload.size() >= accept;
  if (ok) DecodeFields(table, payload, record);
  return record;
}

// The JSON value under a key path, created as it is walked.
json& Slot(json& root, std::string_view path);

// Writes every member that the table names under its key path.
template <typename Record, typename Table>
void RenderFields(const Table& table, const Record& record, json& j) {
  j = json::object();
  std::apply([&](const auto&... line) { ((Slot(j, line.key) = line.get(record)), ...); }, table);
}

// A bit record's member: a bit of the word, or the whole word tested for zero.
template <typename Record>
struct Bit {
  enum Source { Single, AnySet, NoneSet };
  std::string_view key;
  Source source;
  unsigned bit;
  bool Record::*member;
};

template <typename Record, std::size_t N>
Record DecodeBits(const std::array<Bit<Record>, N>& bits, std::uint64_t word) {
  Record record{};
  for (const auto& b : bits) {
    switch (b.source) {
      case Bit<Record>::Single: record.*b.member = ((word >> b.bit) & 1) != 0; break;
      case Bit<Record>::AnySet: record.*b.member = word != 0; break;
      case Bit<Record>::NoneSet: record.*b.member = word == 0; break;
    }
  }
  return record;
}

template <typename Record, std::size_t N>
void RenderBits(const std::array<Bit<Record>, N>& bits, const Record& record, json& j) {
  j = json::object();
  for (const auto& b : bits) j[std::string(b.key)] = record.*b.member;
}

}  // namespace QzBidi::layout

// A layout line whose key path is the member path itself.
#define QZ_FIELD(offset, member) \
  ::QzBidi::layout::MakeLine((offset), 0, #member, [](auto& r) -> auto& { return r.member; })
// A fixed-width text area.
#define QZ_TEXT(offset, width, member) \
  ::QzBidi::layout::MakeLine((offset), (width), #member, [](auto& r) -> auto& { return r.member; })
// A flag held in a 32-bit word, true when the word is not 0.
#define QZ_WORD_FLAG(offset, member) \
  ::QzBidi::layout::MakeLine((offset), 4, #member, [](auto& r) -> auto& { return r.member; })
// A member of a sub-record, for its own JSON form.
#define QZ_MEMBER(member) QZ_FIELD(0, member)
