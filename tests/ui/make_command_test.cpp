// SPDX-License-Identifier: GPL-3.0-or-later
// The Make command driven through the real window: input checks, the listing frame, stopping,
// the busy guard, the save loop and its retries, and the window's look after a run.
#include <sys/stat.h>
#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextEdit>
#include <QThread>
#include <QToolButton>
#include <cstdlib>
#include <functional>
#include <stdexcept>

#include "tests/ui/ui_fixture.h"

namespace vellicor::ui::testing {
namespace {

// Drives the Make command as a user would: fill the two path boxes, click the button, then check
// the written listing, the dialogs recorded in modal, the stored settings and the look of the
// window. A click returns only when the run is over, so anything that has to happen in the middle
// of a run is registered with DuringWork before Make. Dialog answers are likewise queued in modal
// before the click, because the questions come up inside it. The run state is read through
// TheRunState, and most tests end with ExpectIdle to show that the window is ready for another
// run.
class MakeCommand : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        // A small real tree: two folders with files, one of them nested.
        MakeFolder("tree/alpha/deep");
        MakeFolder("tree/beta");
        MakeFile("tree/alpha/song.mp3", "12345");
        // The contents matter: the Hash test compares against the SHA-256 of exactly "abc" here
        // and of "hello" in readme.txt, so changing either text breaks it.
        MakeFile("tree/alpha/deep/notes.txt", "abc");
        MakeFile("tree/beta/tool.exe", "x");
        MakeFile("tree/readme.txt", "hello");
        // The listing is saved beside the tree and not inside it, so a results file from an
        // earlier run is never among the entries listed by a later one.
        MakeFolder("out");
    }

    // The box numbers run against the argument order: Edit2 takes the folder to list and Edit1 the
    // file to save to. Setting the text alone starts nothing; Make does that.
    void Fill(const QString& folder, const QString& file) {
        Get<QLineEdit>("Edit2")->setText(folder);
        Get<QLineEdit>("Edit1")->setText(file);
    }
    // The click handler runs the whole command before click() returns, including any dialogs and
    // the save loop. That is why tests can read the results file on the next line without waiting.
    void Make() { Get<QToolButton>("SpeedButton1")->click(); }
    // Checks that the listing ends with CR LF, then drops that last pair so the split gives no
    // empty extra line: "a\r\nb\r\n" becomes two lines, not three. An empty file fails the check
    // but still gives a list with one empty string, so last() on the result stays valid.
    QStringList Lines(const QString& path) const {
        QString text = QString::fromUtf8(ReadAll(path));
        EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n"))) << path.toStdString();
        text.chop(2);
        return text.split(QStringLiteral("\r\n"));
    }
    void ExpectIdle() {
        // isHidden asks about the bar's own state. isVisible would also be false just because the
        // main window was not shown, as in most of these tests, and would prove nothing.
        EXPECT_TRUE(Get<QProgressBar>("ProgressBar1")->isHidden());
        EXPECT_EQ(Get<QToolButton>("SpeedButton2")->text(), QStringLiteral("Exit"));
        EXPECT_EQ(Get<QToolButton>("SpeedButton2")->toolTip(),
                  QStringLiteral("Exit program (Alt+X, Ctrl+Q)"));
        EXPECT_FALSE(mainWindow->Busy());
    }
    // Gathers both editor classes, since QPlainTextEdit does not derive from QTextEdit and one
    // search would miss the other. Tests can then look for text without knowing which kind of
    // editor shows it.
    QString ViewerText() const {
        QString all;
        for (auto* e : windows->resultsViewer->findChildren<QPlainTextEdit*>())
            all += e->toPlainText();
        for (auto* e : windows->resultsViewer->findChildren<QTextEdit*>())
            all += e->toPlainText();
        return all;
    }
};

