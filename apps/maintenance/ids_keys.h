// Every text key of the maintenance program, once each. Code names a key as
// Ids::IDS_..., so a misspelt key does not compile; the English string table
// holds one text per key and no other key (checked by the tests).
#pragma once

#include <array>
#include <string_view>

// Holds the text keys as one macro list that is expanded twice, first into the enumerators of Ids
// and then into the array of their names. Both expansions keep the order of the list, so an
// enumerator's number is also the index of its name, and idsKey needs only an array access. For
// example IDS_MAIN_1 is the sixth entry, so its value is 5 and kAllIdsKeys[5] is "IDS_MAIN_1". A
// new key is one more X line. Each line but the last must end in a backslash, and remarks inside
// the list must be block comments, because a // comment would swallow the lines joined after it.
#define VEMRA_MAINTE_IDS(X)                 \
  /* window and wizard buttons */           \
  X(IDS_WINDOW_TITLE)                       \
  X(IDS_BTN_CLOSE)                          \
  X(IDS_BTN_BACK)                           \
  X(IDS_BTN_NEXT)                           \
  X(IDS_BTN_FINISH)                         \
  /* main page */                           \
  X(IDS_MAIN_1)                             \
  X(IDS_MAIN_2)                             \
  X(IDS_MAIN_3)                             \
  X(IDS_BTN_RESEARCH)                       \
  X(IDS_RADIO_VRATING)                      \
  X(IDS_MAIN_8)                             \
  X(IDS_RADIO_COLOR)                        \
  X(IDS_MAIN_14)                            \
  X(IDS_RADIO_FIRE)                         \
  X(IDS_MAIN_4)                             \
  X(IDS_RADIO_SAME)                         \
  X(IDS_MAIN_13)                            \
  X(IDS_RADIO_IMPACT)                       \
  X(IDS_MAIN_9)                             \
  X(IDS_RADIO_POS)                          \
  X(IDS_MAIN_5)                             \
  X(IDS_RADIO_IP)                           \
  X(IDS_MAIN_6)                             \
  X(IDS_RADIO_LOG)                          \
  X(IDS_MAIN_7)                             \
  X(IDS_RADIO_LOCAL_TIME_SETTING)           \
  X(IDS_MAIN_11)                            \
  X(IDS_RADIO_CIRCULATION_SCHEDULE)         \
  X(IDS_MAIN_12)                            \
  X(IDS_RADIO_HUMID)                        \
  X(IDS_MAIN_10)                            \
  /* error alerts */                        \
  X(IDS_ERR_MAINTE)                         \
  X(IDS_ERR_DEVICE)                         \
  X(IDS_ERR_EEPROM_WRITE)                   \
  X(IDS_IP1_FAILED1)                        \
  X(IDS_IP1_FAILED2)                        \
  X(IDS_ERR_TIME)                           \
  X(IDS_EER_COMMUNICATION)                  \
  X(IDS_ERR_UNEXPECTED_ERROR)               \
  X(IDS_ERR_USB_BUSY)                       \
  X(IDS_ERR_OS)                             \
  X(IDS_IP_CHKVER)                          \
  X(IDS_IP1_2)                              \
  X(IDS_POS_ERR_1)                          \
  X(IDS_CIRCULATION_SCHEDULE2_MESSAGEBOX1)  \
  X(IDS_CIRCULATION_SCHEDULE2_MESSAGEBOX3)  \
  X(IDS_ERR_HEADNO)                         \
  X(IDS_CIRCULATION_SCHEDULE2_MESSAGEBOX4)  \
  X(IDS_CIRCULATION_SCHEDULE2_MESSAGEBOX5)  \
  X(IDS_CIRCULATION_SCHEDULE2_MESSAGEBOX6)  \
  X(IDS_HUMID2_MESSAGE1)                    \
  X(IDS_HUMID2_MESSAGE2)                    \
  X(IDS_ERR_BUG)                            \
  /* step labels of the page sets */        \
  X(IDS_STEP1)                              \
  X(IDS_STEP2)                              \
  X(IDS_STEP3)                              \
  X(IDS_STEP4)                              \
  X(IDS_STEP5)                              \
  X(IDS_STEP6)                              \
  X(IDS_STEP7)                              \
  X(IDS_NEXT)                               \
  /* colour adjustment page set */          \
  X(IDS_CAUTION)                            \
  X(IDS_EXAMPLE)                            \
  X(IDS_CLOSE)                              \
  X(IDS_YES)                                \
  X(IDS_NO)                                 \
  X(IDS_POS2_RESET)                         \
  X(IDS_FIRE2_1)                            \
  X(IDS_FIRE2_4)                            \
  X(IDS_FIRE3_1)                            \
  X(IDS_FIRE3_3)                            \
  X(IDS_FIRE5_1)                            \
  X(IDS_FIRE6_1)                            \
  X(IDS_FIRE6_READJUST)                     \
  X(IDS_IMPACT5_1)                          \
  X(IDS_IMPACT5_2)                          \
  X(IDS_IMPACT5_RETURN)                     \
  X(IDS_IMPACT6_2)                          \
  X(IDS_COLOR1_1)                           \
  X(IDS_COLOR1_2)                           \
  X(IDS_COLOR1_3)                           \
  X(IDS_COLOR2_5)                           \
  X(IDS_COLOR3_2)                           \
  X(IDS_COLOR4_1)                           \
  X(IDS_COLOR4_2)                           \
  X(IDS_COLOR4_YOKO)                        \
  X(IDS_COLOR_EXAM1_1)                      \
  X(IDS_COLOR5_2)                           \
  X(IDS_COLOR_ALLDONE)                      \
  /* head firing adjustment page set */     \
  X(IDS_STEP8)                              \
  X(IDS_DONE)                               \
  X(IDS_NOT_DONE)                           \
  X(IDS_FIRE0_1)                            \
  X(IDS_FIRE0_2)                            \
  X(IDS_FIRE0_3)                            \
  X(IDS_FIRE1_1)                            \
  X(IDS_FIRE1_2)                            \
  X(IDS_STATIC_1200DPI)                     \
  X(IDS_HEAD_COLOR_1)                       \
  X(IDS_HEAD_COLOR_2)                       \
  X(IDS_HEAD_WHITE_1)                       \
  X(IDS_HEAD_WHITE_2)                       \
  X(IDS_HEAD_SPECIAL_1)                     \
  X(IDS_HEAD_SPECIAL_2)                     \
  X(IDS_FIRE2_5)                            \
  X(IDS_FIRE2_2_C)                          \
  X(IDS_FIRE2_2_W)                          \
  X(IDS_FIRE2_2_S)                          \
  X(IDS_FIRE3_2_COLOR_1)                    \
  X(IDS_FIRE3_2_COLOR_2)                    \
  X(IDS_FIRE3_2_WHITE_1)                    \
  X(IDS_FIRE3_2_WHITE_2)                    \
  X(IDS_FIRE3_2_SPECIAL_1)                  \
  X(IDS_FIRE3_2_SPECIAL_2)                  \
  X(IDS_FIRE4_1)                            \
  X(IDS_FIRE4_2)                            \
  X(IDS_FIRE_EXAM1_1)                       \
  X(IDS_FIRE5_2_C)                          \
  X(IDS_FIRE5_2_W)                          \
  X(IDS_FIRE5_2_S)                          \
  X(IDS_FIRE6_2)                            \
  X(IDS_FIRE_EXAM2_GOOD)                    \
  X(IDS_FIRE_EXAM2_1)                       \
  X(IDS_FIRE_EXAM2_BAD)                     \
  X(IDS_FIRE_EXAM2_2)                       \
  X(IDS_FIRE_ALLDONE)                       \
  /* heads alignment page set */            \
  X(IDS_SAME0_1)                            \
  X(IDS_SAME0_2)                            \
  X(IDS_SAME0_3)                            \
  X(IDS_SAME1_1)                            \
  X(IDS_HEAD_COLOR)                         \
  X(IDS_HEAD_WHITE)                         \
  X(IDS_HEAD_SPECIAL)                       \
  X(IDS_SAME2_6)                            \
  X(IDS_SAME3_2_COLOR)                      \
  X(IDS_SAME3_2_WHITE)                      \
  X(IDS_SAME3_2_SPECIAL)                    \
  X(IDS_POS4_1)                             \
  X(IDS_SAME4_YOKO)                         \
  X(IDS_SAME_EXAM1_1)                       \
  X(IDS_SAME_EXAM2_1)                       \
  X(IDS_IMPACT_EXAM2_1)                     \
  X(IDS_IMPACT_EXAM2_2)                     \
  X(IDS_SAME_EXAM2_2)                       \
  X(IDS_SAME_ALLDONE)                       \
  /* platen feeding adjustment page set */  \
  X(IDS_STEP9)                              \
  X(IDS_STEP10)                             \
  X(IDS_IMPACT_PRECHECK1)                   \
  X(IDS_IMPACT_PRECHECK2)                   \
  X(IDS_IMPACT_PRECHECK3)                   \
  X(IDS_IMPACT1_2)                          \
  X(IDS_IMPACT1_4)                          \
  X(IDS_IMPACT2_2)                          \
  X(IDS_IMPACT3_2)                          \
  X(IDS_IMPACT_EXAM1_1)                     \
  X(IDS_IMPACT4_2)                          \
  X(IDS_IMPACT7_1)                          \
  X(IDS_IMPACT8_1)                          \
  X(IDS_IMPACT_EXAM3_1)                     \
  X(IDS_IMPACT_TO_MAIN)                     \
  /* print position adjustment page set */  \
  X(IDS_POS1_1)                             \
  X(IDS_POS1_2)                             \
  X(IDS_RADIO_TSHIRT)                       \
  X(IDS_RADIO_PAPER)                        \
  X(IDS_POS2_2_A)                           \
  X(IDS_POS2_2_B)                           \
  X(IDS_POS2_6)                             \
  X(IDS_POS3_2)                             \
  X(IDS_POS4_2)                             \
  X(IDS_POS4_YOKO)                          \
  X(IDS_POS4_TATE)                          \
  X(IDS_POS_EXAM1_1)                        \
  X(IDS_POS5_2_A)                           \
  X(IDS_POS5_2_B)                           \
  X(IDS_POS6_1)                             \
  X(IDS_POS6_2)                             \
  X(IDS_FIRE6_5)                            \
  X(IDS_FIRE6_RETURN)                       \
  X(IDS_POS_EXAM2_1)                        \
  X(IDS_POS_EXAM2_2)                        \
  X(IDS_POS_ALLDONE)                        \
  /* ink circulation schedule page set */   \
  X(IDS_CIRCULATION_SCHEDULE1_1)            \
  X(IDS_CIRCULATION_SCHEDULE1_2)            \
  X(IDS_RADIO_CIRCULATION_SCHEDULE1_ENABLE) \
  X(IDS_RADIO_CIRCULATION_SCHEDULE1_DISABLE)\
  X(IDS_CIRCULATION_SCHEDULE2_1)            \
  X(IDS_CIRCULATION_SCHEDULE2_2)            \
  X(IDS_CIRCULATION_SCHEDULE2_3)            \
  X(IDS_CIRCULATION_SCHEDULE2_4)            \
  X(IDS_CIRCULATION_SCHEDULE2_5)            \
  X(IDS_CIRCULATION_SCHEDULE1_MESSAGEBOX)   \
  X(IDS_CIRCULATION_SCHEDULE2_MESSAGEBOX2)  \
  /* humidifier schedule page set */        \
  X(IDS_HUMID1_1)                           \
  X(IDS_HUMID1_2)                           \
  X(IDS_RADIO_HUMID1_ENABLE)                \
  X(IDS_RADIO_HUMID1_DISABLE)               \
  X(IDS_HUMID2_1)                           \
  X(IDS_HUMID2_3)                           \
  X(IDS_HUMID2_4)                           \
  X(IDS_HUMID2_5)                           \
  X(IDS_HUMID2_6)                           \
  X(IDS_HUMID2_7)                           \
  X(IDS_CHECK_HUMID2_1)                     \
  X(IDS_CHECK_HUMID2_2)                     \
  X(IDS_CHECK_HUMID2_3)                     \
  X(IDS_CHECK_HUMID2_4)                     \
  X(IDS_CHECK_HUMID2_5)                     \
  X(IDS_CHECK_HUMID2_6)                     \
  X(IDS_CHECK_HUMID2_7)                     \
  X(IDS_HUMID3_1)                           \
  X(IDS_HUMID3_2)                           \
  X(IDS_RADIO_HUMID3_1)                     \
  X(IDS_RADIO_HUMID3_2)                     \
  X(IDS_RADIO_HUMID3_3)                     \
  X(IDS_HUMID_TO_MAIN)                      \
  /* printer clock page set */              \
  X(IDS_LOCAL_TIME_SETTING1_1)              \
  X(IDS_LOCAL_TIME_SETTING1_3)              \
  X(IDS_LOCAL_TIME_SETTING1_4)              \
  X(IDS_LOCAL_TIME_SETTING1_MESSAGEBOX)     \
  /* network settings page set */           \
  X(IDS_IP3_1)                              \
  X(IDS_IP3_RADIO1)                         \
  X(IDS_IP3_RADIO2)                         \
  X(IDS_IP1_1)                              \
  X(IDS_IP1_3)                              \
  X(IDS_IP1_4)                              \
  X(IDS_IP1_5)                              \
  X(IDS_IP1_6)                              \
  X(IDS_IP1_7)                              \
  X(IDS_IP1_8)                              \
  X(IDS_IP4_1)                              \
  X(IDS_IP4_2)                              \
  X(IDS_IP4_3)                              \
  X(IDS_IP4_4)                              \
  X(IDS_IP4_5)                              \
  X(IDS_IP_TO_MAIN)                         \
  /* V-rating and serial number page set */ \
  X(IDS_VRATING1_1)                         \
  X(IDS_VRATING1_2)                         \
  X(IDS_VRATING2_1)                         \
  X(IDS_VRATING2_2)                         \
  X(IDS_VRATING2_3)                         \
  X(IDS_VRATING2_5)                         \
  X(IDS_VRATING2_6)                         \
  X(IDS_VRATING_TO_MAIN)                    \
  /* printer log page set */                \
  X(IDS_LOG1_1)                             \
  X(IDS_LOG1_2)                             \
  X(IDS_BROWSE)                             \
  X(IDS_LOG1_FAILED)                        \
  X(IDS_LOG2_1)                             \
  X(IDS_LOG2_2)                             \
  X(IDS_LOG2_3)                             \
  X(IDS_LOG2_FAILED)                        \
  X(IDS_LOG2_CLOSE_LATER)

