// Sending a print file: the printers that accept its format (by extension),
// what the window does with how many there are, and the two delivery
// services it calls, which tests replace.
#pragma once

#include <cstdint>
#include <cstdio>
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

// The delivery services: the printers of a mask, and the transfer to a queue
// of a print file read from `in`, its job named after the file name of
// `path` (0, or a negative code).
struct PrintDelivery {
  std::function<std::vector<std::string>(std::uint32_t mask)> printers;
  std::function<int(const std::string& queue, const std::string& path, std::FILE* in)> send;
};
// The library's: QZX_EnumPrinter, and QZX_SendFileModified's transfer from an open file.
PrintDelivery libraryDelivery();

}  // namespace vemra::viewer
