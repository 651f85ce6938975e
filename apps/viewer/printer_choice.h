// Sending a print file: the printers that accept its format (by extension),
// what the window does with how many there are, and the two delivery
// services it calls, which tests replace.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vemra::viewer {

// The printer-type mask of the printers that accept a file: USB or network,
// this model, and for the sibling formats the sibling models; file-output
// queues never.
std::uint32_t printerMask(const std::string& path);

// What sending does with the number of printers found.
enum class SendPath { Offline, AtOnce, Choose, TooMany };
SendPath sendPath(std::size_t printers);

// The delivery services: the printers of a mask, and the transfer of a file
// to a queue (0, or a negative code).
struct PrintDelivery {
  std::function<std::vector<std::string>(std::uint32_t mask)> printers;
  std::function<int(const std::string& queue, const std::string& path)> send;
};
// The library's: QZX_EnumPrinter and QZX_SendFileModified.
PrintDelivery libraryDelivery();

}  // namespace vemra::viewer
