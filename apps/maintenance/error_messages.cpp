// Maintenance result codes: printer results (1 to 19), communication codes
// (1000 to 1011) and the pages' own checks (-210 to -228).
#include "apps/maintenance/error_messages.h"

namespace vemra::mainte {

// Maps a result code to the key of the message to show. Zero has no message, and a number without
// a case falls to IDS_ERR_BUG, so a new code ends there until it gets a line here.
std::optional<Ids> getErrMsg(int code) {
  switch (code) {
    case 0: return std::nullopt;
    case 1: case 14: case 15: case 16: case 17: case 18: return Ids::IDS_ERR_MAINTE;
    case 6: return Ids::IDS_ERR_DEVICE;
    case 7: return Ids::IDS_ERR_EEPROM_WRITE;
    case 12: return Ids::IDS_IP1_FAILED1;
    case 13: return Ids::IDS_IP1_FAILED2;
    case 19: return Ids::IDS_ERR_TIME;
    case 1001: case 1003: case 1005: case 1006: case 1011: return Ids::IDS_EER_COMMUNICATION;
    case 1002: case 1004: case 1007: case 1010: return Ids::IDS_ERR_UNEXPECTED_ERROR;
    case 1009: return Ids::IDS_ERR_USB_BUSY;
    case 1008: return Ids::IDS_ERR_OS;
    case -210: return Ids::IDS_IP_CHKVER;
    case -211: return Ids::IDS_IP1_2;
    case -212: return Ids::IDS_IP1_6;
    case -213: return Ids::IDS_IP1_7;
    case -214: return Ids::IDS_IP1_8;
    case -220: return Ids::IDS_POS_ERR_1;
    // -221 and -224 to -226 are the values circ_pages.h names kCircGapOutOfRange,
    // kCircTooFewTimes, kCircNoLongMark and kCircLongMarkEmpty; the numbers are repeated here, so
    // both places must change together.
    case -221: return Ids::IDS_CIRCULATION_SCHEDULE2_MESSAGEBOX1;
    case -222: return Ids::IDS_CIRCULATION_SCHEDULE2_MESSAGEBOX3;
    case -223: return Ids::IDS_ERR_HEADNO;
    case -224: return Ids::IDS_CIRCULATION_SCHEDULE2_MESSAGEBOX4;
    case -225: return Ids::IDS_CIRCULATION_SCHEDULE2_MESSAGEBOX5;
    case -226: return Ids::IDS_CIRCULATION_SCHEDULE2_MESSAGEBOX6;
    case -227: return Ids::IDS_HUMID2_MESSAGE1;
    case -228: return Ids::IDS_HUMID2_MESSAGE2;
    // Gaps inside the ranges land here too: 2 and 1000, for example, have no case.
    default: return Ids::IDS_ERR_BUG;
  }
}

}  // namespace vemra::mainte
