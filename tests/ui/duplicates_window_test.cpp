// SPDX-License-Identifier: GPL-3.0-or-later
// Find duplicates in the window: the report is the command-line tool's for the same folder,
// options and format, made as Make makes the listing (busy look, Stop, the save, open when
// done, the settings); a snapshot or the ncdu format is refused with the tool's words; the
// command is in Make's menu and has its keys.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/run_program.h"
#include "tests/ui/ui_fixture.h"

namespace vellicor::ui::testing {
namespace {

// What follows the document's first line (the text's first line carries the time it was made),
// with the line ends made alike (the window writes CR LF, the tool's standard output LF) and the
// times a document names made "TIME".
std::string AfterLine1(QByteArray text) {
    text.replace("\r\n", "\n");
    const qsizetype end = text.indexOf('\n');
    return end < 0 ? std::string() : test::WithoutTimes(text.mid(end + 1).toStdString());
}

class DuplicatesWindow : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        const QByteArray photo = QByteArray::fromStdString(test::RandomBytes(9000, 41));
        const QByteArray note = QByteArray::fromStdString(test::RandomBytes(700, 42));
        MakeFolder("tree/Photos 2019/sub");
        MakeFolder("tree/Backup/Photos 2019/sub");
        MakeFolder("tree/.hidden");
        MakeFile("tree/Photos 2019/a.jpg", photo);
        MakeFile("tree/Photos 2019/sub/n.txt", note);
        MakeFile("tree/Backup/Photos 2019/a.jpg", photo);
        MakeFile("tree/Backup/Photos 2019/sub/n.txt", note);
        MakeFile("tree/other.jpg", photo);
        MakeFile("tree/.hidden/n.txt", note);
        MakeFile("tree/same size.txt", QByteArray::fromStdString(test::RandomBytes(700, 43)));
        MakeFile("tree/empty1");
        MakeFile("tree/empty2");
        MakeFolder("out");
        CommandLineDefaults();
    }
    // The controls as the command line's defaults, so both make the same run.
    void CommandLineDefaults() {
        const RunOptionValues defaults;
        for (const OptionRow& row : kOptionTable) {
            if (row.option == Option::Folder || row.option == Option::File)
                continue;
            if (row.kind == OptionKind::CheckBox)
                mainWindow->SetFlag(row.option, defaults.*row.flag);
            else if (row.kind == OptionKind::Text)
                mainWindow->SetText(row.option, defaults.*row.text);
            else
                mainWindow->SetIndex(row.option, defaults.*row.index);
        }
        Get<QCheckBox>("CheckBox9")->setChecked(false);  // open when done: not here
    }
    QAction* FindDuplicates() const {
        auto* action = mainWindow->findChild<QAction*>(QStringLiteral("FindDuplicates1"));
        EXPECT_NE(action, nullptr);
        return action;
    }
    void Find(const QString& folder, const QString& file = QString()) {
        Get<QLineEdit>("Edit2")->setText(folder);
        Get<QLineEdit>("Edit1")->setText(file.isEmpty() ? Path("out/dupes.txt") : file);
        FindDuplicates()->trigger();
    }
    void ExpectIdle() {
        EXPECT_TRUE(Get<QProgressBar>("ProgressBar1")->isHidden());
        EXPECT_EQ(Get<QToolButton>("SpeedButton2")->text(), QStringLiteral("Exit"));
        EXPECT_FALSE(mainWindow->Busy());
    }
};

