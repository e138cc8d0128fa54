#include "settings/settings_store.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <span>
#include <vector>

#include "platform/paths.h"
#include "settings/registry.h"

namespace vellicor {

namespace {

constexpr const char* kSettingsKey = "Software\\Brackmoor\\Vellicor";

struct FlagValue {
    const char* name;
    SettingFlag flag;
};

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    if (home && *home)
        return home;
    std::vector<char> buffer(16384);
    struct passwd entry;
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir) {
        return found->pw_dir;
    }
    return {};
}

// The flag groups that loading and saving both take in this order.
constexpr FlagValue kTypeFlags[] = {{"Imagefile", SettingFlag::Imagefile},
                                    {"Mediafile", SettingFlag::Mediafile},
                                    {"Documentfile", SettingFlag::Documentfile},
                                    {"Programfile", SettingFlag::Programfile}};
constexpr FlagValue kNameFlags[] = {{"Wholeword", SettingFlag::Wholeword},
                                    {"Case", SettingFlag::Case}};
constexpr FlagValue kFileInfoFlags[] = {{"Filesize", SettingFlag::Filesize},
                                        {"Filedate", SettingFlag::Filedate}};
constexpr FlagValue kOptionFlags[] = {
    {"Folderinfo", SettingFlag::Folderinfo},   {"Iefolder", SettingFlag::Iefolder},
    {"Emptyfolder", SettingFlag::Emptyfolder}, {"Readonlyfile", SettingFlag::Readonlyfile},
    {"Systemfile", SettingFlag::Systemfile},   {"Hiddenfile", SettingFlag::Hiddenfile}};

void LoadFlags(Registry& reg, SettingsControls& controls, std::span<const FlagValue> flags) {
    for (const auto& f : flags) {
        if (reg.ValueExists(f.name))
            controls.SetFlag(f.flag, reg.ReadBool(f.name));
    }
}

void SaveFlags(Registry& reg, const SettingsControls& controls, std::span<const FlagValue> flags) {
    for (const auto& f : flags)
        reg.WriteBool(f.name, controls.Flag(f.flag));
}

}  // namespace

std::string DefaultRegistryPath() {
    // A relative XDG_CONFIG_HOME is not used, as the base directory rules say.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string base = (config && config[0] == '/') ? config : HomeFolder() + "/.config";
    return base + "/Brackmoor/Vellicor.reg";
}

void LoadSettings(SettingsControls& controls, const std::string& registryPath) {
    {
        Registry reg(registryPath);
        reg.OpenKey(kSettingsKey, true);
        try {
            if (reg.ValueExists("Folder")) {
                controls.SetText(SettingText::Folder, reg.ReadString("Folder"));
            }
            if (reg.ValueExists("File")) {
                controls.SetResultsDialogFolder(platform::ExtractFilePath(reg.ReadString("File")));
            }
            controls.ProcessMessages();
            LoadFlags(reg, controls, kTypeFlags);
            if (reg.ValueExists("Inputtype")) {
                controls.SetText(SettingText::Inputtype, reg.ReadString("Inputtype"));
            }
            if (reg.ValueExists("Inputname")) {
                controls.SetText(SettingText::Inputname, reg.ReadString("Inputname"));
                LoadFlags(reg, controls, kNameFlags);
            }
            LoadFlags(reg, controls, kFileInfoFlags);
            if (controls.Flag(SettingFlag::Filedate) && reg.ValueExists("Filedatetype")) {
                controls.SetIndex(SettingIndex::Filedatetype, reg.ReadInteger("Filedatetype"));
            }
            if (reg.ValueExists("Foldermark")) {
                controls.SetIndex(SettingIndex::Foldermark, reg.ReadInteger("Foldermark"));
            }
            LoadFlags(reg, controls, kOptionFlags);
        } catch (const RegistryError&) {
            // A stored value of the wrong kind ends the load quietly; what was set stays set.
        }
    }
    controls.StopTimer();
}

void SaveSettings(const SettingsControls& controls, const std::string& rootFolder,
                  const std::string& resultsPath, const std::string& registryPath) {
    Registry reg(registryPath);
    reg.OpenKey(kSettingsKey, true);
    reg.WriteString("Folder", rootFolder);
    reg.WriteString("File", resultsPath);
    SaveFlags(reg, controls, kTypeFlags);
    reg.WriteString("Inputtype", controls.Text(SettingText::Inputtype));
    reg.WriteString("Inputname", controls.Text(SettingText::Inputname));
    SaveFlags(reg, controls, kNameFlags);
    SaveFlags(reg, controls, kFileInfoFlags);
    if (controls.Flag(SettingFlag::Filedate)) {
        reg.WriteInteger("Filedatetype", controls.Index(SettingIndex::Filedatetype));
    }
    reg.WriteInteger("Foldermark", controls.Index(SettingIndex::Foldermark));
    SaveFlags(reg, controls, kOptionFlags);
    reg.CloseKey();
}

}  // namespace vellicor
