// SPDX-License-Identifier: GPL-3.0-or-later
// The window used from the keyboard alone: the keys of the commands whose buttons take no focus,
// a whole Make and Export as pic by key presses, and the drop-down lists announced by their
// labels.
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include "tests/ui/ui_fixture.h"
#include "ui/main/more_options_dialog.h"

namespace vellicor::ui::testing {
namespace {

class Keyboard : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        MakeFolder("tree/alpha");
        MakeFile("tree/alpha/song.mp3", "12345");
        MakeFile("tree/readme.txt", "hello");
        MakeFolder("out");
        mainWindow->show();
        QApplication::setActiveWindow(mainWindow);
        ASSERT_TRUE(QTest::qWaitForWindowActive(mainWindow));
    }
    // A key press as the user makes it: to the widget that has the focus.
    static void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, key, modifiers);
    }
    static void Type(const QString& text) {
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QTest::keyClicks(target, text);
    }
};

// Each command of a flat button runs from its keys, wherever the focus is in the window.
TEST_F(Keyboard, EachFlatButtonsCommandHasItsKeys) {
    struct Case {
        const char* button;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* hint;  // the button's hint names its keys
    };
    const Case cases[] = {
        {"SpeedButton1", Qt::Key_M, Qt::AltModifier, "Run maker (Alt+M, Ctrl+Return)"},
        {"SpeedButton1", Qt::Key_Return, Qt::ControlModifier, "Run maker (Alt+M, Ctrl+Return)"},
        {"SpeedButton1", Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier,
         "Run maker (Alt+M, Ctrl+Return)"},
        {"SpeedButton4", Qt::Key_E, Qt::AltModifier, "In the same folder (Alt+E)"},
        {"SpeedButton3", Qt::Key_O, Qt::AltModifier, "Open the folder of the results file (Alt+O)"},
        {"SpeedButton5", Qt::Key_W, Qt::AltModifier, "Browse this application website (Alt+W)"},
        {"SpeedButton2", Qt::Key_X, Qt::AltModifier, "Exit program (Alt+X, Ctrl+Q)"},
        {"SpeedButton2", Qt::Key_Q, Qt::ControlModifier, "Exit program (Alt+X, Ctrl+Q)"},
        {"SpeedButton6", Qt::Key_C, Qt::AltModifier,
         "Compare two listings of a folder tree (Alt+C)"},
        {"SpeedButton7", Qt::Key_G, Qt::AltModifier,
         "Search and list the catalogued drives (Alt+G)"},
    };
    // From a box of the first group and from a list of the second.
    const char* focusFrom[] = {"Edit3", "ComboBox2"};
    // Make without inputs says so, each time.
    for (int i = 0; i < 6; ++i)
        modal.messageAnswers.push_back(MessageAnswer::Ok);
    for (const char* from : focusFrom) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.button) + " from " + from);
            auto* button = Get<QToolButton>(c.button);
            EXPECT_EQ(button->toolTip(), QString::fromLatin1(c.hint));
            EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);  // the designed focus order stays
            Get<QWidget>(from)->setFocus();
            int clicks = 0;
            const auto connection =
                QObject::connect(button, &QToolButton::clicked, [&clicks] { ++clicks; });
            Press(c.key, c.modifiers);
            QObject::disconnect(connection);
            EXPECT_EQ(clicks, 1);
            // A key goes to its command, not into the box that has the focus.
            EXPECT_EQ(Get<QLineEdit>("Edit3")->text(), QString());
            if (!mainWindow->isVisible()) {  // Exit closed it
                mainWindow->show();
                QApplication::setActiveWindow(mainWindow);
                ASSERT_TRUE(QTest::qWaitForWindowActive(mainWindow));
            }
        }
    }
    // Make ran and said what is missing, Exit closed the window, Website opened the page.
    EXPECT_EQ(modal.messages.size(), 6u);
    EXPECT_EQ(quits, 4);
    EXPECT_EQ(modal.openedUrls.size(), 2u);
}

