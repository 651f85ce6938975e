// Texts and pictures into controls.
#include "apps/wizard/localize.h"

namespace vemra::wizard {

// Fills page controls with texts from the string table and pictures from the image folder, and
// shows result codes as alerts. A null control or image is skipped before anything is looked up,
// so a page may leave an outlet unset.
void localizeControl(TextControl* control, const StringTable& strings, std::string_view key) {
  if (control) control->setText(strings.text(key));
}

void localizeControlPair(TextControl* control, const StringTable& strings, std::string_view key1,
                         std::string_view key2) {
  if (control) control->setText(strings.text(key1) + "\n\n" + strings.text(key2));
}

void localizeControlTriple(TextControl* control, const StringTable& strings, std::string_view key1,
                           std::string_view key2, std::string_view key3) {
  if (control) control->setText(strings.text(key1) + "\n\n" + strings.text(key2) + "\n\n" + strings.text(key3));
}

// Without a key the message is empty but the alert still appears: code -5 then shows only "Error
// code : -5".
void showCodeAlert(AlertPresenter& alerts, const StringTable& strings, std::optional<std::string_view> key, int code) {
  alerts.showCritical(key ? strings.text(*key) : std::string(), "Error code : " + std::to_string(code));
}

void setControlImage(ImageControl* image, const WizardServices& services, std::string_view name) {
  if (image) image->setImageFile(services.imageFolder + std::string(name));
}

}  // namespace vemra::wizard
