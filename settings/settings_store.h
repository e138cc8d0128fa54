// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Keeps the main window's choices from one start to the next in the per-user registry file.
#include <stdexcept>
#include <string>

#include "run/option_table.h"

namespace vellicor {

// The main window's controls as the store sees them, by the option table's rows; the window
// implements it.
class SettingsControls {
  public:
    virtual ~SettingsControls() = default;
    // A check box option.
    virtual bool Flag(Option option) const = 0;
    virtual void SetFlag(Option option, bool ticked) = 0;
    // A text option.
    virtual std::string Text(Option option) const = 0;
    virtual void SetText(Option option, const std::string& text) = 0;
    // A list option: the selected item's index, -1 for none; a number option: its value.
    virtual int Index(Option option) const = 0;
    // An index outside the list's items leaves no item selected; a number outside the box's
    // range becomes the nearest it takes.
    virtual void SetIndex(Option option, int index) = 0;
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
    RegistryError(const std::string& what, std::string reason)
        : std::runtime_error(what), reason_(std::move(reason)) {}
    // The system's reason for a refused write ("Permission denied"), empty when there is none
    // (a value too long, no key open for a reason already reported).
    const std::string& Reason() const { return reason_; }

  private:
    std::string reason_;
};

// The registry file: $XDG_CONFIG_HOME/Brackmoor/Vellicor.reg (~/.config/... when unset).
std::string DefaultRegistryPath();

// Copies the stored values into the controls, in the option table's order and by its rules;
// stops quietly at the first value of a wrong kind. Always ends with StopTimer().
void LoadSettings(SettingsControls& controls,
                  const std::string& registryPath = DefaultRegistryPath());
// Stores the controls' values with the run's folder and results file, in the option table's
// order and by its rules. Throws RegistryError
// ("Failed to set data for 'Folder'") when a write is refused.
void SaveSettings(const SettingsControls& controls, const std::string& rootFolder,
                  const std::string& resultsPath,
                  const std::string& registryPath = DefaultRegistryPath());

// The catalogue file the Catalogue window uses, when the user chose one; empty for the default.
std::string LoadCatalogueFile(const std::string& registryPath = DefaultRegistryPath());
// Keeps `file` as the Catalogue window's catalogue (empty: the default again). Throws
// RegistryError when the write is refused.
void SaveCatalogueFile(const std::string& file,
                       const std::string& registryPath = DefaultRegistryPath());

}  // namespace vellicor