// The window's report is the tool's, in every format it writes and with the options that
// choose the files; the window writes it to the results file and the settings keep the run's.
TEST_F(DuplicatesWindow, ReportIsTheCommandLineToolsReport) {
    struct Case {
        const char* label;
        std::function<void()> set;       // the window's choices
        std::vector<std::string> words;  // the same on the command line
        const char* file;
    };
    const Case cases[] = {
        {"text", [] {}, {}, "out/dupes.txt"},
        {"hidden files too",
         [this] { Get<QCheckBox>("CheckBox16")->setChecked(false); },
         {"--include-hidden"},
         "out/dupes.txt"},
        {"name filter",
         [this] { Get<QLineEdit>("Edit4")->setText(QStringLiteral("*.jpg")); },
         {"--name=*.jpg"},
         "out/dupes.txt"},
        {"HTML",
         [this] { mainWindow->SetIndex(Option::Format, static_cast<int>(ListingFormat::Html)); },
         {"--format=html"},
         "out/dupes.html"},
        {"JSON",
         [this] { mainWindow->SetIndex(Option::Format, static_cast<int>(ListingFormat::Json)); },
         {"--format=json"},
         "out/dupes.json"},
        {"Markdown",
         [this] {
             mainWindow->SetIndex(Option::Format, static_cast<int>(ListingFormat::Markdown));
         },
         {"--format=markdown"},
         "out/dupes.md"},
        {"CSV",
         [this] { mainWindow->SetIndex(Option::Format, static_cast<int>(ListingFormat::Csv)); },
         {"--format=csv"},
         "out/dupes.csv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CommandLineDefaults();
        c.set();
        QFile::remove(Path(QString::fromLatin1(c.file)));
        Find(Path("tree"), Path(QString::fromLatin1(c.file)));
        EXPECT_TRUE(modal.messages.empty());
        ExpectIdle();
        std::vector<std::string> argv{VELLICOR_CLI_PATH, "-q", "--duplicates"};
        argv.insert(argv.end(), c.words.begin(), c.words.end());
        argv.push_back(PathBytes("tree"));
        const test::Outcome cli = test::RunProgram(argv);
        ASSERT_EQ(cli.status, 0) << cli.err;
        const std::string window = AfterLine1(ReadAll(Path(QString::fromLatin1(c.file))));
        EXPECT_EQ(window, AfterLine1(QByteArray::fromStdString(cli.out)));
        // A report of duplicates, not a listing.
        EXPECT_NE(window.find("Photos 2019/a.jpg"), std::string::npos) << window;
        EXPECT_NE(window.find("Backup/Photos 2019"), std::string::npos) << window;
        EXPECT_TRUE(StoredSettings().contains(Path(QString::fromLatin1(c.file)).toUtf8()));
        modal.messages.clear();
    }
}

// The results file is opened when done, as Make's is, and a Make after it lists the folder.
TEST_F(DuplicatesWindow, OpenedWhenDoneAndMakeStillLists) {
    Get<QCheckBox>("CheckBox9")->setChecked(true);
    Find(Path("tree"));
    ASSERT_EQ(modal.openedPaths.size(), 1u);
    EXPECT_EQ(modal.openedPaths[0], Path("out/dupes.txt"));
    const QByteArray report = ReadAll(Path("out/dupes.txt"));
    EXPECT_TRUE(report.contains("3 files of 9000 bytes, 18000 bytes wasted")) << report.data();
    EXPECT_TRUE(report.endsWith("______  END  ______\r\n"));
    ExpectIdle();

    Get<QToolButton>("SpeedButton1")->click();
    const QByteArray listing = ReadAll(Path("out/dupes.txt"));
    EXPECT_FALSE(listing.contains("bytes wasted")) << listing.data();
    EXPECT_TRUE(listing.contains("same size.txt")) << listing.data();
}

// Stop during the walk ends the run with a report marked as stopped, saved, and the window idle.
TEST_F(DuplicatesWindow, StopEndsWithAReportMarkedStopped) {
    MakeFolder("tree/many");
    for (int i = 0; i < 30; ++i)
        MakeFile(QStringLiteral("tree/many/file%1.dat").arg(i, 2, 10, QLatin1Char('0')), "same");
    modal.messageAnswers = {MessageAnswer::Yes};
    QString captionDuringWork;
    DuringWork([&] {
        captionDuringWork = Get<QToolButton>("SpeedButton2")->text();
        Get<QToolButton>("SpeedButton2")->click();
    });
    Find(Path("tree"));
    EXPECT_EQ(captionDuringWork, QStringLiteral("Stop"));
    ASSERT_EQ(modal.messages.size(), 1u);
    EXPECT_EQ(modal.messages[0].text, QStringLiteral("Do you want to stop?"));
    const QByteArray report = ReadAll(Path("out/dupes.txt"));
    EXPECT_TRUE(report.endsWith("______  STOPPED by User  ______\r\n")) << report.data();
    // Nothing was compared: no group is named.
    EXPECT_FALSE(report.contains("|-- ")) << report.data();
    EXPECT_TRUE(StoredSettings().contains(Path("out/dupes.txt").toUtf8()));
    ExpectIdle();

    // The next run is whole again.
    Find(Path("tree"));
    EXPECT_TRUE(ReadAll(Path("out/dupes.txt")).endsWith("______  END  ______\r\n"));
    ExpectIdle();
}

// A snapshot in the folder box, or a tree format (ncdu's export, the mtree manifest), is refused
// with the command-line tool's words: nothing is written and the window stays idle.
TEST_F(DuplicatesWindow, RefusesASnapshotAndTheTreeFormats) {
    MakeFile("s.json", "[1,2,{},[{\"name\":\"/t\"}]]");
    modal.messageAnswers = {MessageAnswer::Ok, MessageAnswer::Ok, MessageAnswer::Ok};
    Find(Path("s.json"));
    ASSERT_EQ(modal.messages.size(), 1u);
    EXPECT_EQ(modal.messages[0].text,
              Path("s.json") + QStringLiteral(": Find duplicates reads the files' content, which "
                                              "a snapshot does not hold."));
    EXPECT_FALSE(QFile::exists(Path("out/dupes.txt")));
    ExpectIdle();

    mainWindow->SetIndex(Option::Format, static_cast<int>(ListingFormat::Ncdu));
    Find(Path("tree"), Path("out/dupes.json"));
    ASSERT_EQ(modal.messages.size(), 2u);
    EXPECT_TRUE(modal.messages[1].text.contains(QStringLiteral("not as an ncdu snapshot")))
        << modal.messages[1].text.toStdString();
    EXPECT_FALSE(QFile::exists(Path("out/dupes.json")));
    ExpectIdle();

    mainWindow->SetIndex(Option::Format, static_cast<int>(ListingFormat::Mtree));
    Find(Path("tree"), Path("out/dupes.mtree"));
    ASSERT_EQ(modal.messages.size(), 3u);
    EXPECT_TRUE(modal.messages[2].text.contains(QStringLiteral("or an mtree manifest")))
        << modal.messages[2].text.toStdString();
    EXPECT_FALSE(QFile::exists(Path("out/dupes.mtree")));
    ExpectIdle();
    EXPECT_FALSE(StoredSettings().contains("dupes"));
}

// The command sits in Make's menu, named for screen readers, and runs from its keys wherever
// the focus is; a click on Make itself still makes the listing.
TEST_F(DuplicatesWindow, InMakesMenuWithItsKeys) {
    auto* make = Get<QToolButton>("SpeedButton1");
    ASSERT_NE(make->menu(), nullptr);
    EXPECT_EQ(make->popupMode(), QToolButton::MenuButtonPopup);
    EXPECT_FALSE(make->menu()->accessibleName().isEmpty());
    EXPECT_TRUE(make->menu()->actions().contains(FindDuplicates()));
    EXPECT_EQ(FindDuplicates()->text(), QStringLiteral("Find &duplicates"));
    EXPECT_EQ(FindDuplicates()->shortcut(), QKeySequence(Qt::ALT | Qt::Key_D));

    mainWindow->show();
    QApplication::setActiveWindow(mainWindow);
    ASSERT_TRUE(QTest::qWaitForWindowActive(mainWindow));
    Get<QLineEdit>("Edit2")->setText(Path("tree"));
    Get<QLineEdit>("Edit1")->setText(Path("out/dupes.txt"));
    Get<QWidget>("CheckBox4")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::AltModifier);
    EXPECT_TRUE(ReadAll(Path("out/dupes.txt")).contains("bytes wasted"));
    // The key went to the command, not to the box that has the focus.
    EXPECT_FALSE(Get<QCheckBox>("CheckBox4")->isChecked());
    ExpectIdle();
}

}  // namespace
}  // namespace vellicor::ui::testing
