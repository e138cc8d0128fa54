// SPDX-License-Identifier: GPL-3.0-or-later
// The More options dialog: its button, its choices reaching the next Make, a cancel, a pattern
// that does not parse, and the stored values.
#include <sys/stat.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include "listing/size_date_text.h"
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
    // OK as the user presses it: the dialog checks its boxes first and may stay open.
    static bool PressOk(QDialog& dialog) {
        dialog.setResult(QDialog::Rejected);
        dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        return dialog.result() == QDialog::Accepted;
    }
    // Replaces the Levels box's text as typed keys would.
    static void TypeLevels(QDialog& dialog, const QString& text) {
        auto* line = In<QSpinBox>(dialog, "SpinEdit1")->findChild<QLineEdit*>();
        ASSERT_NE(line, nullptr);
        line->selectAll();
        QTest::keyClick(line, Qt::Key_Delete);
        QTest::keyClicks(line, text);
    }
};

// Empty (or the box's "All levels") means all levels; a number from 0 to 999 is taken; anything
// else is refused at OK with a message, and the dialog stays open on the box.
TEST_F(MoreOptions, LevelsBoxRefusesWhatIsNoLevelCount) {
    struct Case {
        const char* typed;
        int depth;  // -1: refused
    };
    const Case cases[] = {
        {"", 0},      {"All levels", 0}, {"0", 0},    {"7", 7},   {"999", 999}, {"-1", -1},
        {"1000", -1}, {"abc", -1},       {"1.5", -1}, {"2x", -1}, {" 12 ", 12},
    };
    const QString refusal = QStringLiteral(
        "The levels must be a whole number from 0 to 999; leave the box empty for all levels.");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        mainWindow->SetIndex(Option::Depth, 3);
        modal.messages.clear();
        bool firstOk = true;
        bool focusOnLevels = false;
        int depthAtRefusal = -2;
        modal.onMessage = [&](const ScriptedModalInteraction::MessageCall&) {
            depthAtRefusal = mainWindow->Depth();
        };
        if (c.depth < 0)
            modal.messageAnswers.push_back(MessageAnswer::Ok);
        modal.dialogAnswers.push_back([&](QDialog& dialog) {
            TypeLevels(dialog, QString::fromLatin1(c.typed));
            firstOk = PressOk(dialog);
            if (firstOk)
                return true;
            focusOnLevels = In<QSpinBox>(dialog, "SpinEdit1")->hasFocus() ||
                            dialog.focusWidget() == In<QSpinBox>(dialog, "SpinEdit1");
            // The user puts it right and presses OK again.
            TypeLevels(dialog, QStringLiteral("5"));
            return PressOk(dialog);
        });
        Get<QPushButton>("Button3")->click();
        if (c.depth >= 0) {
            EXPECT_TRUE(firstOk);
            EXPECT_TRUE(modal.messages.empty());
            EXPECT_EQ(mainWindow->Depth(), c.depth);
        } else {
            EXPECT_FALSE(firstOk);
            ASSERT_EQ(modal.messages.size(), 1u);
            EXPECT_EQ(modal.messages[0].caption, QStringLiteral("Information"));
            EXPECT_EQ(modal.messages[0].text, refusal);
            EXPECT_TRUE(focusOnLevels);
            EXPECT_EQ(depthAtRefusal, 3) << "the old value was not replaced by a guess";
            EXPECT_EQ(mainWindow->Depth(), 5);
        }
    }
    modal.onMessage = nullptr;
}

// A "Leave out" pattern that does not parse is refused at OK, with the Make command's message,
// and the dialog stays open on the box; a good one is taken.
TEST_F(MoreOptions, BadPatternIsRefusedAtOk) {
    modal.messageAnswers.push_back(MessageAnswer::Ok);
    bool firstOk = true;
    bool focusOnBox = false;
    modal.dialogAnswers.push_back([&](QDialog& dialog) {
        In<QLineEdit>(dialog, "Edit5")->setText(QStringLiteral("build;[oops"));
        firstOk = PressOk(dialog);
        focusOnBox = dialog.focusWidget() == In<QLineEdit>(dialog, "Edit5");
        In<QLineEdit>(dialog, "Edit5")->setText(QStringLiteral("build;[ab]*"));
        return PressOk(dialog);
    });
    Get<QPushButton>("Button3")->click();
    EXPECT_FALSE(firstOk);
    EXPECT_TRUE(focusOnBox);
    ASSERT_EQ(modal.messages.size(), 1u);
    EXPECT_EQ(modal.messages[0].caption, QStringLiteral("Information"));
    EXPECT_EQ(modal.messages[0].text,
              QStringLiteral(
                  "The exclusion pattern \"[oops\" is not valid: \"[\" is not closed by \"]\"."));
    EXPECT_EQ(mainWindow->Exclude(), "build;[ab]*");
}

