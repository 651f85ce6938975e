// The model's settings file (Vemra.plist): key "SetupMode", 0 for the standard
// set-up (no lenient resolution or minimum-white choices, standard 12HQ factors).
#include "driver_data.h"

namespace vemra::driverdata {

void writeSettingsFile(Output& out) {
  out.write("Vemra.plist",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<plist version=\"1.0\">\n"
            "<dict>\n"
            "\t<key>SetupMode</key>\n"
            "\t<integer>0</integer>\n"
            "</dict>\n"
            "</plist>\n");
}

}  // namespace vemra::driverdata