namespace vemra::mainte {

// The values are left implicit, so they run from 0 without gaps; an explicit value would break the
// match with kAllIdsKeys. Inserting a key shifts the numbers of those after it, so code should
// keep an Ids or its name, not the bare number. A key listed twice would define the same
// enumerator twice and fail to compile, which is why shared keys stand in just one group:
// IDS_FIRE2_1 is under the colour adjustment, though the feeding and firing tables use it too.
// idsKey does not check its index, so an Ids must be one of these enumerators and not a cast from
// an arbitrary number.
enum class Ids {
// Turns one list entry into an enumerator followed by a comma; the comma left after the last entry
// is allowed in an enum. The helper is undefined right after use, so its name does not leak into
// the files that include this header, while the list macro itself stays defined.
#define VEMRA_MAINTE_IDS_ENUM(key) key,
  // Passes the helper's name as X, so X(IDS_BTN_BACK) in the list becomes the enumerator
  // IDS_BTN_BACK, with the value 2 as the third entry.
  VEMRA_MAINTE_IDS(VEMRA_MAINTE_IDS_ENUM)
#undef VEMRA_MAINTE_IDS_ENUM
};

// The element type and the size are deduced from the initialisers, so there is no count to update
// when a key is added. The # operator makes a string of the key exactly as the list spells it, so
// enumerator and name cannot drift apart. The views point to string literals, which last for the
// whole program, so the result of idsKey can be kept without a copy. Being constexpr, the array
// also lets idsKey work at compile time; being inline, it is one object shared by all the source
// files that include the header.
inline constexpr std::array kAllIdsKeys = {
#define VEMRA_MAINTE_IDS_NAME(key) std::string_view(#key),
    VEMRA_MAINTE_IDS(VEMRA_MAINTE_IDS_NAME)
#undef VEMRA_MAINTE_IDS_NAME
};

// The key's name as the string table spells it.
constexpr std::string_view idsKey(Ids id) { return kAllIdsKeys[static_cast<std::size_t>(id)]; }

}  // namespace vemra::mainte
