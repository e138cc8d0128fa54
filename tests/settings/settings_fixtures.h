// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The settings file's text and a stand-in for the main window's controls.
#include <gtest/gtest.h>
#include <algorithm>

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "settings/settings_store.h"
#include "tests/support/files.h"

namespace vellicor::test {

// A registry file with the settings key and the given value lines (LF line breaks, as a person
// editing the file would leave them).
inline std::string SettingsFile(const std::vector<std::string>& valueLines) {
    std::string text = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Brackmoor\\Vellicor]\n";
    for (const auto& line : valueLines)
        text += line + "\n";
    return text + "\n";
}

// The stored check box options with their stored names, in the store's order (from the option
// table).
inline const std::vector<std::pair<Option, const char*>>& AllFlags() {
    static const std::vector<std::pair<Option, const char*>> flags = [] {
        std::vector<std::pair<Option, const char*>> stored;
        for (const OptionRow& row : kOptionTable) {
            if (row.kind == OptionKind::CheckBox && row.rule != Stored::Never)
                stored.emplace_back(row.option, row.stored);
        }
        return stored;
    }();
    return flags;
}

// The main window's controls with their form defaults (the plain record's, for each stored
// option); a list holds the items its row names ("Creation Time", "Last Access Time", "Last
// Write Time"; "[folder]", "<folder>", "{folder}", "none"; ...).
class FakeControls : public SettingsControls {
  public:
    FakeControls() {
        const RunOptionValues defaults;
        for (const OptionRow& row : kOptionTable) {
            if (row.rule == Stored::Never || row.rule == Stored::RunResultsFile)
                continue;
            switch (row.kind) {
                case OptionKind::CheckBox:
                    flags[row.option] = defaults.*row.flag;
                    break;
                case OptionKind::Text:
                    texts[row.option] = defaults.*row.text;
                    break;
                case OptionKind::List:
                case OptionKind::Number:
                    indices[row.option] = defaults.*row.index;
                    break;
            }
        }
    }

    bool Flag(Option which) const override { return flags.at(which); }
    void SetFlag(Option which, bool ticked) override {
        flags[which] = ticked;
        log.push_back("flag");
    }
    std::string Text(Option which) const override { return texts.at(which); }
    void SetText(Option which, const std::string& text) override {
        texts[which] = text;
        log.push_back("text");
    }
    int Index(Option which) const override { return indices.at(which); }
    void SetIndex(Option which, int index) override {
        if (RowOf(which).kind == OptionKind::Number) {
            indices[which] = std::clamp(index, 0, 999);  // the number box's range
        } else {
            const int count = static_cast<int>(RowOf(which).wordCount);
            indices[which] = (index >= 0 && index < count) ? index : -1;
        }
        log.push_back("index");
    }
    void SetResultsDialogFolder(const std::string& folder) override {
        dialogFolder = folder;
        log.push_back("dialog");
    }
    void ProcessMessages() override {
        log.push_back("messages");
        if (onMessages)
            onMessages();
    }
    void StopTimer() override {
        ++timerStops;
        log.push_back("timer");
    }

    bool operator==(const FakeControls& o) const {
        return flags == o.flags && texts == o.texts && indices == o.indices &&
               dialogFolder == o.dialogFolder;
    }

    // A readable account of the state, for failure messages.
    std::string Describe() const {
        std::ostringstream out;
        for (const auto& f : AllFlags())
            out << f.second << "=" << flags.at(f.first) << " ";
        out << "Folder='" << texts.at(Option::Folder) << "' Inputtype='"
            << texts.at(Option::Inputtype) << "' Inputname='" << texts.at(Option::Inputname)
            << "' Filedatetype=" << indices.at(Option::Filedatetype)
            << " Foldermark=" << indices.at(Option::Foldermark)
            << " dialog=" << (dialogFolder ? "'" + *dialogFolder + "'" : "unset");
        return out.str();
    }

    std::map<Option, bool> flags;
    std::map<Option, std::string> texts;
    std::map<Option, int> indices;
    std::optional<std::string> dialogFolder;
    std::vector<std::string> log;
    int timerStops = 0;
    std::function<void()> onMessages;
};

}  // namespace vellicor::test
