// SPDX-License-Identifier: GPL-3.0-or-later
// The More options dialog: its button, its choices reaching the next Make, a cancel, a pattern
// that does not parse, and the stored values.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

#include "tests/ui/ui_fixture.h"

namespace vellicor::ui::testing {
namespace {

class MoreOptions : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        MakeFolder("tree/alpha/deep");
        MakeFolder("tree/node_modules/pkg");
        MakeFile("tree/alpha/song.mp3", "12345");
        MakeFile("tree/alpha/deep/notes.txt", "abc");
        MakeFile("tree/node_modules/pkg/index.js", "x");
        MakeFile("tree/big.bin", "0123456789");
        MakeFile("tree/small.txt", "1");
        MakeFolder("out");
        Get<QLineEdit>("Edit2")->setText(Path("tree"));
        Get<QLineEdit>("Edit1")->setText(Path("out/list.txt"));
        Get<QCheckBox>("CheckBox9")->setChecked(false);
    }
    // The user opens the dialog, sets it with `choose` and presses OK (or Cancel).
    void Choose(std::function<void(QDialog&)> choose, bool accept = true) {
        modal.dialogAnswers.push_back([choose, accept](QDialog& dialog) {
            choose(dialog);
            return accept;
        });
        Get<QPushButton>("Button3")->click();
    }
    template <class T>
    static T* In(QDialog& dialog, const char* name) {
        T* widget = dialog.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QStringList Body() const {
        QString text = QString::fromUtf8(ReadAll(Path("out/list.txt")));
        QStringList lines = text.split(QStringLiteral("\r\n"));
        // The header's three lines, then the body, then an empty line, the footer and the end.
        return lines.mid(3, lines.size() - 6);
    }
    void Make() { Get<QToolButton>("SpeedButton1")->click(); }
};

TEST_F(MoreOptions, ButtonOpensTheDialogInTheBottomRow) {
    auto* button = Get<QPushButton>("Button3");
    EXPECT_EQ(button->text(), QStringLiteral("More options..."));
    EXPECT_EQ(button->parentWidget()->objectName(), QStringLiteral("Panel1"));
    Choose([](QDialog&) {});
    ASSERT_EQ(modal.dialogTitles.size(), 1u);
    EXPECT_EQ(modal.dialogTitles[0], QStringLiteral("More options"));
    EXPECT_TRUE(modal.unexpected.empty());
}

TEST_F(MoreOptions, ChoicesApplyToTheNextMake) {
    Make();
    EXPECT_EQ(Body(), (QStringList{"[" + Path("tree") + "]", "  |- [alpha]", "  |    |- [deep]",
                                   "  |    |    |- notes.txt", "  |    *- song.mp3",
                                   "  |- [node_modules]", "  |    |- [pkg]",
                                   "  |         |- index.js", "  |- big.bin", "  *- small.txt"}));
    Choose([](QDialog& dialog) {
        In<QSpinBox>(dialog, "SpinEdit1")->setValue(2);
        In<QLineEdit>(dialog, "Edit5")->setText(QStringLiteral("NODE_*"));
        In<QComboBox>(dialog, "ComboBox3")->setCurrentIndex(1);  // size
        In<QCheckBox>(dialog, "CheckBox20")->setChecked(true);
    });
    EXPECT_EQ(form1->Depth(), 2);
    EXPECT_EQ(form1->Exclude(), "NODE_*");
    EXPECT_EQ(form1->Sortorder(), SortOrder::Size);
    EXPECT_TRUE(form1->Reverse());
    Make();
    EXPECT_EQ(Body(), (QStringList{"[" + Path("tree") + "]", "  |- [alpha]", "  |    |- [deep]",
                                   "  |    *- song.mp3", "  |- big.bin", "  *- small.txt"}));
    EXPECT_TRUE(modal.messages.empty());
}

TEST_F(MoreOptions, CancelLeavesTheChoicesAsTheyWere) {
    Choose([](QDialog& dialog) { In<QLineEdit>(dialog, "Edit5")->setText(QStringLiteral("a*")); });
    Choose(
        [](QDialog& dialog) {
            In<QSpinBox>(dialog, "SpinEdit1")->setValue(4);
            In<QLineEdit>(dialog, "Edit5")->setText(QStringLiteral("b*"));
            In<QCheckBox>(dialog, "CheckBox19")->setChecked(true);
            In<QComboBox>(dialog, "ComboBox3")->setCurrentIndex(3);
            In<QCheckBox>(dialog, "CheckBox20")->setChecked(true);
        },
        false);
    EXPECT_EQ(form1->Depth(), 0);
    EXPECT_EQ(form1->Exclude(), "a*");
    EXPECT_FALSE(form1->Gitignore());
    EXPECT_EQ(form1->Sortorder(), SortOrder::Name);
    EXPECT_FALSE(form1->Reverse());
}

TEST_F(MoreOptions, PatternThatDoesNotParseStopsTheMake) {
    form1->show();
    QApplication::setActiveWindow(form1);
    Choose([](QDialog& dialog) { In<QLineEdit>(dialog, "Edit5")->setText(QStringLiteral("[ab")); });
    Make();
    ASSERT_EQ(modal.messages.size(), 1u);
    EXPECT_EQ(modal.messages[0].caption, QStringLiteral("Information"));
    EXPECT_EQ(modal.messages[0].text,
              QStringLiteral(
                  "The exclusion pattern \"[ab\" is not valid: \"[\" is not closed by \"]\"."));
    EXPECT_TRUE(Get<QPushButton>("Button3")->hasFocus());
    EXPECT_FALSE(QFile::exists(Path("out/list.txt")));
    EXPECT_TRUE(StoredSettings().isEmpty());
}

TEST_F(MoreOptions, StoredBesideTheOtherChoices) {
    Choose([](QDialog& dialog) {
        In<QSpinBox>(dialog, "SpinEdit1")->setValue(3);
        In<QLineEdit>(dialog, "Edit5")->setText(QStringLiteral("build;*.o"));
        In<QCheckBox>(dialog, "CheckBox19")->setChecked(true);
        In<QComboBox>(dialog, "ComboBox3")->setCurrentIndex(2);
        In<QCheckBox>(dialog, "CheckBox20")->setChecked(true);
    });
    Make();
    const QByteArray stored = StoredSettings();
    for (const char* value : {"\"Hiddenfile\"=dword:00000001\r\n\"Depth\"=dword:00000003\r\n"
                              "\"Exclude\"=\"build;*.o\"\r\n\"Gitignore\"=dword:00000001\r\n"
                              "\"Sortorder\"=dword:00000002\r\n\"Reverse\"=dword:00000001\r\n"})
        EXPECT_TRUE(stored.contains(value)) << stored.toStdString();

    // A new window loads them back into the dialog's controls.
    std::unique_ptr<Windows> again = CreateWindows();
    again->form1->Timer1Timer();
    EXPECT_EQ(again->form1->Depth(), 3);
    EXPECT_EQ(again->form1->Exclude(), "build;*.o");
    EXPECT_TRUE(again->form1->Gitignore());
    EXPECT_EQ(again->form1->Sortorder(), SortOrder::Time);
    EXPECT_TRUE(again->form1->Reverse());
}

TEST_F(MoreOptions, SettingsFileWithoutThemLoadsAsBefore) {
    QDir().mkpath(config + QStringLiteral("/Brackmoor"));
    QFile file(config + QStringLiteral("/Brackmoor/Vellicor.reg"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Brackmoor\\Vellicor]\n"
        "\"Folder\"=\"/data\"\n\"Filesize\"=dword:00000001\n"
        "\"Hiddenfile\"=dword:00000000\n\n");
    file.close();
    form1->Timer1Timer();
    EXPECT_EQ(Get<QLineEdit>("Edit2")->text(), QStringLiteral("/data"));
    EXPECT_TRUE(form1->Filesize());
    EXPECT_FALSE(form1->Hiddenfile());
    EXPECT_EQ(form1->Depth(), 0);
    EXPECT_EQ(form1->Exclude(), "");
    EXPECT_FALSE(form1->Gitignore());
    EXPECT_EQ(form1->Sortorder(), SortOrder::Name);
    EXPECT_FALSE(form1->Reverse());
}

}  // namespace
}  // namespace vellicor::ui::testing
