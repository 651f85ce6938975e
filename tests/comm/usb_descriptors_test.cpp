// What the USB device classes read from a device's default pipe, against
// descriptor bytes written out by hand: string descriptors as UTF-8 (the
// destination's size respected), the IEEE 1284 device ID cut at its length,
// and the device ID's entries.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "comm/usb/string_descriptor.h"
#include "comm/usb/zv_usb_controller.h"

namespace QzBidi::test {
namespace {

using namespace vemra::platform;
using usb::GetStringDescriptor;

// A device whose default pipe answers with prepared bytes (or a failure).
class ScriptedDevice final : public UsbDeviceHandle {
 public:
  // Not used up by a request: the same bytes answer the read of the head and the read of the whole
  // descriptor.
  std::vector<std::uint8_t> reply;
  UsbResult failure = usb_result::kSuccess;
  // Filled before the failure check, so a refused request is recorded too.
  std::vector<std::uint16_t> lengthsAsked;

  // Looks only at the size of the request's buffer, not at the index or language asked for. The
  // smaller of the two sizes is copied: a short request gets the start of the reply, and a long
  // one succeeds with fewer bytes than it asked for, as a real short transfer does.
  UsbResult deviceRequest(UsbControlRequest& r, std::uint32_t& transferred) override {
    lengthsAsked.push_back(static_cast<std::uint16_t>(r.data.size()));
    transferred = 0;
    if (failure != usb_result::kSuccess) return failure;
    const std::size_t n = std::min(reply.size(), r.data.size());
    std::memcpy(r.data.data(), reply.data(), n);
    transferred = static_cast<std::uint32_t>(n);
    return usb_result::kSuccess;
  }
  UsbResult openInterface(std::uint8_t, std::unique_ptr<UsbInterface>&) override { return usb_result::kNotFound; }
};

// The buffer is zeroed and one byte longer than the size passed on, so a call that writes nothing
// reads back as "", and strnlen stays inside it even without a terminating zero.
std::string Read(ScriptedDevice& device, int size, UsbResult& result) {
  std::vector<char> out(static_cast<std::size_t>(size) + 1, 0);
  result = GetStringDescriptor(device, 3, out.data(), size, 0x0409);
  return std::string(out.data(), strnlen(out.data(), static_cast<std::size_t>(size)));
}

TEST(StringDescriptor, TextInUtf8WithinTheDestination) {
  ScriptedDevice device;
  UsbResult r = 0;
  // The first byte is the whole length, its own two header bytes included: 6 is the header plus
  // two little-endian UTF-16 units. The second byte, 3, is the string descriptor type.
  device.reply = {0x06, 0x03, 'A', 0, 'B', 0};
  EXPECT_EQ(Read(device, 3, r), "");
  EXPECT_EQ(r, usb_result::kBadArgument) << "a destination under 6 bytes";
  EXPECT_EQ(Read(device, 6, r), "AB");
  EXPECT_EQ(r, usb_result::kSuccess);
  EXPECT_EQ(device.lengthsAsked.back(), 6) << "the head first, then exactly the descriptor";

  device.reply = {0x04, 0x03, 0xE9, 0x00};
  EXPECT_EQ(Read(device, 16, r), "\xC3\xA9");
  // The units are 0xD83D and 0xDE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, one character of
  // four UTF-8 bytes.
  device.reply = {0x06, 0x03, 0x3D, 0xD8, 0x00, 0xDE};  // U+1F600 as a surrogate pair
  EXPECT_EQ(Read(device, 16, r), "\xF0\x9F\x98\x80");
  // Length 16 holds seven units, A to G; a destination of 6 has room for five of them and the
  // zero.
  device.reply = {0x10, 0x03, 'A', 0, 'B', 0, 'C', 0, 'D', 0, 'E', 0, 'F', 0, 'G', 0};
  EXPECT_EQ(Read(device, 6, r), "ABCDE") << "what fits, and the terminating zero";
  device.reply = {0x0A, 0x03, 'A', 0, 0, 0, 'C', 0, 'D', 0};
  EXPECT_EQ(Read(device, 16, r), "A") << "a zero unit ends the text";
  device.reply = {0x07, 0x03, 'A', 0, 'B', 0, 'C'};
  EXPECT_EQ(Read(device, 16, r), "AB") << "an odd length is rounded down";
}

TEST(StringDescriptor, EmptyWrongOrFailedDescriptors) {
  ScriptedDevice device;
  UsbResult r = 0;
  // A length of 0, like one of 2 below, leaves no text, which counts as success and not as a
  // device error.
  device.reply = {0x00, 0x03};
  EXPECT_EQ(Read(device, 16, r), "");
  EXPECT_EQ(r, usb_result::kSuccess);
  device.reply = {0x02, 0x03};
  EXPECT_EQ(Read(device, 16, r), "");
  EXPECT_EQ(r, usb_result::kSuccess);
  device.reply = {0x06, 0x02, 'A', 0, 'B', 0};
  Read(device, 16, r);
  EXPECT_EQ(r, usb_result::kDeviceError) << "not a string descriptor";
  // The failure wins over the reply still set above, and the caller gets the device's own result
  // code unchanged.
  device.failure = usb_result::kPipeStalled;
  Read(device, 16, r);
  EXPECT_EQ(r, usb_result::kPipeStalled);
}

// The return value is the number of bytes written, 0 for a zero unit; the text is compared by that
// count, not by a terminator.
TEST(StringDescriptor, UnitsToUtf8OneByOne) {
  char out[4];
  EXPECT_EQ(usb::SimpleUnicodeToUTF8(0, out), 0);
  EXPECT_EQ(usb::SimpleUnicodeToUTF8('A', out), 1);
  EXPECT_EQ(out[0], 'A');
  EXPECT_EQ(usb::SimpleUnicodeToUTF8(0xE9, out), 2);
  EXPECT_EQ(std::string(out, 2), "\xC3\xA9");
  EXPECT_EQ(usb::SimpleUnicodeToUTF8(0x20AC, out), 3);
  EXPECT_EQ(std::string(out, 3), "\xE2\x82\xAC");
}

// The length goes in high byte first and is independent of the text's real size, so a test can
// make it claim more or less than what is sent.
std::vector<std::uint8_t> DeviceIdReply(std::uint16_t length, const std::string& text) {
  std::vector<std::uint8_t> reply(text.size() + 2);
  reply[0] = static_cast<std::uint8_t>(length >> 8);
  reply[1] = static_cast<std::uint8_t>(length);
  std::copy(text.begin(), text.end(), reply.begin() + 2);
  return reply;
}

// The reply is 302 bytes against a 256-byte buffer, so at most 254 text bytes arrive. 0x0085 is
// 133 and gives 131; 0x0104 is 260 and would give 258, but the buffer stops it at 254. Lengths 2,
// 1 and 0 all give an empty ID, so taking off the two length bytes must not wrap below zero.
TEST(DeviceId, CutAtTheSmallestOfItsLengthTheBytesAndTheBuffer) {
  ScriptedDevice device;
  const std::string long_text(300, 'x');
  const std::pair<std::uint16_t, std::size_t> cases[] = {
      {200, 198}, {0x0085, 131}, {0x0104, 254}, {0xFFFF, 254}, {2, 0}, {1, 0}, {0, 0}};
  for (const auto& [length, size] : cases) {
    device.reply = DeviceIdReply(length, long_text);
    EXPECT_EQ(usb::RequestIeee1284DeviceId(device)->size(), size) << "length " << length;
  }
  device.reply = DeviceIdReply(200, std::string(40, 'y'));
  EXPECT_EQ(usb::RequestIeee1284DeviceId(device)->size(), 40u) << "fewer bytes came than the length says";
  // The explicit count of 10 keeps the zero byte and the text after it in the string; the length
  // of 20 would let all of it through.
  device.reply = DeviceIdReply(20, std::string("MDL:V\0junk", 10));
  EXPECT_EQ(*usb::RequestIeee1284DeviceId(device), "MDL:V") << "up to the first zero byte";
  EXPECT_EQ(device.lengthsAsked.back(), 256);
  // A failed request gives no value at all, unlike the empty ID of a length of 0.
  device.failure = usb_result::kPipeStalled;
  EXPECT_FALSE(usb::RequestIeee1284DeviceId(device));
}

// A repeated key keeps its last value, an entry without a separator is dropped, and a second
// separator ends the value, so "SN:1:2" gives "1".
TEST(DeviceId, EntriesSplitIntoADictionary) {
  using Dictionary = std::map<std::string, std::string>;
  const auto d = usb::ZVUSBController::dictionaryWithString(
      std::string("MFG:Zorvane;MDL:Vemra;CMD:QZX,PJL;SN:1:2;LONE;MDL:Other"), ";", ":");
  EXPECT_EQ(d, (Dictionary{{"MFG", "Zorvane"}, {"MDL", "Other"}, {"CMD", "QZX,PJL"}, {"SN", "1"}}));
  EXPECT_FALSE(usb::ZVUSBController::dictionaryWithString(std::nullopt, ";", ":"));
  EXPECT_EQ(usb::ZVUSBController::dictionaryWithString(std::string(" MDL : x"), ";", ":"), (Dictionary{{" MDL ", " x"}}))
      << "nothing trimmed";
}

}  // namespace
}  // namespace QzBidi::test