TEST_F(MakeCommand, InputChecksNameTheBoxAtFault) {
    struct Case {
        const char* label;
        QString folder;
        QString file;
        const char* message;
        const char* focus;
    };
    // A folder made of blanks counts as void, but blanks around a real name are kept: "tree " is
    // looked up as typed and not found. A path to a regular file gets the same message as a
    // missing folder.
    const Case cases[] = {
        {"empty folder", "", "x.txt", "The target folder is void!", "Edit2"},
        {"blank folder", "   \t", "x.txt", "The target folder is void!", "Edit2"},
        {"missing folder", Path("nowhere"), "x.txt", "The target folder does not exist!", "Edit2"},
        {"a file, not a folder", Path("tree/readme.txt"), "x.txt",
         "The target folder does not exist!", "Edit2"},
        {"folder with a trailing blank", Path("tree") + " ", "x.txt",
         "The target folder does not exist!", "Edit2"},
        {"empty results file", Path("tree"), "", "You do not specify the file for save results!",
         "Edit1"},
        {"blank results file", Path("tree"), "  ", "You do not specify the file for save results!",
         "Edit1"},
    };
    // A widget has focus only inside the active window, so the window must be shown and activated
    // for the hasFocus check below to work.
    mainWindow->show();
    QApplication::setActiveWindow(mainWindow);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The recorder keeps adding to its list, so it is emptied for each case; the count of one
        // below then belongs to this case alone.
        modal.messages.clear();
        Get<QLineEdit>("Edit3")->setText(QStringLiteral(" txt ,doc "));
        // Focus is parked on another widget first. Without this a case could pass on the focus
        // left in the same box by the case before it.
        Get<QWidget>("CheckBox9")->setFocus();
        // A marker line is put in the results list; finding one line still there after the click
        // shows that a refused run does not clear the list.
        TheRunState().Results.Clear();
        TheRunState().Results.Add("kept");
        Fill(c.folder, c.file);
        Make();
        // Fatal on purpose: the next lines index messages[0], which does not exist when no message
        // came.
        ASSERT_EQ(modal.messages.size(), 1u);
        EXPECT_EQ(modal.messages[0].caption, QStringLiteral("Information"));
        EXPECT_EQ(modal.messages[0].text, QString::fromLatin1(c.message));
        EXPECT_EQ(modal.messages[0].icon, MessageIcon::Information);
        EXPECT_EQ(modal.messages[0].buttons, MessageButtons::Ok);
        EXPECT_TRUE(Get<QWidget>(c.focus)->hasFocus());
        // Nothing else changed: the texts are not tidied and the list keeps its lines.
        EXPECT_EQ(Get<QLineEdit>("Edit3")->text(), QStringLiteral(" txt ,doc "));
        EXPECT_EQ(TheRunState().Results.Count(), 1u);
        ExpectIdle();
    }
    // Settings are written only for a run that got past the checks, so after all the refused cases
    // the store is still empty.
    EXPECT_TRUE(StoredSettings().isEmpty());
}

TEST_F(MakeCommand, HeaderLinesDescribeTheWantedTypes) {
    struct Case {
        const char* label;
        std::vector<const char*> ticked;
        QString otherTypes;
        QString fileName;
        const char* line2;
    };
    // The type line puts the typed types before the ticked groups, trimmed and joined with
    // semicolons: " TXT , doc " gives "TXT;doc". The groups follow in a fixed order whatever order
    // they were ticked in. In a name pattern the outer blanks go and repeated stars shrink to one,
    // so "  a**b " is shown as "a*b".
    const Case cases[] = {
        {"nothing chosen", {}, "", "", "File type: No special types"},
        {"media and program",
         {"CheckBox1", "CheckBox5"},
         "",
         "",
         "File type: Media files Program files"},
        {"the header's own box order",
         {"CheckBox5", "CheckBox3", "CheckBox2", "CheckBox1"},
         "",
         "",
         "File type: Media files Image files Document files Program files"},
        {"other types first, case kept",
         {"CheckBox2"},
         " TXT , doc ",
         "",
         "File type: TXT;doc Image files"},
        {"a name pattern alone", {}, "", "  a**b ", "File type: No special types;  File name: a*b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The same window serves every case, so the boxes ticked by the previous case have to be
        // cleared before this one ticks its own.
        for (const char* name : {"CheckBox1", "CheckBox2", "CheckBox3", "CheckBox5"})
            Get<QCheckBox>(name)->setChecked(false);
        for (const char* name : c.ticked)
            Get<QCheckBox>(name)->setChecked(true);
        Get<QLineEdit>("Edit3")->setText(c.otherTypes);
        Get<QLineEdit>("Edit4")->setText(c.fileName);
        Fill(Path("tree"), Path("out/list.txt"));
        Make();
        const QStringList lines = Lines(Path("out/list.txt"));
        // Two header lines, a blank, at least one listed line, a blank and the footer make six.
        // Fewer would also make the indexing below unsafe to run.
        ASSERT_GE(lines.size(), 6);
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("The file was made by Vellicor ")));
        // Something must follow the fixed words, but the test does not pin what it is, so it need
        // not change along with that text.
        EXPECT_GT(lines[0].size(), QStringLiteral("The file was made by Vellicor ").size());
        EXPECT_EQ(lines[1], QString::fromLatin1(c.line2));
        EXPECT_EQ(lines[2], QString());
        EXPECT_EQ(lines[lines.size() - 2], QString());
        EXPECT_EQ(lines.last(), QStringLiteral("______  END  ______"));
        EXPECT_TRUE(modal.unexpected.empty());
    }
}