// A new user with the keyboard only: the folder typed, the results file chosen through the
// file button reached by Tab, Make, then Export as pic, each by its keys.
TEST_F(Keyboard, MakeAndExportByKeysAlone) {
    const QString results = Path("out/list.txt");
    modal.saveAnswers.push_back(results);
    EXPECT_EQ(QApplication::focusWidget(), Get<QWidget>("Edit1"));
    Press(Qt::Key_Tab);  // the folder button
    Press(Qt::Key_Tab);  // the folder box
    ASSERT_EQ(QApplication::focusWidget(), Get<QWidget>("Edit2"));
    Type(Path("tree"));
    Press(Qt::Key_Tab);  // the results-file button
    ASSERT_EQ(QApplication::focusWidget(), Get<QWidget>("BitBtn2"));
    Press(Qt::Key_Space);
    ASSERT_EQ(modal.saveDialogs.size(), 1u);
    EXPECT_EQ(Get<QLineEdit>("Edit1")->text(), results);
    // "Open file when finished" is ticked: the desktop opens the file.
    Press(Qt::Key_M, Qt::AltModifier);
    const QString listing = QString::fromUtf8(ReadAll(results));
    EXPECT_TRUE(listing.contains(QStringLiteral("song.mp3"))) << listing.toStdString();
    EXPECT_TRUE(listing.endsWith(QStringLiteral("______  END  ______\r\n")));
    ASSERT_EQ(modal.openedPaths.size(), 1u);
    EXPECT_EQ(modal.openedPaths[0], results);

    Press(Qt::Key_E, Qt::AltModifier);
    EXPECT_TRUE(ReadAll(results + QStringLiteral(".jpg")).startsWith("\xff\xd8"));
    EXPECT_TRUE(modal.errors.empty());
    EXPECT_TRUE(modal.messages.empty());
}

// Keys that are not a command's do not run one.
TEST_F(Keyboard, OtherKeysRunNoCommand) {
    const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {
        {Qt::Key_Return, Qt::NoModifier}, {Qt::Key_M, Qt::ControlModifier},
        {Qt::Key_F5, Qt::NoModifier},     {Qt::Key_Q, Qt::AltModifier},
        {Qt::Key_X, Qt::ControlModifier},
    };
    int clicks = 0;
    for (const char* name : {"SpeedButton1", "SpeedButton2", "SpeedButton3", "SpeedButton4",
                             "SpeedButton5", "SpeedButton6", "SpeedButton7"})
        QObject::connect(Get<QToolButton>(name), &QToolButton::clicked, [&clicks] { ++clicks; });
    Get<QWidget>("CheckBox4")->setFocus();
    for (const auto& [key, modifiers] : keys)
        Press(key, modifiers);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(quits, 0);
}

// A drop-down list is announced by what it is for, and its value is the item chosen.
TEST_F(Keyboard, ListsAreAnnouncedByTheirLabels) {
    struct Case {
        QComboBox* list;
        const char* name;
    };
    auto* more = mainWindow->findChild<TMoreOptionsDialog*>();
    ASSERT_NE(more, nullptr);
    const Case cases[] = {
        {Get<QComboBox>("ComboBox1"), "File date type"},
        {Get<QComboBox>("ComboBox2"), "Folder mark"},
        {more->ComboBox3, "Sort by"},
        {more->ComboBox4, "Results format"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QAccessibleInterface* item = QAccessible::queryAccessibleInterface(c.list);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->role(), QAccessible::ComboBox);
        EXPECT_EQ(item->text(QAccessible::Name), QString::fromLatin1(c.name));
        c.list->setCurrentIndex(1);
        EXPECT_EQ(item->text(QAccessible::Value), c.list->itemText(1));
        // Its items are still offered to the screen reader.
        ASSERT_EQ(item->childCount(), 1);
        EXPECT_EQ(item->child(0)->object(), static_cast<QObject*>(c.list->view()));
    }
}

}  // namespace
}  // namespace vellicor::ui::testing
