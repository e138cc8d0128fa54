// SPDX-License-Identifier: GPL-3.0-or-later
// The Catalogue window: volumes added from a folder and from a snapshot are shown, a search typed
// into the box finds what the store's own search finds, rename and remove change the catalogue,
// a stopped addition leaves it as it was, a catalogue file that cannot be used is said so with
// the window idle, and "List this volume" makes Make list the volume as vellicor-cli does.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "catalogue/sqlite_store.h"
#include "settings/settings_store.h"
#include "tests/support/files.h"
#include "tests/support/run_program.h"
#include "tests/ui/ui_fixture.h"
#include "ui/catalogue/catalogue_window.h"

namespace vellicor::ui::testing {
namespace {

using Hit = std::pair<std::string, std::string>;  // volume, path

class CatalogueWindowTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        qputenv("XDG_DATA_HOME", Path(QStringLiteral("data")).toLocal8Bit());
        MakeFolder("tree/alpha/deep");
        MakeFolder("tree/beta");
        MakeFile("tree/alpha/song.mp3", "12345");
        MakeFile("tree/alpha/deep/notes.txt", "abc");
        MakeFile("tree/beta/tool.exe", "x");
        MakeFile("tree/readme.txt", "hello world");
        MakeFolder("other/docs");
        MakeFile("other/docs/report.pdf", "pdfpdfpdf");
        MakeFile("other/notes.md", "n");
        MakeFolder("out");
        Get<QLineEdit>("Edit2")->setText(Path("tree"));
        Get<QToolButton>("SpeedButton7")->click();
        window = mainWindow->findChild<CatalogueWindow*>();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(window->isVisible());
        WaitIdle();
    }
    void TearDown() override {
        if (window)
            WaitIdle();
        WindowTest::TearDown();
    }

