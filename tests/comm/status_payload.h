// Test helpers for status and fetch payloads: payloads written byte by byte at
// the offsets of the layout tables, and the check that one field's bytes move
// exactly one JSON value.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace QzBidi::testing {

using Bytes = std::vector<std::uint8_t>;
using nlohmann::json;

inline Bytes B(std::initializer_list<int> values) {
  Bytes bytes;
  for (int v : values) bytes.push_back(static_cast<std::uint8_t>(v));
  return bytes;
}

inline Bytes T(std::string_view text) { return Bytes(text.begin(), text.end()); }

inline void Put(Bytes& payload, std::size_t offset, const Bytes& bytes) {
  ASSERT_LE(offset + bytes.size(), payload.size());
  std::copy(bytes.begin(), bytes.end(), payload.begin() + static_cast<std::ptrdiff_t>(offset));
}

// One row of a layout as the printer's documentation gives it: the bytes put at
// an offset and the JSON value expected at a pointer.
struct FieldCase {
  std::size_t offset;
  Bytes bytes;
  std::string pointer;
  json expected;
};

// Decodes with Record::From, insisting that the payload is accepted.
template <typename Record>
json DecodeToJson(const Bytes& payload) {
  bool ok = false;
  const Record record = Record::From(payload, ok);
  EXPECT_TRUE(ok) << "payload of " << payload.size() << " bytes refused";
  return json(record);
}

// Starting from an all-zero payload of full length, each row's bytes change the
// value at its pointer to the expected one, and nothing else. Every leaf value
// of the record must be reached by some row (an array counts as reached when
// one of its entries is).
template <typename Record>
void ExpectEachFieldMovesOneValue(std::size_t fullLength, const std::vector<FieldCase>& rows) {
  const Bytes zero(fullLength, 0);
  const json before = DecodeToJson<Record>(zero);
  std::set<std::string> reached;
  for (const FieldCase& row : rows) {
    SCOPED_TRACE(row.pointer + " at " + std::to_string(row.offset));
    Bytes payload = zero;
    Put(payload, row.offset, row.bytes);
    const json after = DecodeToJson<Record>(payload);
    const json::json_pointer at(row.pointer);
    ASSERT_TRUE(after.contains(at));
    EXPECT_EQ(after.at(at), row.expected);
    EXPECT_NE(before.at(at), after.at(at)) << "the row's bytes moved nothing at its key";
    json restored = after;
    restored[at] = before.at(at);
    EXPECT_EQ(restored, before) << "other values moved too: " << json::diff(before, after).dump();
    reached.insert(row.pointer);
  }
  const json leaves = before.flatten();
  for (const auto& [leaf, value] : leaves.items()) {
    bool covered = false;
    for (const std::string& p : reached) {
      const std::string parent = p.substr(0, p.rfind('/'));
      const bool arrayEntry = !parent.empty() && before.at(json::json_pointer(parent)).is_array();
      if (leaf == p || leaf.rfind(p + "/", 0) == 0 || (arrayEntry && leaf.rfind(parent + "/", 0) == 0)) {
        covered = true;
        break;
      }
    }
    EXPECT_TRUE(covered) << leaf << " is reached by no row of the table";
  }
}

// Top-level keys of a JSON object, in the order the text lists them.
inline std::vector<std::string> KeysOf(const json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

}  // namespace QzBidi::testing
