// SPDX-License-Identifier: GPL-3.0-or-later
// The Compare window: two folders with known changes give exactly those rows and deltas, a
// snapshot side gives the live folders' changes, bad input is refused with the engine's words
// and the window left idle, a stop leaves a partial result marked as stopped, a saved report is
// what vellicor-cli --compare writes, and the columns sort.
#include <fcntl.h>
#include <sys/stat.h>

#include <QAbstractItemView>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QToolButton>
#include <QTreeView>
#include <condition_variable>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "compare/compare.h"
#include "platform/folder_source.h"
#include "run/input_checks.h"
#include "tests/support/files.h"
#include "tests/support/run_program.h"
#include "tests/ui/ui_fixture.h"
#include "ui/common/translations.h"
#include "ui/compare/compare_window.h"

namespace vellicor::ui::testing {
namespace {

// What a row of the changes shows.
struct Row {
    // The texts of one row as the model displays them. sizeChange is the net of bytes: "+2 / -4"
    // goes with "-2". A column with nothing to tell is empty.
    std::string change, sizeChange, files, folders, bytes;
    bool operator==(const Row&) const = default;
};

// GoogleTest prints a failed comparison through this operator; without it a Row in a failure
// message would be raw bytes.
std::ostream& operator<<(std::ostream& out, const Row& row) {
    return out << "{" << row.change << " | " << row.sizeChange << " | " << row.files << " | "
               << row.folders << " | " << row.bytes << "}";
}

// The old and new trees: a file grown, one moved to another folder, one removed, a folder
// added, one removed, a file that became a folder, and one left alone.
const char* const kOldTree[] = {"a/moved=4@100", "a/grown=1@100", "gone=2@100",
                                "b/keep=1@1",    "kind=1@100",    "old-only/x=3@100"};
// An entry is path=SIZE@MTIME. a/grown goes from 1 to 3 bytes at the same time, hence "changed:
// size" and +2; `moved` keeps its name, size and time under another folder; b/keep is equal on
// both sides and so has no row below.
const char* const kNewTree[] = {"b/moved=4@100", "a/grown=3@100", "new/n=5@100", "b/keep=1@1",
                                "kind/inner=2@100"};

// Every row, by its path from the top ("" for the top).
const std::map<std::string, Row> kExpectedRows = {
    {"", {"", "+3", "+3 / -4", "+2 / -1", "+13 / -10"}},
    {"a", {"", "-2", "-1", "", "+2 / -4"}},
    {"a/grown", {"changed: size", "+2", "", "", "+2"}},
    {"a/moved", {"moved to b/moved", "", "-1", "", "-4"}},
    {"b", {"", "+4", "+1", "", "+4"}},
    {"b/moved", {"moved from a/moved", "", "+1", "", "+4"}},
    {"new", {"added", "+5", "+1", "+1", "+5"}},
    {"new/n", {"added", "+5", "+1", "", "+5"}},
    {"gone", {"removed", "-2", "-1", "", "-2"}},
    {"kind", {"changed: file became a folder", "+1", "+1 / -1", "+1", "+2 / -1"}},
    {"kind/inner", {"added", "+2", "+1", "", "+2"}},
    {"old-only", {"removed", "-3", "-1", "-1", "-3"}},
    {"old-only/x", {"removed", "-3", "-1", "", "-3"}},
};

// The real file system, with every walk held at its first subfolder until the gate opens.
class HeldSource final : public platform::FolderSource {
  public:
    // Shared by the test and the sources it hands out. Both `held` and `open` are read and written
    // under `mutex`, since the walks run while the test's thread goes on handling events.
    struct Gate {
        std::mutex mutex;
        std::condition_variable changed;
        // A count of arrivals: a walk adds one on reaching the gate and takes nothing off when let
        // go, so the tests ask no more than whether it is still 0.
        int held = 0;  // walks waiting at the gate
        bool open = false;

