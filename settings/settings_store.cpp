#include "settings/settings_store.h"

#include <cstdlib>

namespace vellicor {

// Placeholder until the registry store lands: nothing is read or written yet.
std::string DefaultRegistryPath() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string base = (config && *config) ? config : std::string(std::getenv("HOME") ? std::getenv("HOME") : "") + "/.config";
    return base + "/Brackmoor/Vellicor.reg";
}

void LoadSettings(SettingsControls& controls, const std::string&) { controls.StopTimer(); }

void SaveSettings(const SettingsControls&, const std::string&, const std::string&,
                  const std::string&) {}

}  // namespace vellicor
