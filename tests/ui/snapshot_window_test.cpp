// SPDX-License-Identifier: GPL-3.0-or-later
// A snapshot in the folder box: Make lists the tree it holds as the command-line tool's --from
// does, a broken snapshot or an option it has no data for is refused with the reader's own words
// and the window left idle, a stop while it is read ends the run, the folder chooser offers
// snapshots, and the stored settings keep the snapshot's file.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <functional>
#include <string>
#include <vector>

#include "snapshot/snapshot.h"
#include "tests/support/files.h"
#include "tests/support/run_program.h"
#include "tests/ui/ui_fixture.h"

namespace vellicor::ui::testing {
namespace {

// What follows the header's first line (which carries the time the listing was made), with the
// line ends made alike (the window writes CR LF, the tool's standard output LF) and the times a
// document names made "TIME" (two runs may fall in different seconds).
std::string AfterLine1(QByteArray text) {
    text.replace("\r\n", "\n");
    const qsizetype end = text.indexOf('\n');
    return end < 0 ? std::string() : test::WithoutTimes(text.mid(end + 1).toStdString());
}

class SnapshotWindow : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        MakeFolder("tree/alpha/deep");
        MakeFolder("tree/beta");
        MakeFile("tree/alpha/song.mp3", "12345");
        MakeFile("tree/alpha/deep/notes.txt", "abc");
        MakeFile("tree/beta/tool.exe", "x");
        MakeFile("tree/readme.txt", "hello");
        MakeFolder("out");
        CommandLineDefaults();
    }
    void Make(const QString& folder) {
        Get<QLineEdit>("Edit2")->setText(folder);
        Get<QLineEdit>("Edit1")->setText(Path("out/list.txt"));
        Get<QToolButton>("SpeedButton1")->click();
    }
    void ExpectIdle() {
        EXPECT_TRUE(Get<QProgressBar>("ProgressBar1")->isHidden());
        EXPECT_EQ(Get<QToolButton>("SpeedButton2")->text(), QStringLiteral("Exit"));
        EXPECT_FALSE(mainWindow->Busy());
    }
    static bool NcduInstalled() {
        return test::RunProgram({"sh", "-c", "command -v ncdu"}).status == 0;
    }
    // ncdu's export of the tree, with its modes and write times.
    QString NcduSnapshot() {
        const QString file = Path("tree.json");
        const test::Outcome made =
            test::RunProgram({"ncdu", "-e", "-o", file.toStdString(), PathBytes("tree")});
        EXPECT_EQ(made.status, 0) << made.err;
        return file;
    }
};

