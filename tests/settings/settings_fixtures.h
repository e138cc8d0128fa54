#pragma once
// The settings file's text and a stand-in for the main window's controls.
#include <gtest/gtest.h>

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

inline const std::vector<std::pair<SettingFlag, const char*>>& AllFlags() {
    static const std::vector<std::pair<SettingFlag, const char*>> flags = {
        {SettingFlag::Imagefile, "Imagefile"},       {SettingFlag::Mediafile, "Mediafile"},
        {SettingFlag::Documentfile, "Documentfile"}, {SettingFlag::Programfile, "Programfile"},
        {SettingFlag::Wholeword, "Wholeword"},       {SettingFlag::Case, "Case"},
        {SettingFlag::Filesize, "Filesize"},         {SettingFlag::Filedate, "Filedate"},
        {SettingFlag::Folderinfo, "Folderinfo"},     {SettingFlag::Iefolder, "Iefolder"},
        {SettingFlag::Emptyfolder, "Emptyfolder"},   {SettingFlag::Readonlyfile, "Readonlyfile"},
        {SettingFlag::Systemfile, "Systemfile"},     {SettingFlag::Hiddenfile, "Hiddenfile"},
    };
    return flags;
}

// The main window's controls with their form defaults; lists hold 3 ("Creation Time", "Last
// Access Time", "Last Write Time") and 4 ("[folder]", "<folder>", "{folder}", "none") items.
class FakeControls : public SettingsControls {
  public:
    FakeControls() {
        for (const auto& f : AllFlags())
            flags[f.first] = false;
        flags[SettingFlag::Systemfile] = true;
        flags[SettingFlag::Hiddenfile] = true;
        texts[SettingText::Folder] = "";
        texts[SettingText::Inputtype] = "";
        texts[SettingText::Inputname] = "";
        indices[SettingIndex::Filedatetype] = 2;
        indices[SettingIndex::Foldermark] = 0;
    }

    bool Flag(SettingFlag which) const override { return flags.at(which); }
    void SetFlag(SettingFlag which, bool ticked) override {
        flags[which] = ticked;
        log.push_back("flag");
    }
    std::string Text(SettingText which) const override { return texts.at(which); }
    void SetText(SettingText which, const std::string& text) override {
        texts[which] = text;
        log.push_back("text");
    }
    int Index(SettingIndex which) const override { return indices.at(which); }
    void SetIndex(SettingIndex which, int index) override {
        int count = which == SettingIndex::Filedatetype ? 3 : 4;
        indices[which] = (index >= 0 && index < count) ? index : -1;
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
        out << "Folder='" << texts.at(SettingText::Folder) << "' Inputtype='"
            << texts.at(SettingText::Inputtype) << "' Inputname='"
            << texts.at(SettingText::Inputname)
            << "' Filedatetype=" << indices.at(SettingIndex::Filedatetype)
            << " Foldermark=" << indices.at(SettingIndex::Foldermark)
            << " dialog=" << (dialogFolder ? "'" + *dialogFolder + "'" : "unset");
        return out.str();
    }

    std::map<SettingFlag, bool> flags;
    std::map<SettingText, std::string> texts;
    std::map<SettingIndex, int> indices;
    std::optional<std::string> dialogFolder;
    std::vector<std::string> log;
    int timerStops = 0;
    std::function<void()> onMessages;
};

}  // namespace vellicor::test
