// SPDX-License-Identifier: GPL-3.0-or-later
// The Results viewer window and its commands, driven through scripted dialogs.
#include <sys/stat.h>
#include <unistd.h>

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMoveEvent>
#include <QScreen>
#include <QScrollBar>
#include <QWindow>
#include <optional>
#include <ostream>
#include <stdexcept>

#include "tests/viewer/viewer_fixture.h"
#include "ui/common/app_icon.h"
#include "ui/common/form_scale.h"

namespace vellicor::ui::testing {
namespace {

// NewTest, CloseTest and the save-then-close test compare this with the message box text character
// for character, so rewording the question in the viewer means changing it here as well.
const QString kSaveQuestion = QStringLiteral("Do you want to save the text?");

// --- The window -------------------------------------------------------------------------------

TEST_F(ViewerTest, WindowHasItsMenusAndEditor) {
    EXPECT_EQ(form_.objectName(), QStringLiteral("TForm4"));
    EXPECT_EQ(form_.windowTitle(), QStringLiteral("Results Viewer"));
    EXPECT_FALSE(form_.isVisible());

    QMenuBar* bar = form_.menuBar();
    EXPECT_EQ(bar->objectName(), QStringLiteral("MainMenu1"));
    const QList<QAction*> top = bar->actions();
    // An assertion that stops the test, because the lines below index top[0] and top[1].
    ASSERT_EQ(top.size(), 2);
    EXPECT_EQ(top[0]->text(), QStringLiteral("File"));
    ASSERT_NE(top[0]->menu(), nullptr);
    EXPECT_EQ(top[0]->menu()->objectName(), QStringLiteral("File1"));
    EXPECT_EQ(top[1]->text(), QStringLiteral("About"));
    EXPECT_EQ(top[1]->objectName(), QStringLiteral("About1"));
    EXPECT_EQ(top[1]->menu(), nullptr);

    const QList<QAction*> items = top[0]->menu()->actions();
    // Object name and visible text, in menu order. The object names matter beyond this test:
    // others reach the Exit and About actions through findChild with these exact strings, and
    // would dereference null if one were renamed.
    const char* names[][2] = {
        {"New1", "New"}, {"Open1", "Open"}, {"Save1", "Save"}, {"Exit1", "Exit"}};
    ASSERT_EQ(items.size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(items[i]->objectName(), QLatin1String(names[i][0]));
        EXPECT_EQ(items[i]->text(), QLatin1String(names[i][1]));
    }
    // findChildren descends through the whole object tree, so an action inside a submenu is held
    // to the same rule as one on the bar.
    for (QAction* action : form_.findChildren<QAction*>())
        EXPECT_TRUE(action->shortcuts().isEmpty()) << action->text().toStdString();
    // The drop-down menu reads in the menu bar's font.
    EXPECT_EQ(top[0]->menu()->font(), bar->font());
    EXPECT_EQ(bar->font().pixelSize(), form_.font().pixelSize());

    QPlainTextEdit* editor = form_.Editor();
    EXPECT_EQ(form_.centralWidget(), editor);
    EXPECT_EQ(editor->objectName(), QStringLiteral("RichEdit1"));
    EXPECT_FALSE(editor->isReadOnly());
    EXPECT_EQ(editor->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(editor->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(editor->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_TRUE(form_.Text().isEmpty());
    EXPECT_TRUE(form_.CurrentFile().isEmpty());
    // Nothing is pending before the first listing. Showing one turns this flag on, as
    // ShowingAListingStartsAFreshShowing checks.
    EXPECT_FALSE(form_.SavePending());
}

TEST_F(ViewerTest, DesignedSizeIsTheOuterSizeAndTheIconIsItsOwn) {
    // 737 x 572 at 120 pixels per inch is the window's outer size, its frame included.
    const double scale = FormScale(&form_);
    // Each side is scaled and rounded separately. At a scale of 0.8, for example, 589.6 x 457.6
    // becomes 590 x 458.
    const QSize outer(qRound(737 * scale), qRound(572 * scale));
    ShowListing({"line"});
    ASSERT_TRUE(form_.isVisible());
    // The native window behind windowHandle() has to exist before its frame can be measured, so
    // this comes after the listing is shown.
    const QMargins frame = form_.windowHandle()->frameMargins();
    // With a zero frame the outer and inner sizes are equal, and the two checks below could not
    // tell which of them the viewer had set.
    ASSERT_FALSE(frame.isNull()) << "the platform reports no frame to check against";
    EXPECT_EQ(form_.frameGeometry().size(), outer);
    // shrunkBy takes left plus right off the width and top plus bottom off the height, so the
    // client area gives way to the frame and the outer size holds.
    EXPECT_EQ(form_.size(), outer.shrunkBy(frame));

    // A window manager that puts its frame on later (the window is resized meanwhile): the
    // outer size is the designed one again once the frame is there.
    form_.resize(form_.width() + 2, form_.height() + 25);
    // Old and new position are the same, so nothing moves; the event is just the trigger on which
    // the viewer is expected to correct its size. sendEvent delivers it before returning, so the
    // result can be checked on the next line.
    QMoveEvent moved(form_.pos(), form_.pos());
    QCoreApplication::sendEvent(&form_, &moved);
    EXPECT_EQ(form_.frameGeometry().size(), outer);

    // A window icon of its own: neither missing nor the main window's.
    const QImage own = form_.windowIcon().pixmap(32).toImage();
    // A missing icon would also differ from the main window's and pass the comparison below, so it
    // is ruled out first.
    ASSERT_FALSE(own.isNull());
    // QImage treats images of different pixel formats as unequal. Converting both to one format
    // makes the inequality mean that the pixels differ.
    EXPECT_NE(own.convertToFormat(QImage::Format_ARGB32),
              AppIcon().pixmap(32).toImage().convertToFormat(QImage::Format_ARGB32));
}

TEST_F(ViewerTest, EnterNeverBreaksALine) {
    form_.show();
    form_.Editor()->setPlainText(QStringLiteral("ab"));
    QTextCursor cursor = form_.Editor()->textCursor();
    // The cursor stands between the two letters, so a break that got through would show as a
    // second line instead of hiding at the end of the text.
    cursor.setPosition(1);
    form_.Editor()->setTextCursor(cursor);
    // Return is the main key and Enter the one on the keypad; Qt reports them as different keys,
    // so a filter has to catch both.
    for (int key : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
        // Qt's editors treat Shift+Return as a line break of its own kind, so the plain key is not
        // enough. Two keys with three modifier states make six presses, checked together after the
        // loops.
        for (Qt::KeyboardModifiers mods :
             {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ShiftModifier),
              Qt::KeyboardModifiers(Qt::ControlModifier)}) {
            QKeyEvent press(QEvent::KeyPress, key, mods, QStringLiteral("\r"));
            QApplication::sendEvent(form_.Editor(), &press);
        }
    }
    EXPECT_EQ(form_.Text(), QStringLiteral("ab"));
    EXPECT_FALSE(form_.IsModified());
    // Other keys still type.
    QKeyEvent x(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(form_.Editor(), &x);
    // The letter lands at position 1, which also shows that the swallowed keys left the cursor
    // where it was.
    EXPECT_EQ(form_.Text(), QStringLiteral("axb"));
    EXPECT_TRUE(form_.IsModified());
}

TEST_F(ViewerTest, FirstShowIsCentredOnTheScreen) {
    ShowListing({"line"});
    ASSERT_TRUE(form_.isVisible());
    // availableGeometry leaves out space reserved for panels and docks, so the window is centred
    // in the usable area and not in the full screen.
    const QPoint screenCentre = form_.screen()->availableGeometry().center();
    const QPoint windowCentre = form_.frameGeometry().center();
    // QRect::center() rounds to whole pixels, so each axis may be off by one. manhattanLength adds
    // both distances, which gives the limit of 2.
    EXPECT_LE((screenCentre - windowCentre).manhattanLength(), 2);

    // Shown again, the window stays where the user left it.
    form_.move(10, 20);
    // The text is unedited, so closing asks nothing and needs no scripted answer.
    ASSERT_TRUE(form_.close());
    ShowListing({"again"});
    EXPECT_EQ(form_.pos(), QPoint(10, 20));
}

TEST_F(ViewerTest, AboutRunsTheMainWindowCommand) {
    int clicks = 0;
    // The viewer holds no About dialog logic that this test relies on: the command is handed in,
    // and one trigger must run it exactly once.
    form_.SetAboutCommand([&] { ++clicks; });
    form_.findChild<QAction*>(QStringLiteral("About1"))->trigger();
    EXPECT_EQ(clicks, 1);
}

TEST_F(ViewerTest, ExitAsksToClose) {
    ShowListing({"a"});
    // Without an edit Exit would close at once and the scripted Cancel would go unused.
    Type(QStringLiteral("x"));
    modal_.messageAnswers.push_back(MessageAnswer::Cancel);
    form_.findChild<QAction*>(QStringLiteral("Exit1"))->trigger();
    EXPECT_TRUE(form_.isVisible());
    ASSERT_EQ(modal_.messages.size(), 1u);

    // Cancel left the edit in place, so the second Exit asks again and takes this answer. No
    // closes the window without saving.
    modal_.messageAnswers.push_back(MessageAnswer::No);
    form_.findChild<QAction*>(QStringLiteral("Exit1"))->trigger();
    EXPECT_FALSE(form_.isVisible());
}

// --- Showing a listing ------------------------------------------------------------------------

TEST_F(ViewerTest, ShowingAListingStartsAFreshShowing) {
    ShowListing({"Header", "", "[/data]", "END"});
    EXPECT_TRUE(form_.isVisible());
    // Each entry is followed by a line end, the last one included, and the empty entry becomes a
    // blank line.
    EXPECT_EQ(form_.Text(), QStringLiteral("Header\n\n[/data]\nEND\n"));
    EXPECT_TRUE(form_.CurrentFile().isEmpty());
    // Save pending and modified are separate flags: a fresh listing has not been saved, yet the
    // user has not edited it, so the first is true while the second is false.
    EXPECT_TRUE(form_.SavePending());
    EXPECT_FALSE(form_.IsModified());
    EXPECT_TRUE(modal_.messages.empty());
}

TEST_F(ViewerTest, EmptyListingShowsAnEmptyWindow) {
    ShowListing({});
    EXPECT_TRUE(form_.isVisible());
    EXPECT_TRUE(form_.Text().isEmpty());
    // An empty text must also give zero bytes, with no lone line end added on the way out.
    EXPECT_TRUE(form_.TextBytes().isEmpty());
}

TEST_F(ViewerTest, NewListingReplacesTheTextOfAVisibleViewerAndKeepsItsState) {
    ShowListing({"first run"});
    WriteFile(Path("notes.txt"), "opened\r\n");
    Open(Path("notes.txt"));
    // Saving under another name does not rename the showing: the current file asserted below is
    // still the opened one.
    modal_.saveAnswers.push_back(Path("saved.txt"));
    form_.Save1Click();
    // Both asserted values differ from those of a fresh showing, which would be true and empty.
    // This lets the checks after the second listing tell kept state from reset state.
    ASSERT_FALSE(form_.SavePending());
    ASSERT_EQ(form_.CurrentFile(), Path("notes.txt"));

    ShowListing({"second run"});
    EXPECT_EQ(form_.Text(), QStringLiteral("second run\n"));
    EXPECT_EQ(form_.CurrentFile(), Path("notes.txt"));
    EXPECT_FALSE(form_.SavePending());
}

TEST_F(ViewerTest, ClosingClearsTheTextAndTheNextListingStartsOver) {
    ShowListing({"first run"});
    WriteFile(Path("notes.txt"), "opened\r\n");
    Open(Path("notes.txt"));
    // Closing is what separates this from the previous test. The next listing meets a hidden
    // window, so the file name is dropped and a save is pending again.
    ASSERT_TRUE(form_.close());
    EXPECT_FALSE(form_.isVisible());
    EXPECT_TRUE(form_.Text().isEmpty());

    ShowListing({"second run"});
    EXPECT_EQ(form_.Text(), QStringLiteral("second run\n"));
    EXPECT_TRUE(form_.CurrentFile().isEmpty());
    EXPECT_TRUE(form_.SavePending());
}

// A list whose lines were already written out elsewhere cannot be shown.
class DiscardSink : public LineSink {
  public:
    // The text can be thrown away, since the test needs just a list that has handed a line to some
    // sink and can no longer return it.
    void WriteLine(std::string_view) override {}
};

TEST_F(ViewerTest, ListingThatCannotBeReadIsDroppedQuietly) {
    ResultList list;
    DiscardSink sink;
    list.SetSink(&sink);
    list.Add("gone");
    list.Add("kept");
    list.MarkStable(1);
    // Confirms the precondition: once the first line is marked stable, the list refuses to give
    // out its lines by throwing.
    ASSERT_THROW(list.Lines(), std::logic_error);

    // The exception must not escape this call. The viewer stays hidden and empty, and neither an
    // error nor a question appears.
    form_.ShowResultsInViewer(list);
    EXPECT_FALSE(form_.isVisible());
    EXPECT_TRUE(form_.Text().isEmpty());
    EXPECT_TRUE(modal_.errors.empty());
    EXPECT_TRUE(modal_.messages.empty());
}

// --- New ---------------------------------------------------------------------------------------

struct NewCase {
    // Also used for the generated test name, so it must stay distinct after CaseName has replaced
    // its punctuation.
    const char* name;
    bool modified;
    std::optional<MessageAnswer> answer;  // none: no question expected
    // Three states: no value means the dialog must not open, a value holding a null pointer means
    // it opens and is cancelled, and a string is the name chosen, relative to the test folder.
    std::optional<const char*> saveAs;    // the save dialog's answer, when it is shown
    bool cleared;
    // True in each row below, even after a successful save: the emptied window counts as a new
    // unsaved text.
    bool savePendingAfter;
    const char* written;  // file expected afterwards, or nullptr
    bool error;
};

// The row answering "kept" expects "kept.txt", because a name from the save dialog gets the ending
// added. The failing row names a folder that does not exist, so the write fails and the text must
// survive.
const NewCase kNewCases[] = {
    {"unchanged text: nothing happens", false, std::nullopt, std::nullopt, false, true, nullptr,
     false},
    {"No clears", true, MessageAnswer::No, std::nullopt, true, true, nullptr, false},
    {"Cancel keeps", true, MessageAnswer::Cancel, std::nullopt, false, true, nullptr, false},
    {"Yes, dialog cancelled keeps", true, MessageAnswer::Yes, std::optional<const char*>(nullptr),
     false, true, nullptr, false},
    {"Yes, saved then cleared", true, MessageAnswer::Yes, "kept", true, true, "kept.txt", false},
    {"Yes, save fails keeps", true, MessageAnswer::Yes, "no/such/folder/x.txt", false, true,
     nullptr, true},
};

// GoogleTest finds this by argument-dependent lookup and uses it in failure messages; without it
// the struct would be printed as raw bytes.
void PrintTo(const NewCase& c, std::ostream* os) {
    *os << c.name;
}

class NewTest : public ViewerTest, public ::testing::WithParamInterface<NewCase> {};

TEST_P(NewTest, Flow) {
    const NewCase& c = GetParam();
    ShowListing({"listing"});
    if (c.modified)
        Type(QStringLiteral("edit"));
    // Taken after the optional edit, so cases that keep the text are compared with "listing\nedit"
    // and not with the bare listing.
    const QString before = form_.Text();
    if (c.answer)
        modal_.messageAnswers.push_back(*c.answer);
    // The outer optional decides whether an answer is queued, the inner pointer which one. "kept"
    // queues a full path in the test folder, while a null pointer queues an empty answer, meaning
    // cancelled.
    if (c.saveAs) {
        modal_.saveAnswers.push_back(
            *c.saveAs ? std::optional<QString>(Path(QLatin1String(*c.saveAs))) : std::nullopt);
    }

    // The command runs its dialogs before it returns, so the answers have to be queued above this
    // call.
    form_.New1Click();

    // Stops the test on a wrong count, because messages[0] is read below.
    ASSERT_EQ(modal_.messages.size(), c.answer ? 1u : 0u);
    if (c.answer) {
        EXPECT_EQ(modal_.messages[0].caption, QStringLiteral("Confirmation"));
        EXPECT_EQ(modal_.messages[0].text, kSaveQuestion);
        EXPECT_EQ(modal_.messages[0].buttons, MessageButtons::YesNoCancel);
        EXPECT_EQ(modal_.messages[0].icon, MessageIcon::Question);
    }
    EXPECT_EQ(modal_.saveDialogs.size(), c.saveAs ? 1u : 0u);
    EXPECT_EQ(form_.Text(), c.cleared ? QString() : before);
    EXPECT_EQ(form_.SavePending(), c.savePendingAfter);
    EXPECT_TRUE(form_.CurrentFile().isEmpty());
    if (c.written) {
        // On disk every line ends in a carriage return and line feed, including the last, which
        // has no line end in the editor: "listing\nedit" is written as 15 bytes.
        EXPECT_EQ(ReadFile(Path(QLatin1String(c.written))), QByteArray("listing\r\nedit\r\n"));
    }
    EXPECT_EQ(modal_.errors.size(), c.error ? 1u : 0u);
    EXPECT_TRUE(form_.isVisible());
}

// GoogleTest accepts only letters, digits and underscores in generated names. "Yes, save fails
// keeps" becomes "Yes__save_fails_keeps". Names that differ only in punctuation would collide, and
// the suite needs unique ones.
std::string CaseName(const char* text) {
    std::string name = text;
    // The cast in the loop is needed because isalnum has undefined behaviour for negative values,
    // which a plain char can hold.
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Flows, NewTest, ::testing::ValuesIn(kNewCases),
                         [](const auto& info) { return CaseName(info.param.name); });

TEST_F(ViewerTest, NewOnAnOpenedFileStillAsksForAName) {
    ShowListing({});
    WriteFile(Path("data.csv"), "a;b\r\n");
    Open(Path("data.csv"));
    Type(QStringLiteral("c;d"));
    modal_.messageAnswers.push_back(MessageAnswer::Yes);
    // New goes through the save dialog even though a file name is known; closing writes straight
    // to that file instead. Cancelling the dialog must leave both the file and the text alone.
    modal_.saveAnswers.push_back(std::nullopt);
    form_.New1Click();
    EXPECT_EQ(modal_.saveDialogs.size(), 1u);
    EXPECT_EQ(ReadFile(Path("data.csv")), QByteArray("a;b\r\n"));
    EXPECT_EQ(form_.Text(), QStringLiteral("a;b\nc;d"));
    EXPECT_EQ(form_.CurrentFile(), Path("data.csv"));
}

// After one save the edits made since are not saved; a cancelled dialog must not lose them.
TEST_F(ViewerTest, EditsAfterASaveSurviveACancelledSave) {
    ShowListing({"listing"});
    Type(QStringLiteral("one"));
    modal_.saveAnswers.push_back(Path("first.txt"));
    form_.Save1Click();
    ASSERT_FALSE(form_.SavePending());
    Type(QStringLiteral(" two"));

    // One Yes and one cancelled dialog for each of the two commands, New and then close. Both must
    // ask although a save has already cleared the pending flag, since the text is still modified.
    modal_.messageAnswers = {MessageAnswer::Yes, MessageAnswer::Yes};
    modal_.saveAnswers = {std::nullopt, std::nullopt};
    form_.New1Click();
    EXPECT_EQ(form_.Text(), QStringLiteral("listing\none two"));
    EXPECT_FALSE(form_.close());
    EXPECT_TRUE(form_.isVisible());
    EXPECT_EQ(form_.Text(), QStringLiteral("listing\none two"));
    // The file keeps the state of the one completed save, without the later " two".
    EXPECT_EQ(ReadFile(Path("first.txt")), QByteArray("listing\r\none\r\n"));
}

// --- Closing -----------------------------------------------------------------------------------

struct CloseCase {
    const char* name;
    bool modified;
    std::optional<MessageAnswer> answer;
    std::optional<const char*> saveAs;
    bool closes;
    // Unlike New, a close that goes through after a question clears the flag, whether the answer
    // was No or a successful Yes. Closing unchanged text leaves it true, as do the cases where the
    // window stays open.
    bool savePendingAfter;
    const char* written;
    bool error;
};

// No file has been opened in these cases, so Yes leads to the save dialog and the chosen "out.log"
// is written as "out.log.txt".
const CloseCase kCloseCases[] = {
    {"unchanged text closes at once", false, std::nullopt, std::nullopt, true, true, nullptr,
     false},
    {"No closes", true, MessageAnswer::No, std::nullopt, true, false, nullptr, false},
    {"Cancel stays", true, MessageAnswer::Cancel, std::nullopt, false, true, nullptr, false},
    {"Yes, dialog cancelled stays", true, MessageAnswer::Yes, std::optional<const char*>(nullptr),
     false, true, nullptr, false},
    {"Yes, saved then closes", true, MessageAnswer::Yes, "out.log", true, false, "out.log.txt",
     false},
    {"Yes, save fails stays", true, MessageAnswer::Yes, "no/such/folder/x.txt", false, true,
     nullptr, true},
};

void PrintTo(const CloseCase& c, std::ostream* os) {
    *os << c.name;
}

class CloseTest : public ViewerTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseTest, Flow) {
    const CloseCase& c = GetParam();
    ShowListing({"listing"});
    if (c.modified)
        Type(QStringLiteral("edit"));
    const QString before = form_.Text();
    if (c.answer)
        modal_.messageAnswers.push_back(*c.answer);
    if (c.saveAs) {
        modal_.saveAnswers.push_back(
            *c.saveAs ? std::optional<QString>(Path(QLatin1String(*c.saveAs))) : std::nullopt);
    }

    // close() returns whether the window agreed to close. A cancelled question, a cancelled dialog
    // and a failed save must each make it return false.
    EXPECT_EQ(form_.close(), c.closes);

    ASSERT_EQ(modal_.messages.size(), c.answer ? 1u : 0u);
    if (c.answer) {
        EXPECT_EQ(modal_.messages[0].caption, QStringLiteral("Confirmation"));
        EXPECT_EQ(modal_.messages[0].text, kSaveQuestion);
        EXPECT_EQ(modal_.messages[0].buttons, MessageButtons::YesNoCancel);
    }
    EXPECT_EQ(modal_.saveDialogs.size(), c.saveAs ? 1u : 0u);
    EXPECT_EQ(form_.isVisible(), !c.closes);
    // A completed close empties the editor, while a refused one must leave it exactly as it was.
    EXPECT_EQ(form_.Text(), c.closes ? QString() : before);
    EXPECT_EQ(form_.SavePending(), c.savePendingAfter);
    if (c.written) {
        EXPECT_EQ(ReadFile(Path(QLatin1String(c.written))), QByteArray("listing\r\nedit\r\n"));
    }
    EXPECT_EQ(modal_.errors.size(), c.error ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Flows, CloseTest, ::testing::ValuesIn(kCloseCases),
                         [](const auto& info) { return CaseName(info.param.name); });

TEST_F(ViewerTest, CloseWritesAnOpenedFileBackUnderItsOwnName) {
    ShowListing({});
    WriteFile(Path("data.csv"), "a;b\r\n");
    Open(Path("data.csv"));
    Type(QStringLiteral("c;d"));
    // No save answer is queued, because closing an opened file needs no dialog.
    modal_.messageAnswers.push_back(MessageAnswer::Yes);

    EXPECT_TRUE(form_.close());
    EXPECT_TRUE(modal_.saveDialogs.empty());
    EXPECT_EQ(ReadFile(Path("data.csv")), QByteArray("a;b\r\nc;d\r\n"));
    // The ".txt" ending belongs to names picked in the save dialog; an opened file is written back
    // under its name unchanged.
    EXPECT_FALSE(QFile::exists(Path("data.csv.txt")));
    EXPECT_FALSE(form_.SavePending());
    EXPECT_FALSE(form_.isVisible());
}

TEST_F(ViewerTest, CloseWriteThroughASymlinkKeepsTheLink) {
    ShowListing({});
    WriteFile(Path("real.txt"), "old\r\n");
    ASSERT_TRUE(QFile::link(Path("real.txt"), Path("link.txt")));
    Open(Path("link.txt"));
    Type(QStringLiteral("new"));
    modal_.messageAnswers.push_back(MessageAnswer::Yes);
    EXPECT_TRUE(form_.close());
    // Replacing the link's own path with a new file would store the right text but destroy the
    // link, so the link and its target are checked separately.
    EXPECT_TRUE(QFileInfo(Path("link.txt")).isSymLink());
    EXPECT_EQ(ReadFile(Path("real.txt")), QByteArray("old\r\nnew\r\n"));
}

TEST_F(ViewerTest, FailedDirectWriteKeepsTheWindowAndText) {
    ShowListing({"listing"});
    // The folder does not exist, so the same path fails first for reading and later for writing.
    const QString missing = Path("gone/notes.txt");
    Open(missing);  // cannot be read: the text stays, the name is kept
    ASSERT_EQ(modal_.errors.size(), 1u);
    ASSERT_EQ(form_.CurrentFile(), missing);
    Type(QStringLiteral("edit"));
    modal_.messageAnswers.push_back(MessageAnswer::Yes);

    EXPECT_FALSE(form_.close());
    EXPECT_TRUE(form_.isVisible());
    EXPECT_EQ(form_.Text(), QStringLiteral("listing\nedit"));
    EXPECT_TRUE(form_.SavePending());
    ASSERT_EQ(modal_.errors.size(), 2u);
    // errors[0] came from the failed open and errors[1] from the failed write, which must name the
    // file the user would have lost.
    EXPECT_TRUE(modal_.errors[1].contains(missing)) << modal_.errors[1].toStdString();
    // A failed direct write does not fall back to asking for another name; the window just stays
    // open.
    EXPECT_TRUE(modal_.saveDialogs.empty());
}

TEST_F(ViewerTest, AfterASaveClosingTheChangedTextAsksAgain) {
    ShowListing({"listing"});
    Type(QStringLiteral("edit"));
    modal_.saveAnswers.push_back(Path("saved.txt"));
    form_.Save1Click();
    EXPECT_TRUE(form_.IsModified());  // writing a file does not touch the flag

    modal_.messageAnswers.push_back(MessageAnswer::Cancel);
    // The save cleared the pending flag, yet the question still comes: the modified flag decides
    // whether closing asks.
    EXPECT_FALSE(form_.close());
    ASSERT_EQ(modal_.messages.size(), 1u);
    EXPECT_EQ(modal_.messages[0].text, kSaveQuestion);
}

// --- Save --------------------------------------------------------------------------------------

struct SaveNameCase {
    const char* chosen;
    const char* written;
};

// ".txt" is added unless the name already ends in it, in any letter case. Only the very end
// counts, so "notes.txt.bak" gets another one, and the dot in "my.folder" does not pass for an
// ending.
const SaveNameCase kSaveNames[] = {
    {"notes", "notes.txt"},
    {"data.csv", "data.csv.txt"},
    {"LIST.TXT", "LIST.TXT"},
    {"Report.Txt", "Report.Txt"},
    {"archive.tar.gz", "archive.tar.gz.txt"},
    {"my.folder/notes", "my.folder/notes.txt"},
    {"notes.txt.bak", "notes.txt.bak.txt"},
};

void PrintTo(const SaveNameCase& c, std::ostream* os) {
    *os << c.chosen;
}

class SaveNameTest : public ViewerTest, public ::testing::WithParamInterface<SaveNameCase> {};

TEST_P(SaveNameTest, TextFilesEndInTxt) {
    const SaveNameCase& c = GetParam();
    // Needed by the "my.folder/notes" case, whose save would otherwise fail for want of the
    // folder.
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("my.folder")));
    ShowListing({});
    WriteFile(Path("opened.csv"), "line\r\n");
    // An opened ".csv" file shows that neither its name nor its ending influences the saved name,
    // and that saving does not replace the current file.
    Open(Path("opened.csv"));
    modal_.saveAnswers.push_back(Path(QLatin1String(c.chosen)));

    form_.Save1Click();

    EXPECT_EQ(ReadFile(Path(QLatin1String(c.written))), QByteArray("line\r\n"));
    // When an ending was added, the name as typed must not have been created as well. The wrappers
    // compare the characters; bare pointers would compare addresses.
    if (QLatin1String(c.chosen) != QLatin1String(c.written)) {
        EXPECT_FALSE(QFile::exists(Path(QLatin1String(c.chosen))));
    }
    EXPECT_FALSE(form_.SavePending());
    EXPECT_EQ(form_.CurrentFile(), Path("opened.csv"));
    EXPECT_TRUE(modal_.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Names, SaveNameTest, ::testing::ValuesIn(kSaveNames),
                         [](const auto& info) { return CaseName(info.param.chosen); });

TEST_F(ViewerTest, SaveDialogsOfferTheirFiltersAndLastName) {
    ShowListing({"x"});
    // Used up in order by the three saves below: one cancelled, then two successful.
    modal_.saveAnswers = {std::nullopt, Path("one.txt"), Path("two.txt")};
    form_.Save1Click();
    EXPECT_TRUE(form_.SavePending());  // cancelled: nothing changes
    form_.Save1Click();
    form_.Save1Click();
    ASSERT_EQ(modal_.saveDialogs.size(), 3u);
    const QStringList filters{QStringLiteral("Text file(*.txt)"), QStringLiteral("All files(*)")};
    for (const FileDialogOptions& options : modal_.saveDialogs) {
        EXPECT_EQ(options.nameFilters, filters);
        EXPECT_TRUE(options.overwritePrompt);
        EXPECT_TRUE(options.title.isEmpty());
        // The dialog is not asked to add an ending, because the viewer adds ".txt" itself. That is
        // also why it needs its own overwrite question for the extended name.
        EXPECT_TRUE(options.defaultSuffix.isEmpty());
        EXPECT_TRUE(options.initialDirectory.isEmpty());
    }
    EXPECT_TRUE(modal_.saveDialogs[0].initialFile.isEmpty());
    // Each dialog records the name it was offered before its answer. The cancelled first dialog
    // therefore leaves the second one empty, and "one.txt" first appears in the third.
    EXPECT_TRUE(modal_.saveDialogs[1].initialFile.isEmpty());
    EXPECT_EQ(modal_.saveDialogs[2].initialFile, Path("one.txt"));

    modal_.openAnswers = {std::nullopt, Path("one.txt"), std::nullopt};
    form_.Open1Click();
    form_.Open1Click();
    form_.Open1Click();
    ASSERT_EQ(modal_.openDialogs.size(), 3u);
    EXPECT_EQ(modal_.openDialogs[0].nameFilters, filters);
    // Still empty after two saves, so the open dialog remembers its own last name, apart from the
    // save dialog's.
    EXPECT_TRUE(modal_.openDialogs[1].initialFile.isEmpty());
    EXPECT_EQ(modal_.openDialogs[2].initialFile, Path("one.txt"));
}

TEST_F(ViewerTest, ExtendedNameThatExistsIsReplacedOnlyWhenConfirmed) {
    ShowListing({"new text"});
    WriteFile(Path("notes.txt"), "old text\r\n");

    // The dialog's overwrite prompt concerns "notes", which does not exist. The viewer then turns
    // it into "notes.txt", which does, so it has to ask by itself before replacing the file.
    modal_.saveAnswers.push_back(Path("notes"));
    modal_.messageAnswers.push_back(MessageAnswer::No);
    form_.Save1Click();
    EXPECT_EQ(ReadFile(Path("notes.txt")), QByteArray("old text\r\n"));
    // Declining counts as not saved: the old file and the pending flag both stay.
    EXPECT_TRUE(form_.SavePending());
    ASSERT_EQ(modal_.messages.size(), 1u);
    EXPECT_EQ(modal_.messages[0].caption, QStringLiteral("Confirmation"));
    EXPECT_EQ(modal_.messages[0].buttons, MessageButtons::YesNo);
    EXPECT_EQ(modal_.messages[0].icon, MessageIcon::Question);
    EXPECT_TRUE(modal_.messages[0].text.contains(Path("notes.txt")));

    modal_.saveAnswers.push_back(Path("notes"));
    modal_.messageAnswers.push_back(MessageAnswer::Yes);
    form_.Save1Click();
    EXPECT_EQ(ReadFile(Path("notes.txt")), QByteArray("new text\r\n"));
    EXPECT_FALSE(form_.SavePending());

    // A name chosen with ".txt" was already confirmed in the dialog: no second question.
    modal_.saveAnswers.push_back(Path("notes.txt"));
    form_.Save1Click();
    EXPECT_EQ(modal_.messages.size(), 2u);
}

TEST_F(ViewerTest, SaveFailureIsShownAndChangesNothing) {
    ShowListing({"listing"});
    // A regular file stands where the path needs a folder, which makes the system refuse with "Not
    // a directory" whatever the user's permissions.
    WriteFile(Path("taken"), "a file, not a folder");
    modal_.saveAnswers.push_back(Path("taken/x.txt"));
    form_.Save1Click();
    ASSERT_EQ(modal_.errors.size(), 1u);
    EXPECT_TRUE(modal_.errors[0].contains(Path("taken/x.txt")));
    EXPECT_TRUE(modal_.errors[0].contains(QStringLiteral("Not a directory")))
        << modal_.errors[0].toStdString();
    EXPECT_TRUE(form_.SavePending());
    EXPECT_EQ(form_.Text(), QStringLiteral("listing\n"));
    // The failed attempt must not have damaged the file that was in the way.
    EXPECT_EQ(ReadFile(Path("taken")), QByteArray("a file, not a folder"));
}

TEST_F(ViewerTest, SaveThroughASymlinkWritesTheFileItLeadsTo) {
    ShowListing({"listing"});
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("real")));
    WriteFile(Path("real/list.txt"), "old\r\n");
    // The link target is relative and is resolved from the folder holding the link, not from the
    // working directory. A save that resolved it in the wrong place would miss the old file.
    ASSERT_EQ(::symlink("real/list.txt", QFile::encodeName(Path("link.txt")).constData()), 0);
    modal_.saveAnswers.push_back(Path("link.txt"));
    form_.Save1Click();
    EXPECT_TRUE(modal_.errors.empty());
    EXPECT_TRUE(QFileInfo(Path("link.txt")).isSymLink());
    EXPECT_EQ(ReadFile(Path("real/list.txt")), QByteArray("listing\r\n"));
    // Hidden files are listed too, so a temporary file left behind by the save would show up here.
    EXPECT_EQ(QDir(Path("real")).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("list.txt")});
}

// --- Open --------------------------------------------------------------------------------------

TEST_F(ViewerTest, OpenReplacesUnsavedEditsWithoutAsking) {
    ShowListing({"listing"});
    Type(QStringLiteral("unsaved"));
    WriteFile(Path("other.log"), "from disk\r\n");
    Open(Path("other.log"));
    EXPECT_TRUE(modal_.messages.empty());
    // The carriage returns from disk do not reach the editor, where a line ends in a single line
    // feed.
    EXPECT_EQ(form_.Text(), QStringLiteral("from disk\n"));
    EXPECT_EQ(form_.CurrentFile(), Path("other.log"));
    EXPECT_TRUE(form_.SavePending());  // not touched

    modal_.openAnswers.push_back(std::nullopt);  // cancelled: nothing changes
    form_.Open1Click();
    EXPECT_EQ(form_.CurrentFile(), Path("other.log"));
    EXPECT_EQ(form_.Text(), QStringLiteral("from disk\n"));
}

// Records whether the wait cursor was still up while an error was on screen.
class CursorCheckingModal : public ScriptedModalInteraction {
  public:
    void ShowError(const QString& text) override {
        // Sampled before the base class takes over, so it reflects the moment the error appears.
        // overrideCursor() is null when no override is set. The call that follows keeps the
        // message recorded in errors.
        cursorDuringError.push_back(QApplication::overrideCursor() != nullptr);
        ScriptedModalInteraction::ShowError(text);
    }
    std::vector<bool> cursorDuringError;
};

TEST_F(ViewerTest, OpenFailuresAreShownWithTheSystemText) {
    struct Case {
        const char* name;
        const char* reason;
    };
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("folder")));
    // A FIFO without a writer and an endless device: refused at once, never waited on or read.
    ASSERT_EQ(::mkfifo(QFile::encodeName(Path(QStringLiteral("pipe"))).constData(), 0600), 0);
    // A link gives the device a name inside the test folder. The check therefore has to look at
    // what the path leads to, since the link itself says nothing about endless data.
    ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(Path(QStringLiteral("zero"))).constData()),
              0);
    // The reasons are fragments searched for within the message, so the wording around them may
    // vary.
    const Case cases[] = {{"missing.txt", "No such file or directory"},
                          {"folder", "directory"},
                          {"pipe", "not a regular file"},
                          {"zero", "not a regular file"}};
    CursorCheckingModal modal;
    // From here on the viewer's dialogs go to the local object, which is why the checks below read
    // modal and not the fixture's modal_.
    ScopedModal scoped(modal);
    ShowListing({"listing"});
    for (const Case& c : cases) {
        // Errors start afresh for each case so that index 0 belongs to it, while cursorDuringError
        // keeps growing across the cases.
        modal.errors.clear();
        modal.openAnswers.push_back(Path(QLatin1String(c.name)));
        form_.Open1Click();
        ASSERT_EQ(modal.errors.size(), 1u) << c.name;
        EXPECT_TRUE(modal.errors[0].contains(Path(QLatin1String(c.name))));
        EXPECT_TRUE(modal.errors[0].contains(QLatin1String(c.reason)))
            << modal.errors[0].toStdString();
        EXPECT_EQ(form_.Text(), QStringLiteral("listing\n"));
        // A failed open still takes over the file name, though the text stays. A later close with
        // Yes would write to that name, as FailedDirectWriteKeepsTheWindowAndText shows.
        EXPECT_EQ(form_.CurrentFile(), Path(QLatin1String(c.name)));
        EXPECT_TRUE(form_.SavePending());
    }
    // Expects exactly one entry per case, four in total, each false: the wait cursor must be gone
    // before the error appears.
    EXPECT_EQ(modal.cursorDuringError, std::vector<bool>(std::size(cases), false));
    EXPECT_TRUE(modal.unexpected.empty());
}

}  // namespace
}  // namespace vellicor::ui::testing