        int Held() {
            const std::lock_guard<std::mutex> lock(mutex);
            return held;
        }
        // `open` changes under the mutex the waiters test it with, so a walk about to sleep cannot
        // miss the notification. Calling it again is harmless, which lets Release follow an
        // explicit Open.
        void Open() {
            const std::lock_guard<std::mutex> lock(mutex);
            open = true;
            changed.notify_all();
        }
    };
    // Opens the gate when it goes out of scope.
    struct Release {
        explicit Release(std::shared_ptr<Gate> gate) : gate(std::move(gate)) {}
        // An ASSERT leaves the test body early; this destructor still runs then, and a walk held
        // at the gate would otherwise wait without end.
        ~Release() { gate->Open(); }
        std::shared_ptr<Gate> gate;
    };

    explicit HeldSource(std::shared_ptr<Gate> gate)
        : gate_(std::move(gate)), inner_(platform::MakePosixFolderSource()) {}
    std::unique_ptr<platform::FolderScan> OpenFolder(const std::string& path, std::string_view name,
                                                     int depth) override {
        // Depth 0 is the top folder, which passes so that the run gets under way; a tree without
        // subfolders would not be held at all.
        if (depth == 1) {
            std::unique_lock<std::mutex> lock(gate_->mutex);
            ++gate_->held;
            // The wait gives up the mutex while it sleeps, so Held and Open can take it. The
            // condition is tested first: with the gate open it returns at once, and a spurious
            // wake-up goes back to sleep.
            gate_->changed.wait(lock, [this] { return gate_->open; });
        }
        return inner_->OpenFolder(path, name, depth);
    }
    bool FolderTime(const std::string& path, int depth, platform::TimeKind kind,
                    platform::FileTime& out) override {
        return inner_->FolderTime(path, depth, kind, out);
    }
    bool FolderInode(const std::string& path, int depth, platform::InodeFacts& out) override {
        return inner_->FolderInode(path, depth, out);
    }
    void WillEnter(int depth, const std::vector<std::string_view>& names) override {
        inner_->WillEnter(depth, names);
    }
    // Does not open the gate: a walk held there stays held after a stop, so a test has to press
    // Stop first and call Open after it.
    void StopReading() override { inner_->StopReading(); }

  private:
    std::shared_ptr<Gate> gate_;
    std::unique_ptr<platform::FolderSource> inner_;
};

// Open finds the window, Start fills both sides and clicks Compare, and Run adds the wait for the
// end. Rows and TopNames then read the outcome, Rows from the unsorted model and TopNames from the
// sorted one.
class CompareWindowTest : public WindowTest {
  protected:
    // The base class prepares the main window and the test's folder, so it goes first. Reports and
    // snapshots go to `out`, beside the compared trees, so writing them changes neither side.
    void SetUp() override {
        WindowTest::SetUp();
        CommandLineDefaults();
        MakeTree("old", kOldTree);
        MakeTree("new", kNewTree);
        MakeFolder("out");
    }

