// Putting texts and pictures into controls: the text of a key from the
// application's string table (empty for a key it lacks), two texts as one
// paragraph pair, and an image from the application's image resources.
#pragma once

#include <string>
#include <string_view>

#include "apps/wizard/controls.h"
#include "apps/wizard/services.h"

namespace vemra::wizard {

void localizeControl(TextControl* control, const StringTable& strings, std::string_view key);
// The two texts joined by an empty line.
void localizeControlPair(TextControl* control, const StringTable& strings, std::string_view key1,
                         std::string_view key2);
// Three texts, each pair parted by an empty line.
void localizeControlTriple(TextControl* control, const StringTable& strings, std::string_view key1,
                           std::string_view key2, std::string_view key3);
// The image resource of that name (a file in the image folder).
void setControlImage(ImageControl* image, const WizardServices& services, std::string_view name);

}  // namespace vemra::wizard
