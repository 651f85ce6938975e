// Parsing of fault switches and scenario files.
#include "faults.h"

#include <charconv>
#include <fstream>
#include <stdexcept>

#include "command_table.h"

namespace vemra::emulator {

namespace {

// Turns switches such as "0xA4:truncate=100" into faults and finds them again by channel and
// request code. A scenario file goes line by line through the same parser as a single switch, so
// both obey the same rules. Bad text leaves as std::invalid_argument, to which the file reader
// adds the path and line number. The plan keeps faults in the order they were added, and the
// lookups scan that list from the front.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The sign comes off before the base prefix, so "-0x10" gives -16. The whole text must be digits
// of the base: "12ms" stops at the "m" and is refused, not read as 12.
std::int64_t parseNumber(std::string_view text, std::string_view what) {
  int base = 10;
  bool negative = false;
  if (text.starts_with('-')) negative = true, text.remove_prefix(1);
  if (text.starts_with("0x") || text.starts_with("0X")) base = 16, text.remove_prefix(2);
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty())
    throw std::invalid_argument("not a number for " + std::string(what) + ": \"" + std::string(text) + "\"");
  return negative ? -value : value;
}

}  // namespace

std::string Fault::describe() const {
  std::string out = channel == Channel::Control ? "control:" : "job:";
  // A 16-bit code has at most four hex digits. std::to_chars writes no terminating zero, so the
  // string is built up to the returned end.
  char code_text[8];
  const auto end = std::to_chars(code_text, code_text + sizeof code_text, code, 16).ptr;
  out += "0x" + std::string(code_text, end) + ":";
  for (const FaultName& name : kFaultNames)
    if (name.kind == kind) out += name.name;
  if (value) out += "=" + std::to_string(*value);
  return out;
}

Fault parseFault(std::string_view text) {
  text = trim(text);
  Fault fault;
  // The channel prefix has a colon of its own, so it must go before the search for the colon after
  // the code. "control:0x0D:wrong-code" leaves "0x0D:wrong-code", which splits into 0x0D and the
  // name.
  if (text.starts_with("control:")) fault.channel = Channel::Control, text.remove_prefix(8);
  else if (text.starts_with("job:")) text.remove_prefix(4);

  std::string_view nameAndValue = text;
  bool hasCode = false;
  if (const auto colon = text.find(':'); colon != std::string_view::npos) {
    fault.code = static_cast<std::uint16_t>(parseNumber(text.substr(0, colon), "the request code"));
    nameAndValue = text.substr(colon + 1);
    hasCode = true;
  }
  std::string_view name = nameAndValue;
  if (const auto eq = nameAndValue.find('='); eq != std::string_view::npos) {
    name = nameAndValue.substr(0, eq);
    fault.value = parseNumber(nameAndValue.substr(eq + 1), name);
  }
  const FaultName* known = nullptr;
  for (const FaultName& candidate : kFaultNames)
    if (candidate.name == name) known = &candidate;
  if (!known) throw std::invalid_argument("unknown fault \"" + std::string(name) + "\"");
  fault.kind = known->kind;
  if (known->needsValue && !fault.value)
    throw std::invalid_argument("fault \"" + std::string(name) + "\" needs a value");
  // This fault belongs to one fixed request, so a channel or code written in front of it is
  // overridden.
  if (fault.kind == FaultKind::RefuseMaintenance) {
    fault.channel = Channel::Job;
    fault.code = kMaintenanceModeRequest;
    if (!fault.value) fault.value = 4;
  } else if (!hasCode) {
    throw std::invalid_argument("fault \"" + std::string(name) + "\" needs a request code");
  }
  return fault;
}

void FaultPlan::addScenarioFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  if (!in) throw std::invalid_argument("cannot read scenario file " + path.string());
  std::string line;
  // Skipped lines are counted too, so the number in an error is the line's place in the file.
  // Faults from lines before a bad one stay in the plan.
  for (int number = 1; std::getline(in, line); ++number) {
    const std::string_view text = trim(line);
    if (text.empty() || text.starts_with('#')) continue;
    try {
      add(parseFault(text));
    } catch (const std::invalid_argument& e) {
      throw std::invalid_argument(path.string() + ":" + std::to_string(number) + ": " + e.what());
    }
  }
}

std::vector<Fault> FaultPlan::forRequest(Channel channel, std::uint16_t code) const {
  std::vector<Fault> out;
  for (const Fault& f : faults_)
    if (f.channel == channel && f.code == code) out.push_back(f);
  return out;
}

bool FaultPlan::has(Channel channel, std::uint16_t code, FaultKind kind) const {
  return find(channel, code, kind).has_value();
}

std::optional<Fault> FaultPlan::find(Channel channel, std::uint16_t code, FaultKind kind) const {
  // With the same fault set twice for a request, the one added first wins.
  for (const Fault& f : faults_)
    if (f.channel == channel && f.code == code && f.kind == kind) return f;
  return std::nullopt;
}

}  // namespace vemra::emulator
