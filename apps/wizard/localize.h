// Putting texts and pictures into controls: the text of a key from the
// application's string table (empty for a key it lacks), two texts as one
// paragraph pair, an image from the application's image resources, and the
// error alert of a result code.
#pragma once

#include <optional>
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
// The error alert of a result code: the text of its key (empty without one)
// and "Error code : N".
void showCodeAlert(AlertPresenter& alerts, const StringTable& strings, std::optional<std::string_view> key, int code);
// The image resource of that name (a file in the image folder).
void setControlImage(ImageControl* image, const WizardServices& services, std::string_view name);

}  // namespace vemra::wizard