// The dialog has the size its controls need and cannot be resized or maximised; each showing
// starts on its first box, wherever the focus was when it closed.
TEST_F(MoreOptions, FixedSizeAndFocusOnTheFirstBoxAtEachShowing) {
    auto* dialog = mainWindow->findChild<QDialog*>(QStringLiteral("MoreOptions1"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->layout()->sizeConstraint(), QLayout::SetFixedSize);
    EXPECT_FALSE(dialog->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(dialog->isSizeGripEnabled());
    for (int showing = 0; showing < 2; ++showing) {
        SCOPED_TRACE(showing);
        dialog->show();
        QApplication::setActiveWindow(dialog);
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
        EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
        EXPECT_EQ(dialog->focusWidget(), In<QSpinBox>(*dialog, "SpinEdit1"));
        // The user moves on before closing it.
        In<QComboBox>(*dialog, "ComboBox4")->setFocus();
        dialog->hide();
    }
}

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
    EXPECT_EQ(mainWindow->Depth(), 2);
    EXPECT_EQ(mainWindow->Exclude(), "NODE_*");
    EXPECT_EQ(mainWindow->Sortorder(), SortOrder::Size);
    EXPECT_TRUE(mainWindow->Reverse());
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
    EXPECT_EQ(mainWindow->Depth(), 0);
    EXPECT_EQ(mainWindow->Exclude(), "a*");
    EXPECT_FALSE(mainWindow->Gitignore());
    EXPECT_EQ(mainWindow->Sortorder(), SortOrder::Name);
    EXPECT_FALSE(mainWindow->Reverse());
}

TEST_F(MoreOptions, PatternThatDoesNotParseStopsTheMake) {
    mainWindow->show();
    QApplication::setActiveWindow(mainWindow);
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
    again->mainWindow->Timer1Timer();
    EXPECT_EQ(again->mainWindow->Depth(), 3);
    EXPECT_EQ(again->mainWindow->Exclude(), "build;*.o");
    EXPECT_TRUE(again->mainWindow->Gitignore());
    EXPECT_EQ(again->mainWindow->Sortorder(), SortOrder::Time);
    EXPECT_TRUE(again->mainWindow->Reverse());
}

// The disk usage box reaches the next Make (a file's size is then the blocks it takes: a file of
// one byte takes a whole block), is kept with the settings and comes back in a new window; a
// cancel leaves it as it was.
TEST_F(MoreOptions, DiskUsageBoxReachesTheMakeAndIsStored) {
    Get<QCheckBox>("CheckBox4")->setChecked(true);  // the file sizes
    Choose([](QDialog& dialog) { In<QCheckBox>(dialog, "CheckBox21")->setChecked(true); }, false);
    EXPECT_FALSE(mainWindow->Diskusage());
    Make();
    EXPECT_TRUE(Body().contains(QStringLiteral("  *- small.txt  1Bytes")))
        << Body().join('\n').toStdString();

    Choose([](QDialog& dialog) { In<QCheckBox>(dialog, "CheckBox21")->setChecked(true); });
    EXPECT_TRUE(mainWindow->Diskusage());
    Make();
    struct stat st {};
    ASSERT_EQ(::stat(Path("tree/small.txt").toLocal8Bit().constData(), &st), 0);
    const QString used =
        QString::fromStdString(SizeText(static_cast<std::int64_t>(st.st_blocks) * 512));
    EXPECT_TRUE(Body().contains(QStringLiteral("  *- small.txt  ") + used))
        << Body().join('\n').toStdString();
    EXPECT_TRUE(StoredSettings().contains("\"Diskusage\"=dword:00000001\r\n"))
        << StoredSettings().toStdString();

    std::unique_ptr<Windows> again = CreateWindows();
    again->mainWindow->Timer1Timer();
    EXPECT_TRUE(again->mainWindow->Diskusage());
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
    mainWindow->Timer1Timer();
    EXPECT_EQ(Get<QLineEdit>("Edit2")->text(), QStringLiteral("/data"));
    EXPECT_TRUE(mainWindow->Filesize());
    EXPECT_FALSE(mainWindow->Hiddenfile());
    EXPECT_EQ(mainWindow->Depth(), 0);
    EXPECT_EQ(mainWindow->Exclude(), "");
    EXPECT_FALSE(mainWindow->Gitignore());
    EXPECT_EQ(mainWindow->Sortorder(), SortOrder::Name);
    EXPECT_FALSE(mainWindow->Reverse());
    EXPECT_FALSE(mainWindow->Diskusage());
}

}  // namespace
}  // namespace vellicor::ui::testing
