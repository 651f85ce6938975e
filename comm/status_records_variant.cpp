// The variant model's status records: the main model's lines up to 351, the two
// special-ink levels, then the main model's later lines moved by 4 bytes.
#include "comm/status_records_variant.h"

#include "comm/status_layout.h"

namespace QzBidi {
namespace {

using namespace status_layout;

// Must equal the size of the two 16-bit levels below. The accept limits are written out separately
// and do not follow it.
constexpr std::uint16_t kExtraLevelBytes = 4;

constexpr auto kSpecialLevelLines =
    std::make_tuple(QZ_FIELD(352, ink_level_special1), QZ_FIELD(354, ink_level_special2));

// Lines below 352 keep their offsets; the history moves from 352 to 356 to make room for the
// levels. The reserved job id goes from 692 to 696, so the block ends at 700.
constexpr auto kLumboBaseLines =
    std::tuple_cat(kCommonLines, kVemraNamedLines, kSpecialLevelLines, Shifted(kVemraHistoryLines, kExtraLevelBytes),
                   Shifted(kPlatenAndJobLines, kExtraLevelBytes));
// Shifting keeps keys and getters, so the variant records must declare the tail members under the
// main model's names.
constexpr auto kRealtimeLumboLines = std::tuple_cat(kLumboBaseLines, Shifted(kVemraRealtimeTailLines, kExtraLevelBytes));
constexpr auto kLiveLumboLines = std::tuple_cat(kLumboBaseLines, Shifted(kVemraLiveTailLines, kExtraLevelBytes));

constexpr std::size_t kRealtimeLumboAccept = 708;
// The main model's 752 plus 4: left_side starts here, and the full length is 764.
constexpr std::size_t kLiveLumboAccept = 756;

}  // namespace

RealtimeStatusLumbo RealtimeStatusLumbo::From(SequenceRef<std::uint8_t> payload, bool& ok) {
  return layout::DecodeRecord<RealtimeStatusLumbo>(kRealtimeLumboLines, kRealtimeLumboAccept, payload.span(), ok);
}
LiveStatusLumbo LiveStatusLumbo::From(SequenceRef<std::uint8_t> payload, bool& ok) {
  return layout::DecodeRecord<LiveStatusLumbo>(kLiveLumboLines, kLiveLumboAccept, payload.span(), ok);
}

void to_json(json& j, const RealtimeStatusLumboBase& s) { layout::RenderFields(kLumboBaseLines, s, j); }
void to_json(json& j, const RealtimeStatusLumbo& s) { layout::RenderFields(kRealtimeLumboLines, s, j); }
void to_json(json& j, const LiveStatusLumbo& s) { layout::RenderFields(kLiveLumboLines, s, j); }

}  // namespace QzBidi
