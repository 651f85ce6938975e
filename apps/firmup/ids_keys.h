// Every text key of the firmware update program, once each. Code names a key
// as Ids::IDS_..., so a misspelt key does not compile; the English string
// table holds one text per key and no other key (checked by the tests).
#pragma once

#include <array>
#include <string_view>

#define VEMRA_FIRMUP_IDS(X)     \
  /* window and buttons */      \
  X(IDS_WINDOW_TITLE)           \
  X(IDS_BTN_CLOSE)              \
  X(IDS_BTN_BACK)               \
  X(IDS_BTN_NEXT)               \
  X(IDS_BTN_FINISH)             \
  /* step 0: package */         \
  X(IDS_FSEL_1)                 \
  X(IDS_FSEL_FILE)              \
  /* step 1: package version */ \
  X(IDS_FIRST_1)                \
  X(IDS_FIRST_3)                \
  X(IDS_FIRST_4)                \
  X(IDS_FIRST_5)                \
  X(IDS_FIRST_6)                \
  X(IDS_FIRST_8)                \
  /* step 2: printer */         \
  X(IDS_PSEL_1)                 \
  X(IDS_PSEL_2)                 \
  X(IDS_PSEL_3)                 \
  X(IDS_BTN_RESCAN)             \
  /* step 3: component lists */ \
  X(IDS_1TIME_1)                \
  X(IDS_1TIME_2)                \
  X(IDS_1TIME_3)                \
  X(IDS_RESTART_MANUAL)         \
  X(IDS_NOTE_XP)                \
  X(IDS_FIRM_MAIN)              \
  X(IDS_FIRM_ACTUATOR)          \
  X(IDS_FIRM_MESSAGE)           \
  X(IDS_FIRM_TEST)              \
  X(IDS_FIRM_HEAD)              \
  X(IDS_FIRM_LCD)               \
  X(IDS_FIRM_SENDING)           \
  X(IDS_FIRM_CLOSE_LATER)       \
  /* step 4: restart */         \
  X(IDS_FIRMUP3_1)              \
  X(IDS_FIRMUP3_2)              \
  X(IDS_FIRMUP3_3)              \
  X(IDS_FIRMUP3_4)              \
  X(IDS_CHECK_DONE)             \
  /* step 5: result */          \
  X(IDS_SUCCESS)                \
  X(IDS_FAILED)                 \
  X(IDS_ALREADY400)             \
  /* error alerts */            \
  X(IDS_ERR_MAINTE)             \
  X(IDS_ERR_DEVICE)             \
  X(IDS_ERR_EEPROM_WRITE)       \
  X(IDS_ERR_USB_BUSY)           \
  X(IDS_ERR_UNEXPECTED_ERROR)   \
  X(IDS_ERR_COMMU_1)            \
  X(IDS_ERR_NOTZWF)             \
  X(IDS_ERR_SUPPORT)

namespace vemra::firmup {

enum class Ids {
#define VEMRA_FIRMUP_IDS_ENUM(key) key,
  VEMRA_FIRMUP_IDS(VEMRA_FIRMUP_IDS_ENUM)
#undef VEMRA_FIRMUP_IDS_ENUM
};

inline constexpr std::array kAllIdsKeys = {
#define VEMRA_FIRMUP_IDS_NAME(key) std::string_view(#key),
    VEMRA_FIRMUP_IDS(VEMRA_FIRMUP_IDS_NAME)
#undef VEMRA_FIRMUP_IDS_NAME
};

// The key's name as the string table spells it.
constexpr std::string_view idsKey(Ids id) { return kAllIdsKeys[static_cast<std::size_t>(id)]; }

}  // namespace vemra::firmup
