// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/settings_store.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/paths.h"
#include "settings/registry.h"

namespace vellicor {

namespace {

// Carries the main window's option values between its controls and a registry file, driven by
// kOptionTable. Loading and saving walk the same rows: a row's rule decides whether it takes part,
// and its kind picks the typed read or write. The run's folder and results file are saved from
// arguments instead of from controls. Each load or save opens its own Registry on the given path
// and the same key, so the catalogue file lies beside the options. Loading swallows a
// RegistryError raised while values are read, whereas saving lets it reach the caller.
constexpr const char* kSettingsKey = "Software\\Brackmoor\\Vellicor";
// Not an option of the table: the Catalogue window keeps it on its own.
constexpr const char* kCatalogueFileValue = "CatalogueFile";

// HOME wins when it is set and not empty; the password database entry of the real user is asked
// next. The result is empty when neither names a folder.
std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    if (home && *home)
        return home;
    // getpwuid_r places the strings that entry points to in this buffer, so pw_dir must be copied
    // into the returned string before the buffer is freed.
    std::vector<char> buffer(16384);
    struct passwd entry;
    struct passwd* found = nullptr;
    // The call also returns 0 when the user has no entry and then leaves found null, so both tests
    // are needed.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir) {
        return found->pw_dir;
    }
    return {};
}

// Copies one stored value into its control, by the row's kind.
void LoadValue(Registry& reg, SettingsControls& controls, const OptionRow& row) {
    switch (row.kind) {
        case OptionKind::CheckBox:
            controls.SetFlag(row.option, reg.ReadBool(row.stored));
            break;
        case OptionKind::Text:
            controls.SetText(row.option, reg.ReadString(row.stored));
            break;
        case OptionKind::List:
        case OptionKind::Number:
            controls.SetIndex(row.option, reg.ReadInteger(row.stored));
            break;
    }
}

// Stores one control's value, by the row's kind.
void SaveValue(Registry& reg, const SettingsControls& controls, const OptionRow& row) {
    switch (row.kind) {
        case OptionKind::CheckBox:
            reg.WriteBool(row.stored, controls.Flag(row.option));
            break;
        case OptionKind::Text:
            reg.WriteString(row.stored, controls.Text(row.option));
            break;
        case OptionKind::List:
        case OptionKind::Number:
            reg.WriteInteger(row.stored, controls.Index(row.option));
            break;
    }
}

}  // namespace

std::string DefaultRegistryPath() {
    // A relative XDG_CONFIG_HOME is not used, as the base directory rules say.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // With HOME=/home/u, an unset, empty or relative XDG_CONFIG_HOME gives /home/u/.config, while
    // /data/cfg is taken as it stands.
    std::string base = (config && config[0] == '/') ? config : HomeFolder() + "/.config";
    return base + "/Brackmoor/Vellicor.reg";
}

void LoadSettings(SettingsControls& controls, const std::string& registryPath) {
    {
        Registry reg(registryPath);
        reg.OpenKey(kSettingsKey, true);
        try {
            for (const OptionRow& row : kOptionTable) {
                // Handled ahead of the general ValueExists test because the pending events are to
                // be served even when no results file is stored.
                if (row.rule == Stored::RunResultsFile) {
                    if (reg.ValueExists(row.stored)) {
                        controls.SetResultsDialogFolder(
                            platform::ExtractFilePath(reg.ReadString(row.stored)));
                    }
                    // The folder reaches the screen before the boxes are set.
                    controls.ProcessMessages();
                    continue;
                }
                if (row.rule == Stored::Never || !reg.ValueExists(row.stored))
                    continue;
                // Inside this switch, continue skips the row and break goes on to LoadValue.
                switch (row.rule) {
                    case Stored::WithInputname:
                        if (!reg.ValueExists(RowOf(Option::Inputname).stored))
                            continue;
                        break;
                    // Asks the control, not the registry: a stored Filedate counts here only if
                    // its row came earlier in the table.
                    case Stored::WhileFiledate:
                        if (!controls.Flag(Option::Filedate))
                            continue;
                        break;
                    case Stored::Never:
                    case Stored::Always:
                    case Stored::RunFolder:
                    case Stored::RunResultsFile:
                        break;
                }
                LoadValue(reg, controls, row);
            }
        } catch (const RegistryError&) {
            // A stored value of the wrong kind ends the load quietly; what was set stays set.
        }
    }
    controls.StopTimer();
}

// A refused write throws from its row, so the rows after it are not written.
void SaveSettings(const SettingsControls& controls, const std::string& rootFolder,
                  const std::string& resultsPath, const std::string& registryPath) {
    Registry reg(registryPath);
    reg.OpenKey(kSettingsKey, true);
    for (const OptionRow& row : kOptionTable) {
        switch (row.rule) {
            case Stored::Never:
                continue;
            case Stored::RunFolder:
                reg.WriteString(row.stored, rootFolder);
                continue;
            case Stored::RunResultsFile:
                reg.WriteString(row.stored, resultsPath);
                continue;
            case Stored::WhileFiledate:
                // While Filedate is unticked the row is passed over, and a value stored earlier is
                // neither overwritten nor removed here.
                if (!controls.Flag(Option::Filedate))
                    continue;
                break;
            case Stored::Always:
            case Stored::WithInputname:
                break;
        }
        SaveValue(reg, controls, row);
    }
    reg.CloseKey();
}

std::string LoadCatalogueFile(const std::string& registryPath) {
    Registry reg(registryPath);
    reg.OpenKey(kSettingsKey, true);
    try {
        if (reg.ValueExists(kCatalogueFileValue))
            return reg.ReadString(kCatalogueFileValue);
    } catch (const RegistryError&) {
        // A value of another kind counts as none: the default catalogue.
    }
    return {};
}

void SaveCatalogueFile(const std::string& file, const std::string& registryPath) {
    Registry reg(registryPath);
    reg.OpenKey(kSettingsKey, true);
    // An empty name is written like any other; LoadCatalogueFile then returns the same empty
    // string as for a missing value.
    reg.WriteString(kCatalogueFileValue, file);
    reg.CloseKey();
}

}  // namespace vellicor