// The window's listing of a snapshot is the command-line tool's from the same file, in every
// format and with the options the snapshot has data for; the header names the snapshot's top
// folder, while the folder box and the stored settings keep the snapshot's file.
TEST_F(SnapshotWindow, ListsASnapshotAsTheCommandLineToolDoes) {
    if (!NcduInstalled())
        GTEST_SKIP() << "ncdu is not installed";
    const QString snapshot = NcduSnapshot();
    struct Case {
        const char* label;
        std::function<void()> set;       // the window's choices
        std::vector<std::string> words;  // the same on the command line
    };
    auto tick = [this](const char* box) {
        return [this, box] { Get<QCheckBox>(box)->setChecked(true); };
    };
    const Case cases[] = {
        {"plain", [] {}, {}},
        {"size and folder info",
         [&] {
             tick("CheckBox4")();
             tick("CheckBox12")();
         },
         {"--size", "--folder-info"}},
        {"only folders", tick("CheckBox14"), {"--folders-only"}},
        {"by size, reversed",
         [&] {
             tick("CheckBox4")();
             mainWindow->SetIndex(Option::Sortorder, static_cast<int>(SortOrder::Size));
             mainWindow->SetFlag(Option::Reverse, true);
         },
         {"--size", "--sort=size", "--reverse"}},
        {"name filter",
         [this] { Get<QLineEdit>("Edit4")->setText(QStringLiteral("*.txt")); },
         {"--name=*.txt"}},
        {"JSON", [this] { mainWindow->SetIndex(Option::Format, 2); }, {"--format=json"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CommandLineDefaults();
        c.set();
        QFile::remove(Path("out/list.txt"));
        Make(snapshot);
        EXPECT_TRUE(modal.messages.empty());
        ExpectIdle();
        std::vector<std::string> argv{VELLICOR_CLI_PATH, "-q", "--from", snapshot.toStdString()};
        argv.insert(argv.end(), c.words.begin(), c.words.end());
        const test::Outcome cli = test::RunProgram(argv);
        ASSERT_EQ(cli.status, 0) << cli.err;
        const std::string window = AfterLine1(ReadAll(Path("out/list.txt")));
        EXPECT_EQ(window, AfterLine1(QByteArray::fromStdString(cli.out)));
        EXPECT_NE(window.find(PathBytes("tree")), std::string::npos);
        EXPECT_EQ(window.find("tree.json"), std::string::npos);
        EXPECT_EQ(Get<QLineEdit>("Edit2")->text(), snapshot);
        EXPECT_TRUE(StoredSettings().contains("\"Folder\"=\"" + snapshot.toUtf8() + "\""));
        modal.messages.clear();
    }

    // The stored snapshot comes back into the folder box of the next start.
    auto fresh = CreateWindows();
    fresh->mainWindow->Timer1Timer();
    EXPECT_EQ(fresh->mainWindow->findChild<QLineEdit*>(QStringLiteral("Edit2"))->text(), snapshot);
}

// A snapshot that cannot be read, or that lacks what a ticked option needs, is refused with the
// reader's own words (the byte offset of the fault, the option and what is missing): nothing is
// written, nothing stored, and the window is idle for the next run.
TEST_F(SnapshotWindow, RefusesABrokenSnapshotOrAnOptionItCannotServe) {
    // ncdu's layout without creation times or modes.
    const QByteArray ncdu =
        "[1,2,{\"progname\":\"ncdu\"},[{\"name\":\"/gone/drive\",\"mtime\":5},"
        "{\"name\":\"f.txt\",\"asize\":5,\"mtime\":6}]]";
    struct Case {
        const char* label;
        QByteArray content;
        std::function<void()> set;
        const char* says;  // some of the reader's words
    };
    const Case cases[] = {
        {"truncated", ncdu.left(40), [] {}, " at byte 40"},
        {"another document", "{\"list\": [1, 2]}", [] {}, " at byte "},
        {"creation time", ncdu,
         [this] {
             Get<QCheckBox>("CheckBox7")->setChecked(true);
             Get<QComboBox>("ComboBox1")->setCurrentIndex(0);
         },
         "--date=creation: this ncdu export has no creation time"},
        {"read-only", ncdu, [this] { Get<QCheckBox>("CheckBox17")->setChecked(true); },
         "--exclude-readonly: this ncdu export does not keep"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        c.set();
        const QString file = Path("snapshot.json");
        MakeFile("snapshot.json", c.content);
        std::string error;
        const auto expected =
            snapshot::ReadSnapshotFor(file.toStdString(), ValuesOf(*mainWindow), error);
        ASSERT_FALSE(expected);
        modal.messages.clear();
        Make(file);
        ASSERT_EQ(modal.messages.size(), 1u);
        EXPECT_EQ(modal.messages[0].text, QStringLiteral("The snapshot cannot be listed:\n") +
                                              QString::fromStdString(error));
        EXPECT_TRUE(modal.messages[0].text.contains(QString::fromLatin1(c.says)))
            << modal.messages[0].text.toStdString();
        EXPECT_TRUE(modal.messages[0].text.contains(file));
        EXPECT_FALSE(QFile::exists(Path("out/list.txt")));
        EXPECT_TRUE(StoredSettings().isEmpty());
        ExpectIdle();
        Get<QCheckBox>("CheckBox7")->setChecked(false);
        Get<QCheckBox>("CheckBox17")->setChecked(false);
    }

    // The window is ready for the next run: a live folder is listed.
    modal.messages.clear();
    Make(Path("tree"));
    EXPECT_TRUE(modal.messages.empty());
    EXPECT_TRUE(QFile::exists(Path("out/list.txt")));
}

// Stop while the snapshot is read ends the run: nothing written, nothing more asked, idle.
TEST_F(SnapshotWindow, StopWhileReadingEndsTheRun) {
    MakeFile("snapshot.json", "[1,2,{},[{\"name\":\"/gone\"},{\"name\":\"f\",\"asize\":1}]]");
    QString captionMeanwhile;
    bool busyMeanwhile = false;
    modal.messageAnswers = {MessageAnswer::Yes};
    DuringWork([&] {
        captionMeanwhile = Get<QToolButton>("SpeedButton2")->text();
        busyMeanwhile = mainWindow->Busy();
        Get<QToolButton>("SpeedButton2")->click();
    });
    Make(Path("snapshot.json"));
    EXPECT_EQ(captionMeanwhile, QStringLiteral("Stop"));
    EXPECT_TRUE(busyMeanwhile);
    ASSERT_EQ(modal.messages.size(), 1u);
    EXPECT_EQ(modal.messages[0].caption, QStringLiteral("Stop Confirmation"));
    EXPECT_FALSE(QFile::exists(Path("out/list.txt")));
    EXPECT_TRUE(StoredSettings().isEmpty());
    ExpectIdle();

    // The next run is not stopped by the old request.
    Make(Path("snapshot.json"));
    EXPECT_EQ(modal.messages.size(), 1u);
    EXPECT_TRUE(ReadAll(Path("out/list.txt")).contains("______  END  ______"));
}

// The folder chooser offers snapshots beside folders; a snapshot picked fills the folder box.
TEST_F(SnapshotWindow, TheFolderChooserTakesASnapshot) {
    MakeFile("drive.json.gz", "x");
    modal.folderAnswers = {Path("drive.json.gz")};
    Get<QPushButton>("BitBtn1")->click();
    EXPECT_EQ(Get<QLineEdit>("Edit2")->text(), Path("drive.json.gz"));
    ASSERT_EQ(modal.folderFilters.size(), 1u);
    EXPECT_EQ(modal.folderFilters[0],
              QStringList({QStringLiteral("Snapshots (*.json *.json.gz *.gz)"),
                           QStringLiteral("All files(*)")}));
}

}  // namespace
}  // namespace vellicor::ui::testing
