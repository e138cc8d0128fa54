// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's smaller commands: folder and file choice, Exit and the close query, Open
// folder, Website, Export as pic, and errors that escape a handler.
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <stdexcept>

#include "tests/ui/ui_fixture.h"

namespace vellicor::ui::testing {
namespace {

using WindowCommands = WindowTest;

// "vellicor FOLDER" (a desktop's "Open with" on a folder): the folder named fills the folder
// box, as an absolute path, and stays there when the stored settings come in.
TEST_F(WindowCommands, FolderNamedOnTheCommandLineFillsTheFolderBox) {
    struct Case {
        QStringList arguments;  // after the program's name; Qt's own options already taken out
        QString folder;
    };
    const QString here = QDir::currentPath();
    const Case cases[] = {
        {{}, QString()},
        {{QStringLiteral("/srv/music")}, QStringLiteral("/srv/music")},
        {{QStringLiteral("/srv/music/")}, QStringLiteral("/srv/music")},
        {{QStringLiteral("photos")}, here + QStringLiteral("/photos")},
        {{QStringLiteral("--unknown"), QStringLiteral("/a")}, QStringLiteral("/a")},
        {{QStringLiteral("--"), QStringLiteral("-dash")}, here + QStringLiteral("/-dash")},
        {{QStringLiteral("file:///srv/with%20blank")}, QStringLiteral("/srv/with blank")},
        {{QStringLiteral("/first"), QStringLiteral("/second")}, QStringLiteral("/first")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(StartFolderArgument(QStringList{QStringLiteral("vellicor")} + c.arguments),
                  c.folder);
    }

    // The stored folder of the last run does not replace it.
    QDir().mkpath(config + QStringLiteral("/Brackmoor"));
    QFile reg(config + QStringLiteral("/Brackmoor/Vellicor.reg"));
    ASSERT_TRUE(reg.open(QIODevice::WriteOnly));
    reg.write(
        "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Brackmoor\\Vellicor]\r\n"
        "\"Folder\"=\"/stored\"\r\n\"Filesize\"=dword:00000001\r\n\r\n");
    reg.close();
    mainWindow->SetStartFolder(Path("tree"));
    EXPECT_EQ(Get<QLineEdit>("Edit2")->text(), Path("tree"));
    mainWindow->Timer1Timer();
    EXPECT_EQ(Get<QLineEdit>("Edit2")->text(), Path("tree"));
    EXPECT_TRUE(mainWindow->Filesize());  // the other stored choices came in

    // Without a folder named, the stored one comes in as before.
    auto fresh = CreateWindows();
    fresh->mainWindow->Timer1Timer();
    EXPECT_EQ(fresh->mainWindow->findChild<QLineEdit*>(QStringLiteral("Edit2"))->text(),
              QStringLiteral("/stored"));
}

TEST_F(WindowCommands, FolderButtonFillsTheFolderBoxUnlessCancelled) {
    auto* edit = Get<QLineEdit>("Edit2");
    edit->setText(QStringLiteral("/before"));
    modal.folderAnswers = {QString(), QStringLiteral("/home/ann/Work")};
    Get<QPushButton>("BitBtn1")->click();
    EXPECT_EQ(edit->text(), QStringLiteral("/before"));
    Get<QPushButton>("BitBtn1")->click();
    EXPECT_EQ(edit->text(), QStringLiteral("/home/ann/Work"));
    ASSERT_EQ(modal.folderTitles.size(), 2u);
    EXPECT_EQ(modal.folderTitles[0], QStringLiteral("Add a folder"));
}

TEST_F(WindowCommands, FileButtonRunsTheResultsDialog) {
    auto* edit = Get<QLineEdit>("Edit1");
    modal.saveAnswers = {std::nullopt, QStringLiteral("/data/lists/music.txt"), std::nullopt};
    mainWindow->SetResultsDialogFolder("/data/lists/");
    Get<QPushButton>("BitBtn2")->click();
    EXPECT_TRUE(edit->text().isEmpty());
    Get<QPushButton>("BitBtn2")->click();
    EXPECT_EQ(edit->text(), QStringLiteral("/data/lists/music.txt"));

    ASSERT_EQ(modal.saveDialogs.size(), 2u);
    const FileDialogOptions& first = modal.saveDialogs[0];
    EXPECT_EQ(first.title, QStringLiteral("Select or Create a file to save results"));
    EXPECT_EQ(
        first.nameFilters,
        QStringList({QStringLiteral("Text file(*.txt)"), QStringLiteral("HTML page(*.html *.htm)"),
                     QStringLiteral("JSON file(*.json)"), QStringLiteral("Markdown file(*.md)"),
                     QStringLiteral("CSV file(*.csv)"), QStringLiteral("ncdu snapshot(*.json)"),
                     QStringLiteral("mtree manifest(*.mtree)"), QStringLiteral("All files(*)")}));
    EXPECT_EQ(first.selectedFilter, QStringLiteral("Text file(*.txt)"));
    EXPECT_EQ(first.defaultSuffix, QStringLiteral("txt"));
    EXPECT_TRUE(first.overwritePrompt);
    EXPECT_EQ(first.initialDirectory, QStringLiteral("/data/lists/"));
    // After a choice the dialog starts from that file.
    Get<QPushButton>("BitBtn2")->click();
    ASSERT_EQ(modal.saveDialogs.size(), 3u);
    EXPECT_EQ(modal.saveDialogs[2].initialFile, QStringLiteral("/data/lists/music.txt"));
}

TEST_F(WindowCommands, CommandsWhileBusy) {
    // The progress bar shown by a picture export or a run makes the window busy.
    MakeFile("list.txt", "line\r\n");
    Get<QLineEdit>("Edit1")->setText(Path("list.txt"));
    Get<QProgressBar>("ProgressBar1")->setVisible(true);
    ASSERT_TRUE(mainWindow->Busy());

    Get<QPushButton>("BitBtn2")->click();  // does nothing
    EXPECT_TRUE(modal.saveDialogs.empty());
    Get<QToolButton>("SpeedButton4")->click();  // no export nested in the busy work
    EXPECT_FALSE(QFile::exists(Path("list.txt.jpg")));
    modal.folderAnswers = {QStringLiteral("/elsewhere")};
    Get<QPushButton>("BitBtn1")->click();  // works while busy
    EXPECT_EQ(Get<QLineEdit>("Edit2")->text(), QStringLiteral("/elsewhere"));

    // Exit asks to stop, although the button still reads "Exit".
    modal.messageAnswers = {MessageAnswer::No, MessageAnswer::Yes};
    Get<QToolButton>("SpeedButton2")->click();
    EXPECT_FALSE(TheRunState().StopRequested);
    Get<QToolButton>("SpeedButton2")->click();
    EXPECT_TRUE(TheRunState().StopRequested);
    EXPECT_EQ(modal.messages.size(), 2u);
    EXPECT_EQ(quits, 0);
    EXPECT_EQ(Get<QToolButton>("SpeedButton2")->text(), QStringLiteral("Exit"));

    // About opens without blocking.
    Get<QPushButton>("Button1")->click();
    EXPECT_EQ(modalAbouts, 0);
    EXPECT_TRUE(windows->aboutWindow->isVisible());
    EXPECT_FALSE(windows->aboutWindow->isModal());
    Get<QProgressBar>("ProgressBar1")->setVisible(false);
}

TEST_F(WindowCommands, ExitWithTheViewerOpenClosesTheViewerFirst) {
    windows->resultsViewer->show();
    mainWindow->show();
    Get<QToolButton>("SpeedButton2")->click();
    EXPECT_FALSE(windows->resultsViewer->isVisible());
    EXPECT_TRUE(mainWindow->isVisible());
    EXPECT_EQ(quits, 0);
    Get<QToolButton>("SpeedButton2")->click();
    EXPECT_FALSE(mainWindow->isVisible());
    EXPECT_EQ(quits, 1);
}

TEST_F(WindowCommands, OpenFolderOpensTheResultsFilesFolderOnly) {
    MakeFolder("lists");
    MakeFile("lists/music.txt", "x");
    struct Case {
        QString edit1;
        bool opens;
    };
    const Case cases[] = {{QString(), false},
                          {Path("lists/absent.txt"), false},
                          {Path("lists"), false},
                          {Path("lists/music.txt"), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit1.toStdString());
        modal.openedPaths.clear();
        Get<QLineEdit>("Edit1")->setText(c.edit1);
        Get<QToolButton>("SpeedButton3")->click();
        if (c.opens) {
            ASSERT_EQ(modal.openedPaths.size(), 1u);
            EXPECT_EQ(modal.openedPaths[0], Path("lists/"));
        } else {
            EXPECT_TRUE(modal.openedPaths.empty());
        }
    }
    EXPECT_TRUE(modal.messages.empty());
}

TEST_F(WindowCommands, WebsiteOpensTheProductPage) {
    Get<QToolButton>("SpeedButton5")->click();
    ASSERT_EQ(modal.openedUrls.size(), 1u);
    EXPECT_EQ(modal.openedUrls[0], QUrl(QStringLiteral(VELLICOR_WEBSITE)));
}

TEST_F(WindowCommands, ExportDrawsTheResultsFileAndPutsTheWindowBack) {
    MakeFile("list.txt", "The file was made by Vellicor\r\n\r\n[top]\r\n  |- a.txt\r\n");
    Get<QLineEdit>("Edit1")->setText(Path("list.txt"));
    bool busyDuringExport = false;
    bool waitCursorDuringExport = false;
    DuringWork([&] {
        busyDuringExport = mainWindow->Busy();
        waitCursorDuringExport = QApplication::overrideCursor() &&
                                 QApplication::overrideCursor()->shape() == Qt::WaitCursor;
    });
    Get<QToolButton>("SpeedButton4")->click();
    EXPECT_TRUE(busyDuringExport);
    EXPECT_TRUE(waitCursorDuringExport);
    EXPECT_TRUE(modal.errors.empty()) << modal.errors.front().toStdString();
    EXPECT_TRUE(ReadAll(Path("list.txt.jpg")).startsWith("\xff\xd8"));
    EXPECT_FALSE(mainWindow->Busy());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// A stop answered "Yes" during an export leaves no picture; the next export works, because each
// export clears the stop request when it starts.
TEST_F(WindowCommands, NextExportWorksAfterAStoppedOne) {
    QByteArray lines;
    for (int i = 0; i < 300; ++i)
        lines += "  |- some file.txt  12KB\r\n";
    MakeFile("list.txt", lines);
    Get<QLineEdit>("Edit1")->setText(Path("list.txt"));
    modal.messageAnswers = {MessageAnswer::Yes};
    bool asked = false;
    DuringWork([&] {
        asked = mainWindow->Busy();
        Get<QToolButton>("SpeedButton2")->click();  // "Do you want to stop?" Yes
    });
    Get<QToolButton>("SpeedButton4")->click();
    EXPECT_TRUE(asked);
    ASSERT_EQ(modal.messages.size(), 1u);
    EXPECT_EQ(modal.messages[0].caption, QStringLiteral("Stop Confirmation"));
    EXPECT_TRUE(TheRunState().StopRequested);
    EXPECT_FALSE(QFile::exists(Path("list.txt.jpg")));
    EXPECT_FALSE(mainWindow->Busy());

    Get<QToolButton>("SpeedButton4")->click();
    EXPECT_TRUE(ReadAll(Path("list.txt.jpg")).startsWith("\xff\xd8"));
    EXPECT_FALSE(TheRunState().StopRequested);
    EXPECT_TRUE(modal.errors.empty());
    EXPECT_FALSE(mainWindow->Busy());
}

TEST_F(WindowCommands, ExportFailureIsShownAndTheCursorRestored) {
    // The picture's name is taken by a folder: the picture cannot be written.
    MakeFile("list.txt", "one line\r\n");
    MakeFolder("list.txt.jpg");
    Get<QLineEdit>("Edit1")->setText(Path("list.txt"));
    Get<QToolButton>("SpeedButton4")->click();
    ASSERT_EQ(modal.errors.size(), 1u);
    // It says why, in the system's words.
    EXPECT_TRUE(modal.errors[0].endsWith(QStringLiteral("Is a directory")))
        << modal.errors[0].toStdString();
    EXPECT_FALSE(mainWindow->Busy());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(WindowCommands, ExportWithoutAResultsFileDoesNothing) {
    Get<QLineEdit>("Edit1")->setText(Path("absent.txt"));
    Get<QToolButton>("SpeedButton4")->click();
    EXPECT_TRUE(modal.errors.empty());
    EXPECT_FALSE(QFile::exists(Path("absent.txt.jpg")));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// A command's exception stops at the command's own edge, is shown with its text, and the window
// goes on; it never unwinds through the button's signal.
TEST_F(WindowCommands, ExceptionInACommandIsShownAtItsOwnEdge) {
    Get<QProgressBar>("ProgressBar1")->setVisible(true);  // busy: Exit asks to stop
    modal.onMessage = [](const ScriptedModalInteraction::MessageCall&) {
        throw std::runtime_error("the question failed");
    };
    EXPECT_NO_THROW(Get<QToolButton>("SpeedButton2")->click());
    modal.onMessage = nullptr;
    ASSERT_EQ(modal.errors.size(), 1u);
    EXPECT_EQ(modal.errors[0], QStringLiteral("the question failed"));
    Get<QProgressBar>("ProgressBar1")->setVisible(false);
    // The window still answers.
    Get<QToolButton>("SpeedButton5")->click();
    EXPECT_EQ(modal.openedUrls.size(), 1u);
}

// Whatever the settings load throws, not only the registry's own error, the timer stops before
// the error is shown, so the load does not run again every 300 ms.
TEST_F(WindowCommands, SettingsLoadFailureStopsTheTimerAndIsShown) {
    QDir().mkpath(config + QStringLiteral("/Brackmoor"));
    QFile reg(config + QStringLiteral("/Brackmoor/Vellicor.reg"));
    ASSERT_TRUE(reg.open(QIODevice::WriteOnly));
    reg.write(
        "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Brackmoor\\Vellicor]\r\n"
        "\"Folder\"=\"/srv/music\"\r\n\r\n");
    reg.close();
    auto* timer = Get<QTimer>("Timer1");
    timer->start();
    // Setting the folder box fails with something other than a registry error.
    QObject::connect(Get<QLineEdit>("Edit2"), &QLineEdit::textChanged, mainWindow,
                     [](const QString&) { throw std::length_error("no room for the folder"); });
    bool timerRanWhileShown = true;
    modal.onError = [&](const QString&) { timerRanWhileShown = timer->isActive(); };
    EXPECT_NO_THROW(mainWindow->Timer1Timer());
    EXPECT_FALSE(timer->isActive());
    EXPECT_FALSE(timerRanWhileShown);
    ASSERT_EQ(modal.errors.size(), 1u);
    EXPECT_EQ(modal.errors[0], QStringLiteral("no room for the folder"));
}

TEST_F(WindowCommands, ErrorEscapingAHandlerIsShownAndTheProgramGoesOn) {
    class Throwing : public QObject {
      public:
        bool event(QEvent* e) override {
            if (e->type() == QEvent::User)
                throw std::runtime_error("cannot read the file");
            if (e->type() == QEvent::User + 1)
                throw 42;
            return QObject::event(e);
        }
    } target;
    QEvent first(QEvent::User);
    QEvent second(QEvent::Type(QEvent::User + 1));
    QCoreApplication::instance()->notify(&target, &first);
    QCoreApplication::instance()->notify(&target, &second);
    ASSERT_EQ(modal.errors.size(), 2u);
    EXPECT_EQ(modal.errors[0], QStringLiteral("cannot read the file"));
    EXPECT_EQ(modal.errors[1], QString());
}

}  // namespace
}  // namespace vellicor::ui::testing