    // "dir/name=SIZE@MTIME" files under `top`.
    template <std::size_t N>
    void MakeTree(const QString& top, const char* const (&files)[N]) {
        for (const char* entry : files) {
            const std::string text = entry;
            // For "a/moved=4@100" eq is 7 and at is 9: the path is the first 7 characters, the
            // size the 9 - 7 - 1 = 1 character from 8, the time what follows 9.
            const std::size_t eq = text.find('='), at = text.find('@');
            const std::string path = PathBytes(top) + "/" + text.substr(0, eq);
            // Written before the time is set, as writing would move the modification time. Parent
            // folders such as `a` are not made here; the loop counts on WriteFile for them.
            test::WriteFile(path, std::string(std::stoul(text.substr(eq + 1, at - eq - 1)), 'x'));
            const std::time_t when = std::stol(text.substr(at + 1));
            // Access time, then modification time, in whole seconds. A fixed value gives a file
            // the same time in both trees, however far apart they are written.
            const struct timespec times[2] = {{when, 0}, {when, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
        }
    }

    // Clicks the main window's button and looks the window up by object name among its children. A
    // function that returns a value cannot use ASSERT_*, so null comes back after a recorded
    // failure and the tests check it.
    TCompareWindow* Open() {
        Get<QToolButton>("SpeedButton6")->click();
        auto* window = mainWindow->findChild<TCompareWindow*>(QStringLiteral("CompareWindow"));
        EXPECT_NE(window, nullptr);
        return window;
    }
    template <class T>
    static T* In(TCompareWindow* window, const char* name) {
        T* widget = window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    // Waits until the comparison has ended and the window has heard of it.
    static void WaitIdle(TCompareWindow* window) {
        const QDeadlineTimer deadline(120000);
        // Events have to be handled here, since the end of the comparison reaches the window
        // through the event loop; a plain sleep would leave Busy true.
        while (window->Busy() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_FALSE(window->Busy()) << "the comparison did not end";
    }
    // Returns without waiting, so a test can act during the run. setText replaces what Open may
    // have suggested, and an empty newSide clears the box.
    static void Start(TCompareWindow* window, const QString& oldSide, const QString& newSide) {
        In<QLineEdit>(window, "OldEdit")->setText(oldSide);
        In<QLineEdit>(window, "NewEdit")->setText(newSide);
        In<QPushButton>(window, "CompareButton")->click();
    }
    static void Run(TCompareWindow* window, const QString& oldSide, const QString& newSide) {
        Start(window, oldSide, newSide);
        WaitIdle(window);
    }
    static void ExpectIdle(TCompareWindow* window) {
        EXPECT_FALSE(window->Busy());
        // isHidden asks the bar's own state. isVisible would be false for a child of a closed
        // window in either case, and ClosingTheWindowStopsItsRun checks a window after closing it.
        EXPECT_TRUE(In<QProgressBar>(window, "Progress")->isHidden());
        EXPECT_TRUE(In<QPushButton>(window, "CompareButton")->isEnabled());
        EXPECT_FALSE(In<QPushButton>(window, "StopButton")->isEnabled());
    }
    // Every row of the model, by path.
    static std::map<std::string, Row> Rows(TCompareWindow* window) {
        std::map<std::string, Row> rows;
        const ChangeTreeModel* model = window->Model();
        std::vector<QModelIndex> todo;
        for (int r = 0; r < model->rowCount(); ++r)
            todo.push_back(model->index(r, 0));
        while (!todo.empty()) {
            const QModelIndex at = todo.back();
            todo.pop_back();
            auto text = [&](int column) {
                // Children hang from column 0, which `at` points to; the other cells of the row
                // are reached through the same row number and parent.
                return model->index(at.row(), column, at.parent()).data().toString().toStdString();
            };
            const std::string path = model->NodeOf(at)->Path();
            // The assignment below would silently overwrite a path listed twice, so a repeat is
            // reported first.
            EXPECT_EQ(rows.count(path), 0u) << "twice: " << path;
            rows[path] = {text(ChangeTreeModel::kChange), text(ChangeTreeModel::kSizeChange),
                          text(ChangeTreeModel::kFiles), text(ChangeTreeModel::kFolders),
                          text(ChangeTreeModel::kBytes)};
            for (int r = 0; r < model->rowCount(at); ++r)
                todo.push_back(model->index(r, 0, at));
        }
        return rows;
    }
    // The names under the top row in the tree's order.
    static std::vector<std::string> TopNames(TCompareWindow* window) {
        const QSortFilterProxyModel* sorted = window->SortedModel();
        const QModelIndex top = sorted->index(0, 0);
        std::vector<std::string> names;
        for (int r = 0; r < sorted->rowCount(top); ++r)
            names.push_back(sorted->index(r, 0, top).data().toString().toStdString());
        return names;
    }
    std::string Cli() const { return VELLICOR_CLI_PATH; }
    // A snapshot of `top` made by vellicor-cli.
    QString Snapshot(const QString& top, const QString& file) {
        // Sizes are asked for but dates are not; the case "a time the snapshot does not keep"
        // builds on that.
        const test::Outcome made = test::RunProgram(
            {Cli(), "--quiet", "--format=json", "--size", "-o", PathBytes(file), PathBytes(top)});
        EXPECT_EQ(made.status, 0) << made.err;
        return Path(file);
    }
};

TEST_F(CompareWindowTest, TwoFoldersGiveExactlyTheirChangesAndDeltas) {
    TCompareWindow* window = Open();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(In<QPushButton>(window, "SaveButton")->isEnabled());  // nothing to save yet
    Run(window, Path("old"), Path("new"));
    ExpectIdle(window);
    ASSERT_NE(window->Result(), nullptr);
    EXPECT_FALSE(window->Result()->stopped);
    // Map equality fails on a missing row and on an extra one alike, so b/keep turning up would be
    // noticed too.
    EXPECT_EQ(Rows(window), kExpectedRows);
    EXPECT_TRUE(In<QPushButton>(window, "SaveButton")->isEnabled());
    // Files added: b/moved, new/n, kind/inner; removed: a/moved, gone, kind, old-only/x. Bytes up:
    // 2 + 4 + 5 + 2 = 13; down: 4 + 2 + 1 + 3 = 10. A move thus counts on both sides, and the
    // top's net is +3.
    EXPECT_EQ(In<QLabel>(window, "StatusLabel")->text(),
              QStringLiteral("Files: +3 / -4, folders: +2 / -1, bytes: +13 / -10"));
    EXPECT_TRUE(modal.messages.empty());

    // The folders that hold changes are open; a folder added or removed whole is not.
    auto* tree = In<QTreeView>(window, "ChangeTree");
    const QSortFilterProxyModel* sorted = window->SortedModel();
    const QModelIndex top = sorted->index(0, 0);
    EXPECT_TRUE(tree->isExpanded(top));
    for (int r = 0; r < sorted->rowCount(top); ++r) {
        const QModelIndex at = sorted->index(r, 0, top);
        const std::string name = at.data().toString().toStdString();
        // `a` and `b` exist in both trees with changes inside and start open. `new` and `old-only`
        // are one-sided, and `kind`, a file turned folder, stays closed as well though it has a
        // child row.
        EXPECT_EQ(tree->isExpanded(at), name == "a" || name == "b") << name;
    }

    // The same sides compared again, unchanged: nothing changed.
    Run(window, Path("old"), Path("old"));
    EXPECT_TRUE(window->Result()->Same());
    EXPECT_EQ(Rows(window).size(), 1u);  // the top alone
    EXPECT_EQ(In<QLabel>(window, "StatusLabel")->text(), QStringLiteral("Nothing changed."));
}

TEST_F(CompareWindowTest, ControlsAreNamedForScreenReadersAndKeys) {
    TCompareWindow* window = Open();
    ASSERT_NE(window, nullptr);
    // findChildren goes down the whole window, including parts Qt makes inside its own widgets, so
    // the check is narrowed to four kinds of control.
    for (QWidget* control : window->findChildren<QWidget*>()) {
        const bool pushButton = qobject_cast<QPushButton*>(control) != nullptr;
        if (!pushButton && !qobject_cast<QLineEdit*>(control) &&
            !qobject_cast<QTreeView*>(control) && !qobject_cast<QProgressBar*>(control))
            continue;
        SCOPED_TRACE(control->objectName().toStdString());
        const QString text = pushButton ? qobject_cast<QPushButton*>(control)->text() : QString();
        // A button's caption serves as its name when no accessible name is set. Edits, trees and
        // progress bars have no caption here, so for them the accessible name itself is required.
        EXPECT_FALSE(control->accessibleName().isEmpty() && text.isEmpty());
    }
    // The boxes are reached by their labels' keys, the tab order runs down the window.
    EXPECT_EQ(In<QLabel>(window, "OldLabel")->buddy(), In<QLineEdit>(window, "OldEdit"));
    EXPECT_EQ(In<QLabel>(window, "NewLabel")->buddy(), In<QLineEdit>(window, "NewEdit"));
    const char* order[] = {"OldEdit",    "OldBrowse",  "NewEdit",    "NewBrowse",  "CompareButton",
                           "StopButton", "ChangeTree", "SaveButton", "CloseButton"};
    for (std::size_t i = 1; i < std::size(order); ++i) {
        QWidget* from = In<QWidget>(window, order[i - 1]);
        QWidget* next = from->nextInFocusChain();
        // The chain also links labels and containers, which take no focus and are passed over. It
        // is a ring, so coming back to `from` ends the search. Disabled buttons such as Stop are
        // still in it, which pressing Tab would not show.
        while (next != from && next->focusPolicy() == Qt::NoFocus)
            next = next->nextInFocusChain();
        EXPECT_EQ(next->objectName().toStdString(), order[i]);
    }
}

TEST_F(CompareWindowTest, ASnapshotSideGivesTheChangesOfItsFolder) {
    const QString snapshot = Snapshot(QStringLiteral("old"), QStringLiteral("out/old.json"));
    TCompareWindow* window = Open();
    ASSERT_NE(window, nullptr);
    // The side is chosen with the folder chooser, which offers snapshots too.
    modal.folderAnswers.push_back(snapshot);
    In<QPushButton>(window, "OldBrowse")->click();
    ASSERT_EQ(modal.folderFilters.size(), 1u);
    EXPECT_TRUE(modal.folderFilters[0].join(QLatin1Char(' ')).contains(QLatin1String("*.json")));
    EXPECT_EQ(In<QLineEdit>(window, "OldEdit")->text(), snapshot);
    In<QLineEdit>(window, "NewEdit")->setText(Path("new"));
    In<QPushButton>(window, "CompareButton")->click();
    WaitIdle(window);
    ExpectIdle(window);
    ASSERT_NE(window->Result(), nullptr);
    EXPECT_EQ(Rows(window), kExpectedRows);

    // Without a new side, the folder the snapshot was made from is compared with it.
    const QString ofNew = Snapshot(QStringLiteral("new"), QStringLiteral("out/new.json"));
    // Made after the snapshot, so this 2-byte file is the sole difference: +2 bytes and +1 file,
    // repeated in the rows of `a` and the top.
    MakeFile(QStringLiteral("new/a/late"), "12");
    Run(window, ofNew, QString());
    ASSERT_NE(window->Result(), nullptr);
    const std::map<std::string, Row> rows = Rows(window);
    const std::map<std::string, Row> expected = {{"", {"", "+2", "+1", "", "+2"}},
                                                 {"a", {"", "+2", "+1", "", "+2"}},
                                                 {"a/late", {"added", "+2", "+1", "", "+2"}}};
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(window->Result()->root->name, PathBytes("new"));
    EXPECT_TRUE(modal.messages.empty());
}

TEST_F(CompareWindowTest, TheFolderBoxSuggestsASide) {
    const QString snapshot = Snapshot(QStringLiteral("old"), QStringLiteral("out/old.json"));
    Get<QLineEdit>("Edit2")->setText(snapshot);
    TCompareWindow* window = Open();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(In<QLineEdit>(window, "OldEdit")->text(), snapshot);
    EXPECT_TRUE(In<QLineEdit>(window, "NewEdit")->text().isEmpty());
}

TEST_F(CompareWindowTest, BadInputIsRefusedInTheEnginesWordsAndTheWindowGoesIdle) {
    MakeFile(QStringLiteral("broken.json"), "{\"format\": ");
    MakeFile(QStringLiteral("notes.txt"), "plain text, no snapshot");
    const QString snapshot = Snapshot(QStringLiteral("old"), QStringLiteral("out/old.json"));
    const auto checkText = [this](const QString& relative) {
        // The expected words come from the check itself, not from a copy, so a changed wording or
        // translation does not break the test.
        return Translated(
            CheckRunInput(PathBytes(relative), std::string(), false, FolderInput::FolderOnly)
                .translatable);
    };
    struct Case {
        const char* label;
        QString oldSide, newSide;
        std::function<void()> options;  // sets the main window's options for the case
        QString says;                   // the whole message, or its start with `startsWith`
        bool startsWith;
        QString alsoNames;
    };
    const Case cases[] = {
        {"a missing old side",
         Path("missing"),
         Path("new"),
         nullptr,
         checkText("missing"),
         false,
         {}},
        {"a missing new side",
         Path("old"),
         Path("gone-away"),
         nullptr,
         checkText("gone-away"),
         false,
         {}},
        {"a text file is no snapshot",
         Path("notes.txt"),
         Path("new"),
         nullptr,
         checkText("notes.txt"),
         false,
         {}},
        {"a folder without a new side",
         Path("old"),
         QString(),
         nullptr,
         QStringLiteral("The old side is a folder: name the new side to compare it with."),
         false,
         {}},
        {"a broken snapshot", Path("broken.json"), Path("new"), nullptr,
         QStringLiteral("The snapshot cannot be compared:\n"), true, QStringLiteral("at byte")},
        {"a time the snapshot does not keep", snapshot, Path("new"),
         [this] {
             // The snapshot was made without dates, so turning one on asks for what it lacks. The
             // message's opening is left open for this case; what is checked is that it names the
             // snapshot.
             mainWindow->SetFlag(Option::Filedate, true);
             mainWindow->SetIndex(Option::Filedatetype, 0);
         },
         QString(), true, snapshot},
        {"a bad exclusion pattern",
         Path("old"),
         Path("new"),
         [this] { mainWindow->SetText(Option::Exclude, "[ab"); },
         Translated(CheckExcludeInput("[ab").translatable),
         false,
         {}},
    };
    TCompareWindow* window = Open();
    ASSERT_NE(window, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Puts the options back, so that a date or pattern set by an earlier case does not reach
        // this one.
        CommandLineDefaults();
        if (c.options)
            c.options();
        modal.messages.clear();
        modal.messageAnswers.push_back(MessageAnswer::Ok);
        Run(window, c.oldSide, c.newSide);
        ExpectIdle(window);
        EXPECT_EQ(window->Result(), nullptr);
        EXPECT_FALSE(In<QPushButton>(window, "SaveButton")->isEnabled());
        ASSERT_EQ(modal.messages.size(), 1u);
        const QString& text = modal.messages[0].text;
        if (c.startsWith)
            EXPECT_TRUE(text.startsWith(c.says)) << text.toStdString();
        else
            EXPECT_EQ(text, c.says);
        EXPECT_TRUE(text.contains(c.alsoNames)) << text.toStdString();
        EXPECT_FALSE(text.contains(QLatin1String("%1"))) << text.toStdString();
    }
    // Then a good comparison runs as ever.
    CommandLineDefaults();
    Run(window, Path("old"), Path("new"));
    EXPECT_EQ(Rows(window), kExpectedRows);
}

TEST_F(CompareWindowTest, StopDuringARunLeavesAPartialResultMarkedStopped) {
    // A tree compared with itself, every entry merged; each side's walk is held at its first
    // subfolder until Stop has been pressed, so the stop comes in the middle of the run.
    for (int folder = 0; folder < 40; ++folder)
        for (int file = 0; file < 50; ++file)
            test::WriteFile(PathBytes(QStringLiteral("big/f%1/file%2").arg(folder).arg(file)), "x");
    TCompareWindow* window = Open();
    ASSERT_NE(window, nullptr);
    auto gate = std::make_shared<HeldSource::Gate>();
    const HeldSource::Release release(gate);  // whatever fails, the walks are let go
    // Has to be in place before Start. The sources it makes share one gate, so a single Open lets
    // both sides' walks go.
    window->SetFolderSourceFactory([gate] { return std::make_unique<HeldSource>(gate); });
    Start(window, Path("big"), Path("big"));
    const QDeadlineTimer deadline(120000);
    // Ends once a walk has arrived at the gate, or early if the run ended without getting there,
    // which the ASSERT below reports.
    while (window->Busy() && gate->Held() == 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(window->Busy());
    EXPECT_FALSE(In<QProgressBar>(window, "Progress")->isHidden());
    EXPECT_TRUE(In<QPushButton>(window, "StopButton")->isEnabled());
    EXPECT_FALSE(In<QPushButton>(window, "CompareButton")->isEnabled());
    // Pressed while the walk is held; with the gate opened first, the run could finish before the
    // stop.
    In<QPushButton>(window, "StopButton")->click();
    gate->Open();
    WaitIdle(window);
    ExpectIdle(window);
    ASSERT_NE(window->Result(), nullptr);
    EXPECT_TRUE(window->Result()->stopped);
    // A full run has 40 folders of 1 + 50 entries and the top on each side: 2 * (40 * 51 + 1) =
    // 4082. Fewer shows that the walk was cut short.
    EXPECT_LT(window->Result()->entries, 2u * (40u * 51u + 1u));
    EXPECT_TRUE(In<QLabel>(window, "StatusLabel")->text().startsWith(QLatin1String("Stopped")));
    EXPECT_TRUE(modal.messages.empty());

    // The partial report says it was stopped.
    modal.saveAnswers.push_back(Path("out/stopped.json"));
    modal.saveFilterAnswers.push_back(
        QCoreApplication::translate(kListingFormatContext, InfoOf(ListingFormat::Json).filter));
    In<QPushButton>(window, "SaveButton")->click();
    EXPECT_NE(ReadAll(Path("out/stopped.json")).indexOf("\"stopped\": true"), -1);
}

TEST_F(CompareWindowTest, ClosingTheWindowStopsItsRun) {
    MakeTree("big", kOldTree);
    TCompareWindow* window = Open();
    ASSERT_NE(window, nullptr);
    auto gate = std::make_shared<HeldSource::Gate>();
    const HeldSource::Release release(gate);
    window->SetFolderSourceFactory([gate] { return std::make_unique<HeldSource>(gate); });
    Start(window, Path("big"), Path("new"));
    const QDeadlineTimer deadline(120000);
    while (window->Busy() && gate->Held() == 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(window->Busy());
    // Stop is not pressed: closing has to ask for it. The window object outlives the close, so its
    // result can still be read.
    window->close();
    gate->Open();
    WaitIdle(window);
    ExpectIdle(window);
    ASSERT_NE(window->Result(), nullptr);
    EXPECT_TRUE(window->Result()->stopped);
    EXPECT_TRUE(modal.messages.empty());
    // Opened again, it compares as ever.
    window->SetFolderSourceFactory([] { return platform::MakePosixFolderSource(); });
    EXPECT_EQ(Open(), window);
    Run(window, Path("old"), Path("new"));
    EXPECT_FALSE(window->Result()->stopped);
    EXPECT_EQ(Rows(window), kExpectedRows);
}

TEST_F(CompareWindowTest, ASavedReportIsWhatTheCommandLineWrites) {
    TCompareWindow* window = Open();
    ASSERT_NE(window, nullptr);
    Run(window, Path("old"), Path("new"));
    ASSERT_NE(window->Result(), nullptr);
    for (const ListingFormatInfo& info : kListingFormats) {
        if (!HoldsReports(info.format))
            continue;
        SCOPED_TRACE(info.word);
        const QString filter = QCoreApplication::translate(kListingFormatContext, info.filter);
        const QString saved = Path(QStringLiteral("out/window.") + QLatin1String(info.extension));
        const std::string made = PathBytes(QStringLiteral("out/cli.") + info.extension);
        modal.saveAnswers.push_back(saved);
        modal.saveFilterAnswers.push_back(filter);
        In<QPushButton>(window, "SaveButton")->click();
        // Offered: every format but ncdu's export and the mtree manifest, which have no place for a
        // comparison.
        const FileDialogOptions& dialog = modal.saveDialogs.back();
        for (const ListingFormat tree : {ListingFormat::Ncdu, ListingFormat::Mtree})
            EXPECT_FALSE(dialog.nameFilters.contains(
                QCoreApplication::translate(kListingFormatContext, InfoOf(tree).filter)));
        EXPECT_TRUE(dialog.nameFilters.contains(filter));

        const test::Outcome cli =
            test::RunProgram({Cli(), "--quiet", std::string("--format=") + info.word, "-o", made,
                              "--compare", PathBytes("old"), PathBytes("new")});
        // For two trees that differ the tool ends with 4 here, not 0, so this is the success being
        // checked.
        ASSERT_EQ(cli.status, 4) << cli.err;
        // The text's first line names the time it was made; the documents name times too.
        QByteArray window = ReadAll(saved), tool = ReadAll(QString::fromStdString(made));
        // From here `window` is the saved file's bytes and hides the compare window. Two empty
        // files would compare equal, hence this check first.
        ASSERT_FALSE(window.isEmpty());
        if (info.format == ListingFormat::Text) {
            window = window.mid(window.indexOf('\n') + 1);
            tool = tool.mid(tool.indexOf('\n') + 1);
        }
        EXPECT_EQ(test::WithoutTimes(window.toStdString()), test::WithoutTimes(tool.toStdString()));
    }
    EXPECT_TRUE(modal.messages.empty());
}

TEST_F(CompareWindowTest, TheChangesSortByAColumn) {
    TCompareWindow* window = Open();
    ASSERT_NE(window, nullptr);
    Run(window, Path("old"), Path("new"));
    auto* tree = In<QTreeView>(window, "ChangeTree");
    struct Case {
        int column;
        Qt::SortOrder order;
        std::vector<std::string> names;
    };
    // Ties keep the comparison's own order: subfolders by name (the type change is the file
    // "kind" that became a folder, in the files' place), then files.
    const Case cases[] = {
        {ChangeTreeModel::kName, Qt::AscendingOrder, {"a", "b", "gone", "kind", "new", "old-only"}},
        {ChangeTreeModel::kName,
         Qt::DescendingOrder,
         {"old-only", "new", "kind", "gone", "b", "a"}},
        {ChangeTreeModel::kSizeChange,
         Qt::DescendingOrder,
         {"new", "b", "kind", "a", "gone", "old-only"}},
        {ChangeTreeModel::kSizeChange,
         Qt::AscendingOrder,
         {"old-only", "a", "gone", "kind", "b", "new"}},
        {ChangeTreeModel::kBytes,
         Qt::DescendingOrder,
         {"a", "new", "b", "old-only", "kind", "gone"}},
    };
    // Net size: new +5, b +4, kind +1, a and gone -2, old-only -3; `a` precedes `gone` in both
    // directions, as a tie is not reversed. kBytes sorts by both amounts added together: a 2 + 4 =
    // 6, new 5, b 4, old-only 3, kind 2 + 1 = 3, gone 2.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        // The view passes the sort to the proxy, which is where TopNames reads; the comparison's
        // own model keeps its order.
        tree->sortByColumn(c.column, c.order);
        EXPECT_EQ(TopNames(window), c.names);
    }
}

}  // namespace
}  // namespace vellicor::ui::testing