TEST_F(MakeCommand, FinishedRunWritesOpensStoresAndGoesIdle) {
    Fill(Path("tree"), Path("out/list.txt"));
    // Blanks only, to show that a run which passes the checks tidies the box; a refused run leaves
    // such text as typed.
    Get<QLineEdit>("Edit3")->setText(QStringLiteral("  "));
    Make();
    const QStringList lines = Lines(Path("out/list.txt"));
    EXPECT_TRUE(lines.join('\n').contains(QStringLiteral("song.mp3")));
    EXPECT_TRUE(lines.join('\n').contains(QStringLiteral("notes.txt")));
    EXPECT_EQ(lines.last(), QStringLiteral("______  END  ______"));
    ASSERT_EQ(modal.openedPaths.size(), 1u);
    EXPECT_EQ(modal.openedPaths[0], Path("out/list.txt"));
    EXPECT_TRUE(modal.messages.empty());
    EXPECT_TRUE(Get<QLineEdit>("Edit3")->text().isEmpty());  // trimmed and written back
    // The list is emptied once the listing is saved and the settings are stored. When the settings
    // cannot be written it keeps its lines, as a later test shows.
    EXPECT_EQ(TheRunState().Results.Count(), 0u);
    EXPECT_EQ(TheRunState().RootFolder, PathBytes("tree"));
    EXPECT_FALSE(windows->resultsViewer->isVisible());
    ExpectIdle();
    const QByteArray stored = StoredSettings();
    EXPECT_TRUE(stored.contains(Path("tree").toUtf8())) << stored.toStdString();
    EXPECT_TRUE(stored.contains(Path("out/list.txt").toUtf8())) << stored.toStdString();
}

// What the engine tells about a run (the .gitignore rules it could not apply, and why) is shown
// after the run in an Information box; the listing is made and saved all the same.
TEST_F(MakeCommand, EngineNoticesAreShownAfterTheRun) {
    struct Case {
        const char* label;
        std::function<void()> plant;
        QString notice;
    };
    // The order counts. The second case turns the tree into a git repository and nothing undoes
    // that, so the case that needs a folder outside git must come first.
    const Case cases[] = {
        {"outside a git working tree", [] {},
         "The folder is not in a git working tree: no .gitignore rules are applied."},
        {"a .gitignore that is a FIFO",
         [&] {
             const std::string tree = PathBytes("tree");
             // The path goes through a shell, so it is put in single quotes to survive blanks in
             // the temporary folder's name.
             ASSERT_EQ(std::system(("git init -q '" + tree + "'").c_str()), 0);
             ASSERT_EQ(::mkfifo((tree + "/beta/.gitignore").c_str(), 0644), 0);
         },
         "The rules in \"" + Path("tree/beta/.gitignore") +
             "\" are not applied: It is not a regular file."},
    };
    Get<QCheckBox>("CheckBox19")->setChecked(true);  // the .gitignore rules
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        c.plant();
        modal.messages.clear();
        // With the old listing gone, the lines read below can only come from this case's run.
        QFile::remove(Path("out/list.txt"));
        Fill(Path("tree"), Path("out/list.txt"));
        Make();
        ASSERT_EQ(modal.messages.size(), 1u);
        EXPECT_EQ(modal.messages[0].caption, QStringLiteral("Information"));
        EXPECT_EQ(modal.messages[0].text, c.notice);
        EXPECT_EQ(modal.messages[0].icon, MessageIcon::Information);
        const QStringList lines = Lines(Path("out/list.txt"));
        EXPECT_TRUE(lines.join('\n').contains(QStringLiteral("song.mp3")));
        EXPECT_EQ(lines.last(), QStringLiteral("______  END  ______"));
        ExpectIdle();
    }
}

