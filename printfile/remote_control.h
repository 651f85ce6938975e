// Remote operation of a printer through the flat interface (start a print,
// platen height, platen unit, panel button) and the fixed configuration
// requests on a network printer's control port, chosen by an access code.
#pragma once

#include <cstdint>

#include "printfile/printer_reports.h"

namespace vemra::printfile {

// The access code "rpw3" as one 32-bit integer, first character highest.
inline constexpr int kOperateKey = 'r' << 24 | 'p' << 16 | 'w' << 8 | '3';

// One row of the control port's fixed requests and their replies.
struct ControlRow {
  std::uint16_t request;
  std::uint16_t reply;
  std::uint32_t replyPayload;
};
// Rows 0 to 7 are the configure operations 0 to 7 (code op + 1).
inline constexpr ControlRow SendCmdTbl[] = {
    {0x0001, 0x0101, 4},   {0x0002, 0x0102, 4},   {0x0003, 0x0103, 4},   {0x0004, 0x0104, 4},
    {0x0005, 0x0105, 4},   {0x0006, 0x0106, 4},   {0x0007, 0x0107, 428}, {0x0008, 0x0108, 4},
    {0x0009, 0x0109, 124}, {0x000A, 0x010A, 696}, {0x00FF, 0x01FF, 8},   {0x000D, 0x010D, 720},
};

// The operations of QZOperatePrinter.
enum OperateOp : int { kStartPrint = 10, kPlatenHeight = 101, kPlatenUnit = 102, kPushButton = 103 };

// QZOperatePrinter with the access code, else QZConfigurePrinter.
int ControlPrinter(const PrinterAccess& access, const char* printer, int op, int value, int key);
// 0; -2900 unknown op, or a platen or button value outside 0 to 255 (the
// byte the printer takes), before the printer is opened; -2901 not opened;
// -2902 the call failed; -2904 it failed with the printer's code 1. A
// started print's id goes to standard output as eight hex digits.
int OperatePrinter(const PrinterAccess& access, const char* printer, int op, int value);
// 0; -2400 unknown op; -2401 no network address or connection; -2402 the
// request did not go out; -2403 no valid reply.
int ConfigurePrinter(const PrinterAccess& access, const char* printer, int op);

}  // namespace vemra::printfile
