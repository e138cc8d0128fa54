#include "settings/settings_store.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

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

// The folder part of a path: up to and including the last "/".
std::string FolderPart(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

void LoadFlags(Registry& reg, SettingsControls& controls, std::initializer_list<FlagValue> flags) {
    for (const auto& f : flags) {
        if (reg.ValueExists(f.name))
            controls.SetFlag(f.flag, reg.ReadBool(f.name));
    }
}

void SaveFlags(Registry& reg, const SettingsControls& controls,
               std::initializer_list<FlagValue> flags) {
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
                controls.SetResultsDialogFolder(FolderPart(reg.ReadString("File")));
            }
            controls.ProcessMessages();
            LoadFlags(reg, controls,
                      {{"Imagefile", SettingFlag::Imagefile},
                       {"Mediafile", SettingFlag::Mediafile},
                       {"Documentfile", SettingFlag::Documentfile},
                       {"Programfile", SettingFlag::Programfile}});
            if (reg.ValueExists("Inputtype")) {
                controls.SetText(SettingText::Inputtype, reg.ReadString("Inputtype"));
            }
            if (reg.ValueExists("Inputname")) {
                controls.SetText(SettingText::Inputname, reg.ReadString("Inputname"));
                LoadFlags(reg, controls,
                          {{"Wholeword", SettingFlag::Wholeword}, {"Case", SettingFlag::Case}});
            }
            LoadFlags(reg, controls,
                      {{"Filesize", SettingFlag::Filesize}, {"Filedate", SettingFlag::Filedate}});
            if (controls.Flag(SettingFlag::Filedate) && reg.ValueExists("Filedatetype")) {
                controls.SetIndex(SettingIndex::Filedatetype, reg.ReadInteger("Filedatetype"));
            }
            if (reg.ValueExists("Foldermark")) {
                controls.SetIndex(SettingIndex::Foldermark, reg.ReadInteger("Foldermark"));
            }
            LoadFlags(reg, controls,
                      {{"Folderinfo", SettingFlag::Folderinfo},
                       {"Iefolder", SettingFlag::Iefolder},
                       {"Emptyfolder", SettingFlag::Emptyfolder},
                       {"Readonlyfile", SettingFlag::Readonlyfile},
                       {"Systemfile", SettingFlag::Systemfile},
                       {"Hiddenfile", SettingFlag::Hiddenfile}});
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
    SaveFlags(reg, controls,
              {{"Imagefile", SettingFlag::Imagefile},
               {"Mediafile", SettingFlag::Mediafile},
               {"Documentfile", SettingFlag::Documentfile},
               {"Programfile", SettingFlag::Programfile}});
    reg.WriteString("Inputtype", controls.Text(SettingText::Inputtype));
    reg.WriteString("Inputname", controls.Text(SettingText::Inputname));
    SaveFlags(reg, controls,
              {{"Wholeword", SettingFlag::Wholeword},
               {"Case", SettingFlag::Case},
               {"Filesize", SettingFlag::Filesize},
               {"Filedate", SettingFlag::Filedate}});
    if (controls.Flag(SettingFlag::Filedate)) {
        reg.WriteInteger("Filedatetype", controls.Index(SettingIndex::Filedatetype));
    }
    reg.WriteInteger("Foldermark", controls.Index(SettingIndex::Foldermark));
    SaveFlags(reg, controls,
              {{"Folderinfo", SettingFlag::Folderinfo},
               {"Iefolder", SettingFlag::Iefolder},
               {"Emptyfolder", SettingFlag::Emptyfolder},
               {"Readonlyfile", SettingFlag::Readonlyfile},
               {"Systemfile", SettingFlag::Systemfile},
               {"Hiddenfile", SettingFlag::Hiddenfile}});
    reg.CloseKey();
}

}  // namespace vellicor
