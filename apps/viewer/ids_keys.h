// Every text key of the print-file viewer, once each. Code names a key as
// Ids::IDS_..., so a misspelt key does not compile; the English string table
// holds one text per key and no other key (checked by the tests).
#pragma once

#include <array>
#include <string_view>

// Keeps the text keys in one list macro, from which both an enum and a table of names are
// generated. Each expansion passes its own macro as X, so a key's place in the list is at once its
// enum value and its index in the table, and idsKey gets from one to the other by plain indexing.
// Adding, removing or moving a key therefore changes both together. Each line but the last needs
// its backslash, and comments within the list must be of the block kind, since a line comment
// would swallow the lines joined after it.
#define VEMRA_VIEWER_IDS(X)        \
  /* alerts */                     \
  X(IDS_ERR_QOP_DATA)              \
  X(IDS_ERR_OFFLINE)               \
  X(IDS_ERR_TOOMANY)               \
  X(IDS_NOT_SELECTED)              \
  X(IDS_ERR_SEND)                  \
  X(IDS_ERR_SAVE)                  \
  X(IDS_ERR_REMOVE)                \
  X(IDS_ERR_CHANGED)               \
  X(IDS_ERR_GONE)                  \
  X(IDS_ERR_QOP_FILES)             \
  X(IDS_ERR_QOP_MORE)              \
  /* setting values */             \
  X(IDS_EDIT_ON)                   \
  X(IDS_EDIT_OFF)                  \
  X(IDS_EDIT_UNSPECIFY)            \
  X(IDS_EDIT_HEIGHT)               \
  X(IDS_EDIT_RES0606)              \
  X(IDS_EDIT_RES1212)              \
  X(IDS_EDIT_RES1209)              \
  X(IDS_EDIT_RES1206)              \
  X(IDS_EDIT_RES1212HQ)            \
  X(IDS_EDIT_METHOD_REVERSAL)      \
  X(IDS_EDIT_METHOD_SHEET)         \
  X(IDS_EDIT_METHOD_ROLL4)         \
  X(IDS_EDIT_METHOD_ROLL2)         \
  X(IDS_EDIT_METHOD_DTG)           \
  X(IDS_EDIT_ECOON)                \
  X(IDS_EDIT_ECOOFF)               \
  X(IDS_EDIT_CMYKW)                \
  X(IDS_EDIT_MONO)                 \
  X(IDS_EDIT_CMYK)                 \
  X(IDS_EDIT_WHITE)                \
  X(IDS_EDIT_TIME)                 \
  X(IDS_EDIT_MAX)                  \
  X(IDS_EDIT_PIECE)                \
  X(IDS_EDIT_PIECES)               \
  X(IDS_EDIT_TOTAL)                \
  /* window */                     \
  X(IDS_BUTTON_PRINTFILE)          \
  X(IDS_BUTTON_SENDING)            \
  X(IDS_BUTTON_LOADFILE)           \
  X(IDS_BUTTON_SAVE)               \
  X(IDS_BUTTON_SAVING)             \
  X(IDS_BUTTON_CANCEL)             \
  X(IDS_BUTTON_STOPSAVE)           \
  X(IDS_BUTTON_DETAIL)             \
  X(IDS_BUTTON_OK)                 \
  X(IDS_BUTTON_CLOSE)              \
  X(IDS_STATIC_LAYER)              \
  X(IDS_STATIC_UNDER)              \
  X(IDS_CHECK_VIEW_W)              \
  X(IDS_SELECTPRINTER)             \
  X(IDS_DETAIL_TITLE)              \
  X(IDS_LIST_ITEM)                 \
  X(IDS_LIST_VAULE)                \
  /* program window */             \
  X(IDS_APP_TITLE)                 \
  X(IDS_APP_WATCHING)              \
  X(IDS_APP_WAITING)               \
  X(IDS_BUTTON_QUIT)               \
  /* setting labels */             \
  X(IDS_STATIC_JOBNAME)            \
  X(IDS_STATIC_DATE)               \
  X(IDS_STATIC_PLATEN)             \
  X(IDS_STATIC_HEIGHT)             \
  X(IDS_STATIC_METHOD)             \
  X(IDS_STATIC_ECO)                \
  X(IDS_STATIC_RESOLUTION)         \
  X(IDS_STATIC_INKSET)             \
  X(IDS_STATIC_COLOR)              \
  X(IDS_STATIC_WHITENESS)          \
  X(IDS_STATIC_CURVE)              \
  X(IDS_STATIC_TIME)               \
  X(IDS_STATIC_MAX)                \
  X(IDS_STATIC_GROWBLACK)          \
  X(IDS_STATIC_DIVIDE)             \
  X(IDS_STATIC_SPAN)               \
  X(IDS_STATIC_PAUSE)              \
  X(IDS_STATIC_BLACKINK)           \
  X(IDS_STATIC_MULTIPASSW)         \
  X(IDS_STATIC_MULTIPASS)          \
  X(IDS_STATIC_TRANSPAENT)         \
  X(IDS_STATIC_TOLEANCE)           \
  X(IDS_STATIC_WHITEMIN)           \
  X(IDS_STATIC_CHOKE)              \
  X(IDS_STATIC_SATURATION)         \
  X(IDS_STATIC_BRIGHTNESS)         \
  X(IDS_STATIC_CONTRAST)           \
  X(IDS_STATIC_CYAN)               \
  X(IDS_STATIC_MAGENTA)            \
  X(IDS_STATIC_YELLOW)             \
  X(IDS_STATIC_BLACK)              \
  X(IDS_STATIC_UNIDIRECTION)       \
  X(IDS_STATIC_INK_CMYK)           \
  X(IDS_STATIC_INK_W)              \
  X(IDS_STATIC_PRINT)

namespace vemra::viewer {

// No enumerator is given a value, so they count up from 0 in list order: IDS_ERR_QOP_DATA is 0,
// IDS_ERR_OFFLINE is 1. idsKey casts the enumerator to an index and relies on this; a value set by
// hand would break the match with kAllIdsKeys.
enum class Ids {
// The comma belongs to this macro because the list has no separators of its own.
#define VEMRA_VIEWER_IDS_ENUM(key) key,
  VEMRA_VIEWER_IDS(VEMRA_VIEWER_IDS_ENUM)
#undef VEMRA_VIEWER_IDS_ENUM
};

// The array's length is deduced from the list, so it needs no count kept in step. The # operator
// turns each key into a literal, which puts "IDS_ERR_OFFLINE" at index 1. The views point at
// string literals, which last as long as the program, so a view from idsKey may be kept.
inline constexpr std::array kAllIdsKeys = {
#define VEMRA_VIEWER_IDS_NAME(key) std::string_view(#key),
    VEMRA_VIEWER_IDS(VEMRA_VIEWER_IDS_NAME)
#undef VEMRA_VIEWER_IDS_NAME
};

// The key's name as the string table spells it.
constexpr std::string_view idsKey(Ids id) { return kAllIdsKeys[static_cast<std::size_t>(id)]; }

}  // namespace vemra::viewer
