// SPDX-License-Identifier: GPL-3.0-or-later
// The stored choices reach the real main window: a registry file in a temporary config folder is
// loaded by the window's first timer tick and the widgets show it; a save writes them back.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>
#include <string>

#include "settings/registry.h"
#include "settings/settings_store.h"
#include "settings_fixtures.h"
#include "ui/main/application.h"
#include "ui/main/main_window.h"

namespace vellicor {
namespace {

using test::ReadFile;
using test::SettingsFile;
using test::WriteFile;

// Fills a registry file, runs the window's timer handler by hand and compares the controls with
// the stored values, then saves and reads the file back through Registry. The file must be written
// before the handler runs, because that is when the window takes its values. Controls are looked
// up by object name, so renaming one in the form breaks these checks.
template <typename W>
W* Child(QWidget& form, const char* name) {
    W* w = form.findChild<W*>(QString::fromLatin1(name));
    // ADD_FAILURE is used because gtest's ASSERT macros return without a value and so cannot stand
    // in a function that returns one.
    if (!w)
        ADD_FAILURE() << "no control " << name;
    return w;
}

bool Ticked(QWidget& form, const char* name) {
    QCheckBox* box = Child<QCheckBox>(form, name);
    // A missing box counts as unticked, but Child has already recorded the failure, so an
    // EXPECT_FALSE on it cannot hide the loss.
    return box && box->isChecked();
}

TEST(MainWindowSettings, FirstTickLoadsTheStoredChoices) {
    const std::string path = DefaultRegistryPath();
    WriteFile(path, SettingsFile({
                        R"("Folder"="/data/photos")",
                        R"("File"="/home/me/lists/photos.txt")",
                        R"("Imagefile"=dword:00000000)",
                        R"("Mediafile"=dword:00000002)",
                        R"("Wholeword"=dword:00000001)",
                        R"("Filedate"=dword:00000001)",
                        R"("Filedatetype"=dword:00000000)",
                        R"("Foldermark"=dword:00000007)",
                        R"("Hiddenfile"=dword:00000000)",
                    }));
    ui::TForm1 form;
    form.Timer1Timer();

    EXPECT_EQ(Child<QLineEdit>(form, "Edit2")->text(), QStringLiteral("/data/photos"));
    EXPECT_TRUE(Child<QLineEdit>(form, "Edit1")->text().isEmpty());
    // The stored File is split: its folder becomes the dialog's starting place, while the edit
    // field stays empty.
    EXPECT_EQ(form.SaveDialog()->Options().initialDirectory, QStringLiteral("/home/me/lists/"));
    EXPECT_FALSE(Ticked(form, "CheckBox2"));
    EXPECT_TRUE(Ticked(form, "CheckBox1")) << "a flag stored as 2 ticks the box";
    EXPECT_FALSE(Ticked(form, "CheckBox11")) << "Wholeword is read only with Inputname";
    EXPECT_TRUE(Ticked(form, "CheckBox7"));
    EXPECT_EQ(Child<QComboBox>(form, "ComboBox1")->currentText(), QStringLiteral("Creation Time"));
    // The stored 7 selects no entry, and the save below writes that state as -1.
    EXPECT_EQ(Child<QComboBox>(form, "ComboBox2")->currentIndex(), -1);
    EXPECT_TRUE(Ticked(form, "CheckBox15"));
    EXPECT_FALSE(Ticked(form, "CheckBox16"));
    QTimer* timer = form.findChild<QTimer*>(QStringLiteral("Timer1"));
    ASSERT_NE(timer, nullptr);
    // The tick must stop its own timer, or the stored choices would be loaded again over the
    // user's changes.
    EXPECT_FALSE(timer->isActive());

    // The window's state goes back to the file as the store writes it.
    SaveSettings(form, form.Folder(), "/home/me/lists/photos.txt", path);
    Registry reg(path);
    ASSERT_TRUE(reg.OpenKey("Software\\Brackmoor\\Vellicor", false));
    EXPECT_EQ(reg.ReadString("Folder"), "/data/photos");
    // The 2 read from the file became a plain tick, so it goes back as 1.
    EXPECT_EQ(reg.ReadInteger("Mediafile"), 1);
    EXPECT_EQ(reg.ReadInteger("Filedatetype"), 0);
    EXPECT_EQ(reg.ReadInteger("Foldermark"), -1);
    EXPECT_EQ(reg.ReadInteger("Hiddenfile"), 0);
}

}  // namespace
}  // namespace vellicor