    template <class T>
    T* In(const char* name) const {
        T* widget = window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    // Every addition, change and search has come back; never waits without end.
    void WaitIdle() {
        ASSERT_TRUE(
            QTest::qWaitFor([this] { return !window->Busy() && !window->Searching(); }, 20000))
            << "the Catalogue window stayed busy";
    }
    std::string CatalogueFile() const { return window->CataloguePath(); }

    // "Add folder..." with the dialog's answers: the folder (none: the offered one) and label.
    void AddFolder(const QString& folder, const QString& label) {
        modal.dialogAnswers.push_back([folder, label](QDialog& dialog) {
            if (!folder.isEmpty())
                dialog.findChild<QLineEdit*>(QStringLiteral("TargetBox"))->setText(folder);
            if (!label.isEmpty())
                dialog.findChild<QLineEdit*>(QStringLiteral("LabelBox"))->setText(label);
            return true;
        });
        In<QPushButton>("AddFolderButton")->click();
        WaitIdle();
    }
    QStringList ShownLabels() const {
        QStringList labels;
        auto* table = In<QTableWidget>("VolumesTable");
        for (int row = 0; row < table->rowCount(); ++row)
            labels << table->item(row, 0)->text();
        labels.sort();
        return labels;
    }
    void SelectVolume(const QString& label) {
        auto* table = In<QTableWidget>("VolumesTable");
        for (int row = 0; row < table->rowCount(); ++row)
            if (table->item(row, 0)->text() == label)
                table->selectRow(row);
        ASSERT_EQ(
            table->selectedItems().value(0) ? table->selectedItems().value(0)->text() : QString(),
            label);
    }
    std::vector<Hit> ShownHits() const {
        std::vector<Hit> hits;
        const QAbstractItemModel* model = In<QTableView>("ResultsTable")->model();
        for (int row = 0; row < model->rowCount(); ++row)
            hits.emplace_back(model->index(row, 0).data().toString().toStdString(),
                              model->index(row, 1).data().toString().toStdString());
        return hits;
    }
    std::vector<Hit> EngineHits(const std::string& patterns, const std::string& volume = {}) {
        auto store = catalogue::OpenSqliteCatalogue(CatalogueFile(), catalogue::OpenMode::Read);
        catalogue::FindQuery query;
        query.patterns = patterns;
        query.volume = volume;
        std::vector<Hit> hits;
        for (const catalogue::FoundEntry& f : store->Find(query))
            hits.emplace_back(f.volume, f.path);
        return hits;
    }
    std::vector<std::string> StoredLabels() {
        auto store = catalogue::OpenSqliteCatalogue(CatalogueFile(), catalogue::OpenMode::Read);
        std::vector<std::string> labels;
        for (const catalogue::VolumeInfo& v : store->Volumes())
            labels.push_back(v.label);
        return labels;
    }
    // The search box typed into key by key, as a user does.
    void Type(const QString& text) {
        auto* box = In<QLineEdit>("SearchBox");
        box->clear();
        QTest::keyClicks(box, text);
        WaitIdle();
    }

    CatalogueWindow* window = nullptr;
};

// The folder offered is the main window's, its label the folder's name; a snapshot comes through
// the folder-or-snapshot chooser. The table shows both with their totals.
TEST_F(CatalogueWindowTest, AddsAFolderAndASnapshotAndShowsThem) {
    QString offered, offeredLabel;
    modal.dialogAnswers.push_back([&](QDialog& dialog) {
        offered = dialog.findChild<QLineEdit*>(QStringLiteral("TargetBox"))->text();
        offeredLabel = dialog.findChild<QLineEdit*>(QStringLiteral("LabelBox"))->text();
        return true;
    });
    In<QPushButton>("AddFolderButton")->click();
    WaitIdle();
    EXPECT_EQ(offered, Path("tree"));
    EXPECT_EQ(offeredLabel, QStringLiteral("tree"));

    // A snapshot of the other tree, made by the command-line tool.
    const std::string snapshot = PathBytes("other.json");
    const test::Outcome made =
        test::RunProgram({VELLICOR_CLI_PATH, "-q", "--size", "--date", "--format=json", "-o",
                          snapshot, PathBytes("other")});
    ASSERT_EQ(made.status, 0) << made.err;
    modal.folderAnswers.push_back(QString::fromStdString(snapshot));
    modal.dialogAnswers.push_back([](QDialog& dialog) {
        dialog.findChild<QLineEdit*>(QStringLiteral("LabelBox"))->setText(QStringLiteral("disk2"));
        return true;
    });
    In<QPushButton>("AddSnapshotButton")->click();
    WaitIdle();
    ASSERT_FALSE(modal.folderFilters.empty());
    EXPECT_FALSE(modal.folderFilters.back().isEmpty()) << "the chooser offers snapshots";

    EXPECT_TRUE(modal.messages.empty());
    EXPECT_EQ(ShownLabels(), (QStringList{"disk2", "tree"}));
    EXPECT_EQ(StoredLabels(), (std::vector<std::string>{"disk2", "tree"}));
    auto* table = In<QTableWidget>("VolumesTable");
    for (int row = 0; row < table->rowCount(); ++row) {
        const bool tree = table->item(row, 0)->text() == QLatin1String("tree");
        SCOPED_TRACE(table->item(row, 0)->text().toStdString());
        EXPECT_EQ(table->item(row, 1)->text().toStdString(), tree ? PathBytes("tree") : snapshot);
        // Below the top folder: 3 folders and 4 files; 1 folder and 2 files.
        EXPECT_EQ(table->item(row, 3)->data(Qt::UserRole).toLongLong(), tree ? 7 : 3);
        EXPECT_EQ(table->item(row, 4)->data(Qt::UserRole).toLongLong(), tree ? 5 + 3 + 1 + 11 : 10);
        // Only a live folder has a file system to measure.
        EXPECT_EQ(table->item(row, 5)->data(Qt::UserRole).toLongLong() >= 0, tree);
    }
}

// Typed key by key, the search shows what the store's own search (the one --find makes) finds,
// in a table that sorts by its columns; the volume filter narrows it to one volume.
TEST_F(CatalogueWindowTest, SearchAsTypedFindsWhatTheEngineFinds) {
    AddFolder(Path("tree"), QStringLiteral("one"));
    AddFolder(Path("other"), QStringLiteral("two"));
    const char* patterns[] = {"notes", "NOTES", "*.txt", "e", "re;tool", "zzz", "deep"};
    for (const char* pattern : patterns) {
        SCOPED_TRACE(pattern);
        Type(QString::fromLatin1(pattern));
        EXPECT_EQ(ShownHits(), EngineHits(pattern));
    }
    Type(QStringLiteral("notes"));
    EXPECT_EQ(ShownHits(),
              (std::vector<Hit>{{"one", "alpha/deep/notes.txt"}, {"two", "notes.md"}}));

    auto* filter = In<QComboBox>("VolumeFilter");
    filter->setCurrentIndex(filter->findData(QStringLiteral("two")));
    WaitIdle();
    EXPECT_EQ(ShownHits(), EngineHits("notes", "two"));
    EXPECT_EQ(ShownHits(), (std::vector<Hit>{{"two", "notes.md"}}));
    filter->setCurrentIndex(0);
    WaitIdle();

    // Sorted by size, the smallest first (folders have none and come first).
    Type(QStringLiteral("e"));
    auto* results = In<QTableView>("ResultsTable");
    const QAbstractItemModel* model = results->model();
    auto column = [model](int c) {
        std::vector<qlonglong> values;
        for (int row = 0; row < model->rowCount(); ++row)
            values.push_back(model->index(row, c).data(Qt::UserRole).toLongLong());
        return values;
    };
    results->sortByColumn(2, Qt::AscendingOrder);
    std::vector<qlonglong> sizes = column(2);
    EXPECT_TRUE(std::is_sorted(sizes.begin(), sizes.end()));
    EXPECT_GT(sizes.size(), 2u);
    // The shown texts follow: a file's size as a number, none for a folder.
    for (int row = 0; row < model->rowCount(); ++row) {
        const qlonglong size = sizes[std::size_t(row)];
        EXPECT_EQ(model->index(row, 2).data().toString(),
                  size < 0 ? QString() : QLocale().toString(size));
    }
    results->sortByColumn(3, Qt::DescendingOrder);
    std::vector<qlonglong> times = column(3);
    EXPECT_TRUE(std::is_sorted(times.rbegin(), times.rend()));
    // A new search keeps the order the user chose; equal rows keep the engine's order.
    Type(QStringLiteral("notes"));
    EXPECT_EQ(results->horizontalHeader()->sortIndicatorSection(), 3);
    times = column(3);
    EXPECT_TRUE(std::is_sorted(times.rbegin(), times.rend()));
    results->sortByColumn(1, Qt::AscendingOrder);
    EXPECT_EQ(ShownHits(), EngineHits("notes"));

    // Clearing the box clears the results.
    Type(QString());
    EXPECT_EQ(model->rowCount(), 0);
}

// A newer query supersedes an older one: only the last text's answer stays on screen.
TEST_F(CatalogueWindowTest, TheLastQueryWins) {
    AddFolder(Path("tree"), QStringLiteral("one"));
    auto* box = In<QLineEdit>("SearchBox");
    for (const char* text : {"song", "tool", "readme"}) {
        box->setText(QString::fromLatin1(text));
        QCoreApplication::processEvents();
        QTest::qWait(20);  // each starts a search of its own
    }
    box->setText(QStringLiteral("notes"));
    WaitIdle();
    EXPECT_EQ(ShownHits(), (std::vector<Hit>{{"one", "alpha/deep/notes.txt"}}));
}

// A search that finds more than the table holds shows the first entries, in the engine's order,
// and says how many there are in all.
TEST_F(CatalogueWindowTest, MoreThanTheTableHoldsShowsTheFirstAndCountsTheRest) {
    constexpr int kFiles = 10500;  // the table holds 10,000
    {
        auto store = catalogue::OpenSqliteCatalogue(CatalogueFile(), catalogue::OpenMode::Create);
        std::unique_ptr<catalogue::VolumeWriter> writer = store->BeginVolume("wide");
        catalogue::NewEntry top;
        top.kind = catalogue::EntryKind::Folder;
        top.name = "/wide";
        const std::uint64_t parent = writer->Add(top);
        for (int i = 0; i < kFiles; ++i) {
            const std::string name = "many-" + std::to_string(i) + ".txt";
            catalogue::NewEntry e;
            e.parent = parent;
            e.name = name;
            e.size = i;
            writer->Add(e);
        }
        catalogue::VolumeInfo info;
        info.top = "/wide";
        info.files = kFiles;
        writer->Commit(info);
    }
    Type(QStringLiteral("many"));
    std::vector<Hit> first = EngineHits("many");
    ASSERT_EQ(first.size(), std::size_t{kFiles});
    first.resize(10000);
    EXPECT_EQ(ShownHits(), first);
    EXPECT_EQ(In<QLabel>("StatusLabel")->text(),
              QStringLiteral("%1 found, the first %2 shown")
                  .arg(QLocale().toString(kFiles), QLocale().toString(10000)));
    Type(QStringLiteral("many-1049"));
    EXPECT_EQ(ShownHits().size(), 11u);
    EXPECT_EQ(In<QLabel>("StatusLabel")->text(), QStringLiteral("11 found"));
}

TEST_F(CatalogueWindowTest, RenamesAndRemovesAVolume) {
    AddFolder(Path("tree"), QStringLiteral("one"));
    AddFolder(Path("other"), QStringLiteral("two"));

    SelectVolume(QStringLiteral("one"));
    modal.dialogAnswers.push_back([](QDialog& dialog) {
        dialog.findChild<QLineEdit*>(QStringLiteral("LabelBox"))->setText(QStringLiteral("first"));
        return true;
    });
    In<QPushButton>("RenameButton")->click();
    WaitIdle();
    EXPECT_EQ(StoredLabels(), (std::vector<std::string>{"first", "two"}));
    EXPECT_EQ(ShownLabels(), (QStringList{"first", "two"}));

    // Removing asks first: No keeps the volume, Yes removes it.
    SelectVolume(QStringLiteral("two"));
    modal.messageAnswers.push_back(MessageAnswer::No);
    In<QPushButton>("RemoveButton")->click();
    WaitIdle();
    EXPECT_EQ(StoredLabels(), (std::vector<std::string>{"first", "two"}));
    ASSERT_EQ(modal.messages.size(), 1u);
    EXPECT_TRUE(modal.messages[0].text.contains(QStringLiteral("\"two\"")));
    modal.messageAnswers.push_back(MessageAnswer::Yes);
    In<QPushButton>("RemoveButton")->click();
    WaitIdle();
    EXPECT_EQ(StoredLabels(), (std::vector<std::string>{"first"}));
    EXPECT_EQ(ShownLabels(), (QStringList{"first"}));
    EXPECT_EQ(In<QComboBox>("VolumeFilter")->findData(QStringLiteral("two")), -1);
}

// Stop during an addition (held before it reads anything, so the stop comes first) leaves the
// catalogue as it was, even when the addition would have replaced a volume of the same label.
TEST_F(CatalogueWindowTest, AStoppedAdditionLeavesTheCatalogueAsItWas) {
    AddFolder(Path("tree"), QStringLiteral("one"));
    const std::vector<Hit> before = EngineHits("*");
    MakeFile("tree/beta/added.txt", "new");

    std::atomic<bool> stopped{false};
    window->SetBeforeAdding([&stopped] {
        while (!stopped)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    modal.dialogAnswers.push_back([](QDialog& dialog) {
        dialog.findChild<QLineEdit*>(QStringLiteral("LabelBox"))->setText(QStringLiteral("one"));
        return true;
    });
    In<QPushButton>("AddFolderButton")->click();
    EXPECT_TRUE(window->Busy());
    EXPECT_TRUE(In<QPushButton>("StopButton")->isVisible());
    EXPECT_FALSE(In<QPushButton>("AddFolderButton")->isEnabled());
    In<QPushButton>("StopButton")->click();
    stopped = true;
    WaitIdle();
    window->SetBeforeAdding({});

    EXPECT_TRUE(modal.messages.empty());
    EXPECT_FALSE(In<QPushButton>("StopButton")->isVisible());
    EXPECT_TRUE(In<QPushButton>("AddFolderButton")->isEnabled());
    EXPECT_EQ(EngineHits("*"), before);
    EXPECT_TRUE(EngineHits("added").empty());

    // Not stopped, the same addition replaces the volume.
    AddFolder(Path("tree"), QStringLiteral("one"));
    EXPECT_EQ(EngineHits("added"), (std::vector<Hit>{{"one", "beta/added.txt"}}));
}

// A catalogue file that is not a catalogue, or one of a newer schema, is said so with the
// store's words when the window reads it, and the window stays usable.
TEST_F(CatalogueWindowTest, ACatalogueFileThatCannotBeUsedIsSaidSo) {
    MakeFile("garbage.sqlite", QByteArray(8192, 'x'));
    struct Case {
        const char* label;
        QString file;
    };
    // Made through the window's own catalogue, then stamped with a later schema.
    AddFolder(Path("tree"), QStringLiteral("one"));
    const QString versioned = Path("versioned.sqlite");
    ASSERT_TRUE(QFile::copy(QString::fromStdString(CatalogueFile()), versioned));
    const test::Outcome stamped =
        test::RunProgram({"sqlite3", versioned.toStdString(), "PRAGMA user_version=99;"});
    ASSERT_EQ(stamped.status, 0) << stamped.err;
    const Case cases[] = {
        {"not a catalogue", Path("garbage.sqlite")},
        {"a newer schema", versioned},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        modal.messages.clear();
        modal.saveAnswers.push_back(c.file);
        modal.messageAnswers.push_back(MessageAnswer::Ok);
        In<QPushButton>("CatalogueFileButton")->click();
        WaitIdle();
        EXPECT_EQ(window->CataloguePath(), c.file.toStdString());
        ASSERT_EQ(modal.messages.size(), 1u);
        EXPECT_EQ(modal.messages[0].icon, MessageIcon::Warning);
        // The store's own words name the file.
        EXPECT_TRUE(modal.messages[0].text.contains(c.file))
            << modal.messages[0].text.toStdString();
        EXPECT_FALSE(window->Busy());
        EXPECT_TRUE(In<QPushButton>("AddFolderButton")->isEnabled());
        EXPECT_EQ(In<QTableWidget>("VolumesTable")->rowCount(), 0);
    }
    // The choice is kept with the settings, for the next start.
    EXPECT_EQ(LoadCatalogueFile(), versioned.toStdString());
}

// Alt+G opens the window from anywhere in the main window; in it every list and box is announced
// by name, Tab goes from the search box to the volume filter and the results, Ctrl+F comes back
// to the search box, and Esc closes the window.
TEST_F(CatalogueWindowTest, KeyboardAndScreenReaderUse) {
    window->close();
    ASSERT_FALSE(window->isVisible());
    EXPECT_EQ(Get<QToolButton>("SpeedButton7")->toolTip(),
              QStringLiteral("Search and list the catalogued drives (Alt+G)"));
    mainWindow->show();
    QApplication::setActiveWindow(mainWindow);
    ASSERT_TRUE(QTest::qWaitForWindowActive(mainWindow));
    Get<QWidget>("Edit3")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_G, Qt::AltModifier);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(Get<QLineEdit>("Edit3")->text(), QString());
    WaitIdle();

    for (const char* name : {"VolumesTable", "SearchBox", "VolumeFilter", "ResultsTable",
                             "CatalogueFileLabel", "AddProgress"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(In<QWidget>(name)->accessibleName().isEmpty());
    }
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    In<QLineEdit>("SearchBox")->setFocus();
    QTest::keyClick(In<QLineEdit>("SearchBox"), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), In<QWidget>("VolumeFilter"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), In<QWidget>("ResultsTable"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), In<QWidget>("SearchBox"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
}

// "List this volume" puts the volume in the folder box; Make then lists it from the catalogue as
// vellicor-cli --from catalogue:LABEL does, and refuses what the volume cannot serve in the
// same words.
TEST_F(CatalogueWindowTest, ListThisVolumeThenMakeListsItAsTheCommandLineToolDoes) {
    AddFolder(Path("tree"), QStringLiteral("one"));
    SelectVolume(QStringLiteral("one"));
    In<QPushButton>("ListVolumeButton")->click();
    EXPECT_EQ(Get<QLineEdit>("Edit2")->text(), QStringLiteral("catalogue:one"));

    // The controls as the command line's defaults, so both make the same run.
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
    Get<QCheckBox>("CheckBox9")->setChecked(false);
    Get<QCheckBox>("CheckBox4")->setChecked(true);
    Get<QLineEdit>("Edit1")->setText(Path("out/list.txt"));
    Get<QToolButton>("SpeedButton1")->click();
    EXPECT_TRUE(modal.messages.empty());
    EXPECT_FALSE(mainWindow->Busy());

    const test::Outcome cli = test::RunProgram({VELLICOR_CLI_PATH, "-q", "--size", "--catalogue",
                                                CatalogueFile(), "--from", "catalogue:one"});
    ASSERT_EQ(cli.status, 0) << cli.err;
    QByteArray shown = ReadAll(Path("out/list.txt"));
    shown.replace("\r\n", "\n");
    const std::string window = test::WithoutTimes(shown.mid(shown.indexOf('\n') + 1).toStdString());
    const std::string tool = test::WithoutTimes(cli.out.substr(cli.out.find('\n') + 1));
    EXPECT_EQ(window, tool);
    EXPECT_NE(window.find("song.mp3"), std::string::npos);
    EXPECT_TRUE(StoredSettings().contains("\"Folder\"=\"catalogue:one\""));

    // A volume that is not there: the tool's words.
    Get<QLineEdit>("Edit2")->setText(QStringLiteral("catalogue:none"));
    modal.messageAnswers.push_back(MessageAnswer::Ok);
    Get<QToolButton>("SpeedButton1")->click();
    const test::Outcome missing = test::RunProgram(
        {VELLICOR_CLI_PATH, "-q", "--catalogue", CatalogueFile(), "--from", "catalogue:none"});
    EXPECT_EQ(missing.status, 1);
    ASSERT_EQ(modal.messages.size(), 1u);
    const std::string said = modal.messages[0].text.toStdString();
    const std::string words = missing.err.substr(missing.err.find(": ") + 2);
    EXPECT_NE(said.find(words.substr(0, words.size() - 1)), std::string::npos)
        << said << " / " << missing.err;
    EXPECT_FALSE(mainWindow->Busy());
}

}  // namespace
}  // namespace vellicor::ui::testing