// The Hash choice of the More options dialog: each listed file's digest ends its line, a file
// that cannot be read (a FIFO here) is named after the run, and the choice is stored.
TEST_F(MakeCommand, HashChoiceShowsDigestsNamesWhatItSkipsAndIsStored) {
    // A FIFO with no writer would block a plain open for reading, so this also shows that the run
    // gets past such a file without hanging on it.
    ASSERT_EQ(::mkfifo(PathBytes("tree/beta/pipe").c_str(), 0644), 0);
    Get<QCheckBox>("CheckBox15")->setChecked(false);  // system files are listed
    Get<QComboBox>("ComboBox5")->setCurrentIndex(1);  // SHA-256
    Fill(Path("tree"), Path("out/list.txt"));
    Make();
    const QString text = Lines(Path("out/list.txt")).join('\n');
    // sha256sum of "hello" and of "abc".
    EXPECT_TRUE(text.contains(QStringLiteral(
        "readme.txt  2cf24dba5fb0a30e26e83b2ac5b9e29e1b161e5c1fa7425e73043362938b9824")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral(
        "notes.txt  ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("pipe")));
    // Exactly one message: the FIFO is the only entry without a digest, and the other files must
    // not be reported.
    ASSERT_EQ(modal.messages.size(), 1u);
    EXPECT_EQ(modal.messages[0].text,
              "Cannot hash file \"" + Path("tree/beta/pipe") + "\": It is not a regular file.");
    ExpectIdle();
    const QByteArray stored = StoredSettings();
    EXPECT_TRUE(stored.contains("Hash")) << stored.toStdString();

    // None again: the lines are the plain ones.
    modal.messages.clear();
    // The first listing holds the digests, so it is removed to make sure the check below reads the
    // new one.
    QFile::remove(Path("out/list.txt"));
    Get<QComboBox>("ComboBox5")->setCurrentIndex(0);
    Make();
    const QString plain = Lines(Path("out/list.txt")).join('\n');
    // The first eight digits of the digest of "hello" are enough to tell whether readme.txt still
    // carries one.
    EXPECT_FALSE(plain.contains(QStringLiteral("2cf24dba"))) << plain.toStdString();
    EXPECT_TRUE(modal.messages.empty());
}

TEST_F(MakeCommand, UntickedOpenWhenFinishedOpensNothing) {
    // CheckBox9 is ticked to begin with, which is why the other tests see the file opened without
    // setting it.
    Get<QCheckBox>("CheckBox9")->setChecked(false);
    Fill(Path("tree"), Path("out/list.txt"));
    Make();
    EXPECT_TRUE(QFile::exists(Path("out/list.txt")));
    EXPECT_TRUE(modal.openedPaths.empty());
    EXPECT_FALSE(windows->resultsViewer->isVisible());
}

TEST_F(MakeCommand, OpeningThatCannotStartShowsTheListingInTheViewer) {
    // Makes the attempt to open the file report failure. The listing is already saved by then, and
    // the viewer is the fallback for showing it.
    modal.openLocalPathResult = false;
    Fill(Path("tree"), Path("out/list.txt"));
    Make();
    EXPECT_TRUE(QFile::exists(Path("out/list.txt")));
    EXPECT_TRUE(windows->resultsViewer->isVisible());
    EXPECT_TRUE(ViewerText().contains(QStringLiteral("______  END  ______")));
    ExpectIdle();
}

TEST_F(MakeCommand, ButtonReadsStopWhileTheWalkRuns) {
    // The values are copied in the middle of the walk and compared after it. Their starting values
    // all differ from what is expected, so the test also fails if the hook never runs.
    QString captionDuringWalk, hintDuringWalk;
    bool busyDuringWalk = false;
    int barMaximum = 0;
    DuringWork([&] {
        auto* button = Get<QToolButton>("SpeedButton2");
        captionDuringWalk = button->text();
        hintDuringWalk = button->toolTip();
        busyDuringWalk = mainWindow->Busy();
        barMaximum = Get<QProgressBar>("ProgressBar1")->maximum();
    });
    Fill(Path("tree"), Path("out/list.txt"));
    Make();
    EXPECT_EQ(captionDuringWalk, QStringLiteral("Stop"));
    EXPECT_EQ(hintDuringWalk, QStringLiteral("Stop making (Alt+X, Ctrl+Q)"));
    EXPECT_TRUE(busyDuringWalk);
    EXPECT_EQ(barMaximum, 800);
    ExpectIdle();
}

TEST_F(MakeCommand, StopDuringTheWalkEndsWithTheStopFooter) {
    // Enough folders that a stop at the first served event leaves most of them unlisted.
    for (int i = 0; i < 30; ++i)
        MakeFile(QStringLiteral("tree/beta/file%1.dat").arg(i, 2, 10, QLatin1Char('0')));
    modal.messageAnswers = {MessageAnswer::Yes};
    // The same button is Exit when idle and Stop during a run; pressed now, it asks first and
    // stops only on Yes.
    DuringWork([&] { Get<QToolButton>("SpeedButton2")->click(); });
    Fill(Path("tree"), Path("out/list.txt"));
    Make();

    ASSERT_EQ(modal.messages.size(), 1u);
    EXPECT_EQ(modal.messages[0].caption, QStringLiteral("Stop Confirmation"));
    EXPECT_EQ(modal.messages[0].text, QStringLiteral("Do you want to stop?"));
    EXPECT_EQ(modal.messages[0].icon, MessageIcon::Question);
    EXPECT_EQ(modal.messages[0].buttons, MessageButtons::YesNo);
    const QStringList lines = Lines(Path("out/list.txt"));
    // A stopped listing may hold no entries at all, so only the two header lines, the two blanks
    // and the footer are required here.
    ASSERT_GE(lines.size(), 5);
    EXPECT_EQ(lines[lines.size() - 2], QString());
    EXPECT_EQ(lines.last(), QStringLiteral("______  STOPPED by User  ______"));
    EXPECT_FALSE(lines.join('\n').contains(QStringLiteral("file29.dat")));
    EXPECT_EQ(modal.openedPaths.size(), 1u);  // still opened when asked
    EXPECT_TRUE(StoredSettings().contains(Path("out/list.txt").toUtf8()));
    EXPECT_TRUE(TheRunState().StopRequested);  // kept until the next run starts
    ExpectIdle();
}

TEST_F(MakeCommand, StopAnsweredNoLetsTheRunFinish) {
    modal.messageAnswers = {MessageAnswer::No};
    DuringWork([&] { Get<QToolButton>("SpeedButton2")->click(); });
    Fill(Path("tree"), Path("out/list.txt"));
    Make();
    EXPECT_EQ(modal.messages.size(), 1u);
    const QStringList lines = Lines(Path("out/list.txt"));
    EXPECT_EQ(lines.last(), QStringLiteral("______  END  ______"));
    EXPECT_TRUE(lines.join('\n').contains(QStringLiteral("tool.exe")));
    // The button pressed is the one that exits the program when idle, so this checks that the
    // declined stop was not taken as an exit.
    EXPECT_EQ(quits, 0);
}

TEST_F(MakeCommand, SecondMakeWhileBusyDoesNothing) {
    bool pressed = false;
    std::size_t linesBefore = 0, linesAfter = 0;
    // Both counts are taken inside one hook, around the second click. A second run would clear or
    // add to the list at once, and so change the count or leave another header line.
    DuringWork([&] {
        linesBefore = TheRunState().Results.Count();
        Get<QLineEdit>("Edit2")->setText(QString());  // would fail the checks if they ran
        Get<QToolButton>("SpeedButton1")->click();
        linesAfter = TheRunState().Results.Count();
        pressed = true;
    });
    Fill(Path("tree"), Path("out/list.txt"));
    Make();
    // Needed because both counts start at zero and would compare equal even if the hook had never
    // run.
    ASSERT_TRUE(pressed);
    EXPECT_EQ(linesBefore, linesAfter);
    EXPECT_TRUE(modal.messages.empty());
    const QStringList lines = Lines(Path("out/list.txt"));
    // filter keeps only the matching lines, so one match means one header was written to the list.
    EXPECT_EQ(lines.filter(QStringLiteral("The file was made by")).size(), 1);
    // The run kept the folder it started with.
    EXPECT_TRUE(lines.join('\n').contains(QStringLiteral("song.mp3")));
    ExpectIdle();
}

TEST_F(MakeCommand, OtherCommandsDuringARunLeaveItGoing) {
    MakeFolder("other");
    // Answers the folder dialog that BitBtn1 opens during the walk; the box then shows the new
    // folder while the run goes on with the old one.
    modal.folderAnswers = {Path("other")};
    DuringWork([&] {
        Get<QPushButton>("BitBtn1")->click();  // changes the box at once
        Get<QPushButton>("BitBtn2")->click();  // does nothing while busy
        Get<QPushButton>("Button1")->click();  // About without blocking
        Get<QPushButton>("Button2")->click();  // Help
        Get<QToolButton>("SpeedButton5")->click();
    });
    Fill(Path("tree"), Path("out/list.txt"));
    Make();
    EXPECT_EQ(Get<QLineEdit>("Edit2")->text(), Path("other"));
    // BitBtn2 would have opened a save dialog, so an empty record shows that its press was
    // ignored.
    EXPECT_TRUE(modal.saveDialogs.empty());
    // About has a modal form, which would hold up the walk until it was closed. During a run the
    // plain window is shown instead.
    EXPECT_EQ(modalAbouts, 0);
    EXPECT_TRUE(windows->aboutWindow->isVisible());
    EXPECT_TRUE(windows->helpWindow->isVisible());
    EXPECT_EQ(modal.openedUrls.size(), 1u);
    // The run listed and stored the folder it started with.
    const QStringList lines = Lines(Path("out/list.txt"));
    EXPECT_TRUE(lines.join('\n').contains(QStringLiteral("song.mp3")));
    EXPECT_EQ(lines.last(), QStringLiteral("______  END  ______"));
    const QByteArray stored = StoredSettings();
    // The quotes around the path make this match a whole stored value, not just the start of some
    // longer path.
    EXPECT_TRUE(stored.contains("\"" + Path("tree").toUtf8() + "\"")) << stored.toStdString();
    EXPECT_FALSE(stored.contains(Path("other").toUtf8())) << stored.toStdString();
    ExpectIdle();
}

TEST_F(MakeCommand, OptionTickedDuringTheWalkAppliesToWhatFollows) {
    Fill(Path("tree"), Path("out/list.txt"));
    Make();
    const QString without = QStringList(Lines(Path("out/list.txt"))).join('\n');
    // The folder is fixed when a run starts, but this option is read as the walk goes on, so a
    // tick made after the start still shows in the lines that follow.
    DuringWork([&] { Get<QCheckBox>("CheckBox4")->setChecked(true); });  // "File size"
    Make();
    const QString with = QStringList(Lines(Path("out/list.txt"))).join('\n');
    EXPECT_FALSE(without.contains(QStringLiteral("Bytes")));
    EXPECT_TRUE(with.contains(QStringLiteral("Bytes")));
}

TEST_F(MakeCommand, SaveFailureThenCancelShowsTheListingInTheViewer) {
    // An empty optional is the user cancelling the save dialog. That ends the retry loop, and the
    // viewer then shows the listing so the work is not lost.
    modal.saveAnswers = {std::nullopt};
    const QString failing = Path("missing-folder/list.txt");
    Fill(Path("tree"), failing);
    Make();
    ASSERT_EQ(modal.messages.size(), 1u);
    EXPECT_EQ(modal.messages[0].caption, QStringLiteral("Information"));
    EXPECT_EQ(modal.messages[0].text,
              QStringLiteral("Fail to save the results! You should select another file.\n"
                             "No such file or directory"));
    ASSERT_EQ(modal.saveDialogs.size(), 1u);
    EXPECT_EQ(modal.saveDialogs[0].title,
              QStringLiteral("Select or Create a file to save results"));
    // The box keeps the path as typed; a failed save neither clears nor changes it.
    EXPECT_EQ(Get<QLineEdit>("Edit1")->text(), failing);
    EXPECT_TRUE(windows->resultsViewer->isVisible());
    EXPECT_TRUE(ViewerText().contains(QStringLiteral("song.mp3")));
    EXPECT_TRUE(ViewerText().contains(QStringLiteral("______  END  ______")));
    EXPECT_TRUE(modal.openedPaths.empty());
    EXPECT_FALSE(QFile::exists(failing));
    EXPECT_TRUE(StoredSettings().contains(failing.toUtf8()));  // the last path tried
    ExpectIdle();
}

// "Open file when finished" where the desktop has no program for the file's type: the window
// says so and offers the Results viewer instead of starting nothing in silence.
TEST_F(MakeCommand, NoProgramForTheResultsIsSaidAndTheViewerOffered) {
    struct Case {
        const char* label;
        bool hasApplication;
        MessageAnswer answer;  // to the offer, when it is made
        bool opened;
        bool viewer;
    };
    // The answer in the first row is never used, because no question is asked when a program
    // exists for the file.
    const Case cases[] = {
        {"a program opens it", true, MessageAnswer::Ok, true, false},
        {"none, viewer taken", false, MessageAnswer::Yes, false, true},
        {"none, viewer declined", false, MessageAnswer::No, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        modal.messages.clear();
        modal.openedPaths.clear();
        modal.applicationQueries.clear();
        modal.hasApplicationResult = c.hasApplication;
        // An answer is queued only for the cases that ask, so none is left over for a later
        // question.
        if (!c.hasApplication)
            modal.messageAnswers.push_back(c.answer);
        // The case where the viewer is accepted leaves it open, and the next one expects it
        // closed, so it is hidden before each run.
        windows->resultsViewer->hide();
        Fill(Path("tree"), Path("out/list.txt"));
        Make();
        ASSERT_EQ(modal.applicationQueries.size(), 1u);
        EXPECT_EQ(modal.applicationQueries[0], Path("out/list.txt"));
        EXPECT_EQ(modal.openedPaths.size(), c.opened ? 1u : 0u);
        if (c.hasApplication) {
            EXPECT_TRUE(modal.messages.empty());
        } else {
            ASSERT_EQ(modal.messages.size(), 1u);
            EXPECT_EQ(modal.messages[0].caption, QStringLiteral("Confirmation"));
            EXPECT_EQ(modal.messages[0].icon, MessageIcon::Question);
            EXPECT_EQ(modal.messages[0].buttons, MessageButtons::YesNo);
            EXPECT_EQ(modal.messages[0].text,
                      QStringLiteral("No program on this desktop opens \"") + Path("out/list.txt") +
                          QStringLiteral("\".\nDo you want to see the results in the Results "
                                         "viewer?"));
        }
        EXPECT_EQ(windows->resultsViewer->isVisible(), c.viewer);
        if (c.viewer) {
            EXPECT_TRUE(ViewerText().contains(QStringLiteral("song.mp3")));
        }
        ExpectIdle();
    }
}

// Every failed save keeps the designed first line and gives the system's reason on the second.
TEST_F(MakeCommand, SaveFailureSaysWhy) {
    // A folder with the name of the results file makes opening it for writing fail, and below, a
    // regular file used as a parent folder fails in a different way. The two give different system
    // reasons.
    MakeFolder("out/taken.txt");
    MakeFile("plain", "a file, not a folder");
    struct Case {
        const char* label;
        QString path;
        const char* reason;
    };
    const Case cases[] = {
        {"missing folder", Path("missing-folder/list.txt"), "No such file or directory"},
        {"a folder of that name", Path("out/taken.txt"), "Is a directory"},
        {"below a regular file", Path("plain/list.txt"), "Not a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        modal.messages.clear();
        // Each case uses up one cancel, so it is set again every time round.
        modal.saveAnswers = {std::nullopt};
        Fill(Path("tree"), c.path);
        Make();
        ASSERT_EQ(modal.messages.size(), 1u);
        EXPECT_EQ(modal.messages[0].text,
                  QStringLiteral("Fail to save the results! You should select another file.\n") +
                      QString::fromLatin1(c.reason));
        windows->resultsViewer->hide();
    }
}

// The reason when the disk is full, from a file system that has no room (/dev/full).
TEST_F(MakeCommand, SaveFailureOnAFullDeviceSaysSo) {
    // The device is not found on every system, so the test is skipped where it cannot be written
    // to.
    if (::access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full here";
    // Through the link the path looks like an ordinary file in the out folder. Opening it works
    // and only the writing fails, so this covers an error that comes after a successful open.
    QFile::link(QStringLiteral("/dev/full"), Path("out/full.txt"));
    modal.saveAnswers = {std::nullopt};
    Fill(Path("tree"), Path("out/full.txt"));
    Make();
    ASSERT_EQ(modal.messages.size(), 1u);
    EXPECT_EQ(modal.messages[0].text,
              QStringLiteral("Fail to save the results! You should select another file.\n"
                             "No space left on device"));
}

TEST_F(MakeCommand, RetryToAnotherFileWritesOpensAndStoresThatFile) {
    const QString failing = Path("missing-folder/list.txt");
    const QString second = Path("out/second.txt");
    // The first retry fails too (a folder of that name), the second one works.
    MakeFolder("out/taken.txt");
    // Three tries in all: the typed path has no folder, the first answer is itself a folder, and
    // the second answer works. Two failures give two messages and two dialogs.
    modal.saveAnswers = {Path("out/taken.txt"), second};
    Fill(Path("tree"), failing);
    Make();
    EXPECT_EQ(modal.messages.size(), 2u);
    EXPECT_EQ(modal.saveDialogs.size(), 2u);
    EXPECT_EQ(Lines(second).last(), QStringLiteral("______  END  ______"));
    // The file chosen in the dialog is opened and stored, but it is not copied back into the box.
    EXPECT_EQ(Get<QLineEdit>("Edit1")->text(), failing);
    ASSERT_EQ(modal.openedPaths.size(), 1u);
    EXPECT_EQ(modal.openedPaths[0], second);
    const QByteArray stored = StoredSettings();
    EXPECT_TRUE(stored.contains(second.toUtf8())) << stored.toStdString();
    EXPECT_FALSE(stored.contains(failing.toUtf8()));
    EXPECT_FALSE(windows->resultsViewer->isVisible());
    // The dialog starts from the chosen file the next time.
    EXPECT_EQ(mainWindow->SaveDialog()->Options().initialFile, second);
}

TEST_F(MakeCommand, AFailureInsideTheRunLeavesTheWindowIdle) {
    // Throws as soon as a folder is opened, in the middle of a click handler. Qt does not support
    // exceptions passing through its event handling, so the command has to catch this itself and
    // report the text.
    class FailingSource : public platform::FolderSource {
      public:
        std::unique_ptr<platform::FolderScan> OpenFolder(const std::string&, std::string_view,
                                                         int) override {
            throw std::runtime_error("the disk went away");
        }
        bool FolderTime(const std::string&, int, platform::TimeKind, platform::FileTime&) override {
            return false;
        }
    };
    mainWindow->SetFolderSourceFactory([] { return std::make_unique<FailingSource>(); });
    Fill(Path("tree"), Path("out/list.txt"));
    Make();
    ASSERT_EQ(modal.errors.size(), 1u);
    EXPECT_EQ(modal.errors[0], QStringLiteral("the disk went away"));
    ExpectIdle();
    // The next run is not refused.
    mainWindow->SetFolderSourceFactory([] { return platform::MakePosixFolderSource(); });
    // The boxes still hold the paths from the first try, so no new Fill is needed. A busy flag
    // left set by the failure would make this click do nothing.
    Make();
    EXPECT_EQ(Lines(Path("out/list.txt")).last(), QStringLiteral("______  END  ______"));
}

TEST_F(MakeCommand, RefusedSettingsWriteIsShownAfterTheFileIsWritten) {
    // A file where the settings folder should be: the store cannot write.
    QDir(config).removeRecursively();
    MakeFile("config", "not a folder");
    Fill(Path("tree"), Path("out/list.txt"));
    Make();
    // The listing is saved before the settings are stored, so a refused store costs only the
    // settings.
    EXPECT_EQ(Lines(Path("out/list.txt")).last(), QStringLiteral("______  END  ______"));
    ASSERT_EQ(modal.errors.size(), 1u);
    EXPECT_EQ(modal.errors[0], QStringLiteral("Failed to set data for 'Folder'\nNot a directory"));
    ExpectIdle();
    // The list is left as it was (it is cleared when the next run starts).
    EXPECT_GT(TheRunState().Results.Count(), 0u);
}

// The entry at which PausingSource pauses.
constexpr int kPauseAtEntry = 1500;

// A folder source that hands out the real entries and pauses once, at a known entry, longer
// than the text's refresh interval, so the next refresh names that entry.
class PausingSource : public platform::FolderSource {
  public:
    // Passes every question on to the real scan and only counts the entries. The count is a
    // reference to the source's own, so it runs on across folders, and the source must outlive its
    // scans.
    class Scan : public platform::FolderScan {
      public:
        Scan(std::unique_ptr<platform::FolderScan> inner, int& count)
            : inner_(std::move(inner)), count_(count) {}
        bool Next() override {
            if (!inner_->Next())
                return false;
            // The entry is counted before the pause and handed out after it. The walk learns of it
            // only once 150 ms have passed, more than the 100 ms between text updates, so its
            // update is due at this very entry. The end of a folder is not counted.
            if (++count_ == kPauseAtEntry)
                QThread::msleep(150);
            return true;
        }
        std::string_view Name() const override { return inner_->Name(); }
        bool IsFolder() override { return inner_->IsFolder(); }
        bool IsHidden() override { return inner_->IsHidden(); }
        bool IsReadOnly() override { return inner_->IsReadOnly(); }
        bool IsSystem() override { return inner_->IsSystem(); }
        bool DetailsKnown() override { return inner_->DetailsKnown(); }
        std::int64_t Size() override { return inner_->Size(); }
        platform::FileTime Time(platform::TimeKind kind) override { return inner_->Time(kind); }

      private:
        std::unique_ptr<platform::FolderScan> inner_;
        int& count_;
    };
    std::unique_ptr<platform::FolderScan> OpenFolder(const std::string& path, std::string_view name,
                                                     int depth) override {
        return std::make_unique<Scan>(inner_->OpenFolder(path, name, depth), count_);
    }
    bool FolderTime(const std::string& path, int depth, platform::TimeKind kind,
                    platform::FileTime& out) override {
        return inner_->FolderTime(path, depth, kind, out);
    }

  private:
    std::unique_ptr<platform::FolderSource> inner_ = platform::MakePosixFolderSource();
    int count_ = 0;
};

// The bar wraps every 800 entries; its text counts the entries read, brought up to date at most
// ten times a second.
TEST_F(MakeCommand, ProgressBarShowsTheEntriesReadWhileItWraps) {
    MakeFolder("many");
    // 1700 entries take the bar past both 800 and 1600, and leave the pause at 1500 well between
    // the two wraps.
    for (int i = 0; i < 1700; ++i)
        MakeFile(QStringLiteral("many/f%1.txt").arg(i));
    mainWindow->SetFolderSourceFactory([] { return std::make_unique<PausingSource>(); });

    // What the bar shows each time the walk serves events.
    struct Seen {
        QString text;
        int value;
        bool textVisible;
    };
    std::vector<Seen> seen;
    auto* bar = Get<QProgressBar>("ProgressBar1");
    QTimer watch;
    // A timer with a zero interval fires whenever events are processed, so it takes a sample each
    // time the walk lets the event loop run.
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // Samples taken outside the run are left out, because the bar shows no entry count then
        // and the pattern below would not match.
        if (mainWindow->Busy())
            seen.push_back({bar->text(), bar->value(), bar->isTextVisible()});
    });
    watch.start();
    Fill(Path("many"), Path("out/list.txt"));
    Make();
    watch.stop();

    ASSERT_FALSE(seen.empty());
    const QRegularExpression pattern(QStringLiteral("^Entries read: (\\d+)$"));
    // Starts below zero so that a first sample of 0 entries passes. Equal counts in a row are also
    // allowed, since samples can come faster than the text is updated.
    int last = -1;
    bool pausedEntrySeen = false;
    for (const Seen& s : seen) {
        SCOPED_TRACE(s.text.toStdString());
        EXPECT_TRUE(s.textVisible);
        const QRegularExpressionMatch match = pattern.match(s.text);
        ASSERT_TRUE(match.hasMatch());
        const int entries = match.captured(1).toInt();
        EXPECT_GE(entries, last);
        last = entries;
        EXPECT_GE(s.value, 0);
        // The value wraps to 0 instead of reaching the maximum of 800, so 799 is the highest it
        // may show.
        EXPECT_LT(s.value, 800);
        if (entries == kPauseAtEntry) {
            pausedEntrySeen = true;
            // Text and value must describe the same entry: at 1500 the bar stands at 1500 - 800 =
            // 700.
            EXPECT_EQ(s.value, kPauseAtEntry % 800);  // wrapped once
        }
    }
    // Without this the comparison inside the loop might never run and the test would pass without
    // checking the wrap.
    EXPECT_TRUE(pausedEntrySeen);
    EXPECT_EQ(bar->maximum(), 800);
    ExpectIdle();
    EXPECT_FALSE(bar->isTextVisible());
}

TEST_F(MakeCommand, CloseWhileBusyEndsTheProgramWhenTheRunReturns) {
    // Starts at -1, so the check for 0 below also proves that the hook ran. Closing during the
    // walk is only remembered, and the single quit comes after the listing and the settings are
    // written.
    int quitsDuringWalk = -1;
    DuringWork([&] {
        mainWindow->close();
        quitsDuringWalk = quits;
    });
    Fill(Path("tree"), Path("out/list.txt"));
    Make();
    EXPECT_EQ(quitsDuringWalk, 0);
    EXPECT_EQ(quits, 1);
    // The run went on to its end first.
    EXPECT_EQ(Lines(Path("out/list.txt")).last(), QStringLiteral("______  END  ______"));
    EXPECT_TRUE(StoredSettings().contains(Path("out/list.txt").toUtf8()));
}

}  // namespace
}  // namespace vellicor::ui::testing
