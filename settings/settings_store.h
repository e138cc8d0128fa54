#pragma once
// Keeps the main window's choices from one start to the next in the per-user registry file.
#include <stdexcept>
#include <string>

namespace vellicor {

enum class SettingFlag {
    Imagefile,
    Mediafile,
    Documentfile,
    Programfile,
    Wholeword,
    Case,
    Filesize,
    Filedate,
    Folderinfo,
    Iefolder,
    Emptyfolder,
    Readonlyfile,
    Systemfile,
    Hiddenfile
};
enum class SettingText { Folder, Inputtype, Inputname };
enum class SettingIndex { Filedatetype, Foldermark };

// The main window's controls as the store sees them; the window implements it.
class SettingsControls {
  public:
    virtual ~SettingsControls() = default;
    virtual bool Flag(SettingFlag which) const = 0;
    virtual void SetFlag(SettingFlag which, bool ticked) = 0;
    virtual std::string Text(SettingText which) const = 0;
    virtual void SetText(SettingText which, const std::string& text) = 0;
    // The selected item's index, -1 for none.
    virtual int Index(SettingIndex which) const = 0;
    // An index outside the list's items leaves no item selected.
    virtual void SetIndex(SettingIndex which, int index) = 0;
    // The initial folder of the results-file dialog.
    virtual void SetResultsDialogFolder(const std::string& folder) = 0;
    // Serves pending window events once.
    virtual void ProcessMessages() = 0;
    virtual void StopTimer() = 0;
};

// A refused registry operation; its text is the one the error display shows.
class RegistryError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The registry file: $XDG_CONFIG_HOME/Brackmoor/Vellicor.reg (~/.config/... when unset).
std::string DefaultRegistryPath();

// Copies the stored values into the controls; stops quietly at the first value of a wrong kind.
// Always ends with StopTimer().
void LoadSettings(SettingsControls& controls,
                  const std::string& registryPath = DefaultRegistryPath());
// Stores the controls' values with the run's folder and results file. Throws RegistryError
// ("Failed to set data for 'Folder'") when a write is refused.
void SaveSettings(const SettingsControls& controls, const std::string& rootFolder,
                  const std::string& resultsPath,
                  const std::string& registryPath = DefaultRegistryPath());

}  // namespace vellicor
