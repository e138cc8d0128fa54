// SPDX-License-Identifier: GPL-3.0-or-later
// The real dialogs behind the modal door, driven offscreen by a timer that acts like the user
// once a dialog is open: the message boxes, the folder browser and the save dialog's rule that
// the chosen folder must exist.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "ui/modal/qt_modal_interaction.h"
#include "ui/modal/whole_titles.h"

namespace vellicor::ui::testing {
namespace {

// Runs `act` on the first visible top-level widget that `find` accepts, polling the event loop
// that the dialog under test runs. A dialog left open afterwards is closed, so nothing blocks.
class WhenOpen {
  public:
    WhenOpen(std::function<QWidget*()> find, std::function<void(QWidget*)> act)
        : find_(std::move(find)), act_(std::move(act)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* w = find_();
            if (!w || !w->isVisible())
                return;
            timer_.stop();
            done_ = true;
            act_(w);
            if (w->isVisible()) {
                ADD_FAILURE() << "the dialog stayed open";
                if (auto* dialog = qobject_cast<QDialog*>(w))
                    dialog->done(QDialog::Rejected);
            }
        });
        timer_.start(5);
    }
    bool Done() const { return done_; }

  private:
    std::function<QWidget*()> find_;
    std::function<void(QWidget*)> act_;
    QTimer timer_;
    bool done_ = false;
};

QWidget* ModalBox() {
    return qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
}

QFileDialog* OpenFileDialog() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QFileDialog*>(w); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

TEST(RealDialogs, MessageBoxIsApplicationModalAndEscAnswersAsDesigned) {
    struct Case {
        MessageButtons buttons;
        MessageIcon icon;
        MessageAnswer escAnswer;
    };
    const Case cases[] = {
        {MessageButtons::YesNo, MessageIcon::Question, MessageAnswer::No},
        {MessageButtons::YesNoCancel, MessageIcon::Question, MessageAnswer::Cancel},
        {MessageButtons::Ok, MessageIcon::Information, MessageAnswer::Ok},
    };
    QtModalInteraction real;
    for (const Case& c : cases) {
        QString title;
        QString text;
        Qt::WindowModality modality = Qt::NonModal;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        WhenOpen user(ModalBox, [&](QWidget* w) {
            auto* box = static_cast<QMessageBox*>(w);
            title = box->windowTitle();
            text = box->text();
            modality = box->windowModality();
            icon = box->icon();
            QTest::keyClick(box, Qt::Key_Escape);
        });
        const MessageAnswer answer =
            real.ShowMessage(QStringLiteral("Stop Confirmation"),
                             QStringLiteral("Do you want to stop?"), c.icon, c.buttons);
        EXPECT_TRUE(user.Done());
        EXPECT_EQ(answer, c.escAnswer);
        EXPECT_EQ(title, QStringLiteral("Stop Confirmation"));
        EXPECT_EQ(text, QStringLiteral("Do you want to stop?"));
        EXPECT_EQ(modality, Qt::ApplicationModal);
        EXPECT_EQ(icon, c.icon == MessageIcon::Question ? QMessageBox::Question
                                                        : QMessageBox::Information);
    }
}

TEST(RealDialogs, ErrorDisplayIsTitledWithTheProgramsName) {
    QtModalInteraction real;
    QString title;
    QString text;
    WhenOpen user(ModalBox, [&](QWidget* w) {
        title = w->windowTitle();
        text = static_cast<QMessageBox*>(w)->text();
        QTest::keyClick(w, Qt::Key_Escape);
    });
    real.ShowError(QStringLiteral("Failed to set data for 'Folder'"));
    EXPECT_TRUE(user.Done());
    EXPECT_EQ(title, QStringLiteral("Vellicor"));
    EXPECT_EQ(text, QStringLiteral("Failed to set data for 'Folder'"));
}

// The folder browser leaves the other windows usable and starts in the home folder, not in the
// working folder.
TEST(RealDialogs, FolderBrowserIsNotModalAndStartsAtHome) {
    QTemporaryDir chosen;
    ASSERT_TRUE(chosen.isValid());
    QtModalInteraction real;
    QString start;
    QString title;
    Qt::WindowModality modality = Qt::ApplicationModal;
    QWidget* modalMeanwhile = nullptr;
    WhenOpen user(OpenFileDialog, [&](QWidget* w) {
        auto* dialog = static_cast<QFileDialog*>(w);
        start = dialog->directory().absolutePath();
        title = dialog->windowTitle();
        modality = dialog->windowModality();
        modalMeanwhile = QApplication::activeModalWidget();
        dialog->setDirectory(chosen.path());
        static_cast<QDialog*>(dialog)->accept();  // as the dialog's own button does
    });
    const QString folder = real.BrowseForFolder(QStringLiteral("Add a folder"));
    EXPECT_TRUE(user.Done());
    EXPECT_EQ(title, QStringLiteral("Add a folder"));
    EXPECT_EQ(start, QDir(QDir::homePath()).absolutePath());
    EXPECT_NE(start, QDir::currentPath());
    EXPECT_EQ(modality, Qt::NonModal);
    EXPECT_EQ(modalMeanwhile, nullptr);
    EXPECT_EQ(QDir(folder), QDir(chosen.path()));

    // Cancelled: empty text.
    WhenOpen cancel(OpenFileDialog, [](QWidget* w) { static_cast<QFileDialog*>(w)->reject(); });
    EXPECT_TRUE(real.BrowseForFolder(QStringLiteral("Add a folder")).isEmpty());
    EXPECT_TRUE(cancel.Done());
}

// With file filters the folder browser lists the files they take and takes a file as well as a
// folder: Qt's folder mode turns its choose button off for a file, which this one keeps on.
TEST(RealDialogs, FolderBrowserWithFiltersTakesAFileOrAFolder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("drive.json"));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("[]");
    }
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    const QStringList filters = {QStringLiteral("Snapshots (*.json *.json.gz *.gz)"),
                                 QStringLiteral("All files(*)")};
    QtModalInteraction real;

    QStringList shownFilters;
    bool chooseEnabled = false;
    WhenOpen pickFile(OpenFileDialog, [&](QWidget* w) {
        auto* dialog = static_cast<QFileDialog*>(w);
        shownFilters = dialog->nameFilters();
        dialog->setDirectory(dir.path());
        dialog->selectFile(file);
        QCoreApplication::processEvents();
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        QPushButton* choose = buttons->button(QDialogButtonBox::Open);
        ASSERT_NE(choose, nullptr);
        chooseEnabled = choose->isEnabled();
        choose->click();  // as the user does
    });
    EXPECT_EQ(real.BrowseForFolder(QStringLiteral("Add a folder"), filters), file);
    EXPECT_TRUE(pickFile.Done());
    EXPECT_TRUE(chooseEnabled);
    EXPECT_EQ(shownFilters, filters);

    // A folder is still taken as a folder.
    WhenOpen pickFolder(OpenFileDialog, [&](QWidget* w) {
        auto* dialog = static_cast<QFileDialog*>(w);
        dialog->setDirectory(dir.filePath(QStringLiteral("folder")));
        static_cast<QDialog*>(dialog)->accept();
    });
    EXPECT_EQ(QDir(real.BrowseForFolder(QStringLiteral("Add a folder"), filters)),
              QDir(dir.filePath(QStringLiteral("folder"))));
    EXPECT_TRUE(pickFolder.Done());
}

// "Path must exist": a name in a folder that does not exist is refused by the dialog, which
// stays open; a name in an existing folder is taken.
TEST(RealDialogs, SaveDialogRefusesANameInAMissingFolder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString good = dir.filePath(QStringLiteral("list.txt"));
    QtModalInteraction real;
    FileDialogOptions options;
    options.title = QStringLiteral("Select or Create a file to save results");
    options.nameFilters = {QStringLiteral("Text file(*.txt)"), QStringLiteral("All files(*)")};
    options.defaultSuffix = QStringLiteral("txt");
    options.initialDirectory = dir.path();

    QString refusal;
    bool openAfterRefusal = false;
    std::unique_ptr<WhenOpen> warning;
    WhenOpen user(OpenFileDialog, [&](QWidget* w) {
        auto* dialog = static_cast<QFileDialog*>(w);
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        warning = std::make_unique<WhenOpen>(ModalBox, [&](QWidget* box) {
            refusal = static_cast<QMessageBox*>(box)->text();
            QTest::keyClick(box, Qt::Key_Escape);
        });
        name->setText(QStringLiteral("/no/such/folder/x.txt"));
        static_cast<QDialog*>(dialog)->accept();  // as the dialog's own button does
        openAfterRefusal = dialog->isVisible();
        name->setText(good);
        static_cast<QDialog*>(dialog)->accept();  // as the dialog's own button does
    });
    const std::optional<QString> result = real.GetSaveFileName(options);
    EXPECT_TRUE(user.Done());
    ASSERT_TRUE(warning && warning->Done()) << "no refusal was shown";
    EXPECT_TRUE(refusal.contains(QStringLiteral("/no/such/folder/x.txt"))) << refusal.toStdString();
    EXPECT_TRUE(openAfterRefusal);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, good);
}

// Should a dialog open a FIFO to show it, it would wait for a writer for ever and the test
// would hang with it. This guard, after a generous while, plays the writer (so the open
// returns) and says so, and the test fails instead.
class FifoGuard {
  public:
    explicit FifoGuard(std::string fifo)
        : fifo_(std::move(fifo)), thread_([this] {
              using namespace std::chrono_literals;
              for (int waited = 0; waited < 600 && !finished_; ++waited)
                  std::this_thread::sleep_for(100ms);
              while (!finished_) {
                  const int fd = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                  if (fd >= 0) {
                      opened_ = true;
                      ::close(fd);
                  }
                  std::this_thread::sleep_for(100ms);
              }
          }) {}
    ~FifoGuard() {
        finished_ = true;
        thread_.join();
    }
    // True when something had opened the FIFO and waited on it.
    bool HadToUnblock() const { return opened_; }

  private:
    std::string fifo_;
    std::atomic<bool> finished_{false};
    std::atomic<bool> opened_{false};
    std::thread thread_;
};

// A regular file that cannot be opened without waiting, as /proc/kmsg: another process holds a
// write lease on it, so an open for reading waits until the lease is given up. The holder
// gives it up at once when someone tries, and says so: Opened() tells whether anything opened
// the file meanwhile.
class LeasedFile {
  public:
    explicit LeasedFile(const std::string& path) {
        int ready[2];
        int control[2];
        if (::pipe(ready) != 0 || ::pipe(control) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            // The child: only system calls from here on.
            ::close(ready[0]);
            ::close(control[1]);
            struct sigaction action {};
            action.sa_handler = [](int) {};  // no SA_RESTART: the read below is interrupted
            ::sigaction(SIGIO, &action, nullptr);
            const int fd = ::open(path.c_str(), O_RDWR);
            const bool leased = fd >= 0 && ::fcntl(fd, F_SETLEASE, F_WRLCK) == 0;
            const char state = leased ? 'y' : 'n';
            if (::write(ready[1], &state, 1) != 1 || !leased)
                ::_exit(2);
            char byte;
            const ssize_t n = ::read(control[0], &byte, 1);  // the parent's end, or a break
            ::fcntl(fd, F_SETLEASE, F_UNLCK);
            ::_exit(n < 0 ? 1 : 0);
        }
        ::close(ready[1]);
        ::close(control[0]);
        control_ = control[1];
        char state = 'n';
        leased_ = pid_ > 0 && ::read(ready[0], &state, 1) == 1 && state == 'y';
        ::close(ready[0]);
    }
    ~LeasedFile() { Opened(); }
    bool Leased() const { return leased_; }
    bool Opened() {
        if (pid_ <= 0)
            return false;
        ::close(control_);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        opened_ = WIFEXITED(status) && WEXITSTATUS(status) == 1;
        return opened_;
    }

  private:
    pid_t pid_ = -1;
    int control_ = -1;
    bool leased_ = false;
    bool opened_ = false;
};

// Every file dialog of ours shows a folder that holds a FIFO without a writer, a character
// device and a file that cannot be opened without waiting, lists it, shows each entry's icon
// and type, and answers the user (its timer closes it): none of them opens a file to show it.
TEST(RealDialogs, DialogsShowAFolderWithAFifoAndADeviceAndStayResponsive) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // No extension: only the content could tell these files' types.
    const QString fifo = dir.filePath(QStringLiteral("pipe"));
    const QString device = dir.filePath(QStringLiteral("null"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The device numbers of /dev/null (we run as root).
    ASSERT_EQ(::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0600, makedev(1, 3)), 0)
        << "making a device node needs root";
    QFile regular(dir.filePath(QStringLiteral("notes")));
    ASSERT_TRUE(regular.open(QIODevice::WriteOnly));
    regular.write("plain text\n");
    regular.close();
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));

    enum class Kind { Save, Open, Folder };
    struct Case {
        const char* label;
        Kind kind;
        // Entries the dialog lists: Qt's dialogs leave special files out of the list (they are
        // still looked at), and the folder browser shows folders only.
        int rows;
    };
    const Case cases[] = {
        {"save dialog", Kind::Save, 2},
        {"open dialog (the viewer's)", Kind::Open, 2},
        {"folder browser", Kind::Folder, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        FifoGuard guard(QFile::encodeName(fifo).toStdString());
        LeasedFile leased(QFile::encodeName(regular.fileName()).toStdString());
        ASSERT_TRUE(leased.Leased()) << "a write lease needs a file system that grants it";
        QtModalInteraction real;
        int listed = -1;
        WhenOpen user(OpenFileDialog, [&](QWidget* w) {
            auto* dialog = static_cast<QFileDialog*>(w);
            dialog->setDirectory(dir.path());
            auto* model = dialog->findChild<QFileSystemModel*>();
            ASSERT_NE(model, nullptr);
            const QModelIndex folder = model->index(dir.path());
            // The entries come in through the event loop, which is where their icons and types
            // are looked up.
            EXPECT_TRUE(QTest::qWaitFor([&] { return model->rowCount(folder) >= c.rows; }, 20000));
            listed = model->rowCount(folder);
            for (int row = 0; row < listed; ++row) {
                EXPECT_FALSE(model->index(row, 0, folder).data(Qt::DecorationRole).isNull());
                EXPECT_FALSE(model->index(row, 2, folder).data().toString().isEmpty());
            }
            dialog->reject();
        });
        FileDialogOptions options;
        options.title = QStringLiteral("Select or Create a file to save results");
        options.nameFilters = {QStringLiteral("All files(*)")};
        options.initialDirectory = dir.path();
        switch (c.kind) {
            case Kind::Save:
                EXPECT_FALSE(real.GetSaveFileName(options).has_value());
                break;
            case Kind::Open:
                EXPECT_FALSE(real.GetOpenFileName(options).has_value());
                break;
            case Kind::Folder:
                EXPECT_TRUE(real.BrowseForFolder(QStringLiteral("Add a folder")).isEmpty());
                break;
        }
        EXPECT_TRUE(user.Done());
        EXPECT_EQ(listed, c.rows);
        EXPECT_FALSE(guard.HadToUnblock()) << "a dialog opened the FIFO and waited on it";
        EXPECT_FALSE(leased.Opened()) << "a dialog opened a file to show it";
    }
}

// Whether the desktop has a program for a file, as xdg-open would find it: none in an empty
// desktop, one once a program says it opens the type or a type the file's belongs to.
TEST(RealDialogs, ProgramForAFileIsLookedUpAsTheDesktopDoes) {
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty())
        GTEST_SKIP() << "xdg-mime (xdg-utils) is not installed";
    QTemporaryDir desktop;
    ASSERT_TRUE(desktop.isValid());
    const QString data = desktop.filePath(QStringLiteral("data"));
    const QString configDir = desktop.filePath(QStringLiteral("config"));
    ASSERT_TRUE(QDir().mkpath(data + QStringLiteral("/applications")));
    ASSERT_TRUE(QDir().mkpath(configDir));
    // The types themselves stay the system's.
    ASSERT_TRUE(QFile::link(QStringLiteral("/usr/share/mime"), data + QStringLiteral("/mime")));
    const char* names[] = {"XDG_DATA_HOME",   "XDG_DATA_DIRS",       "XDG_CONFIG_HOME",
                           "XDG_CONFIG_DIRS", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION"};
    std::vector<std::pair<const char*, std::optional<QByteArray>>> saved;
    for (const char* name : names)
        saved.emplace_back(name, qEnvironmentVariableIsSet(name)
                                     ? std::optional<QByteArray>(qgetenv(name))
                                     : std::nullopt);
    qputenv("XDG_DATA_HOME", data.toLocal8Bit());
    qputenv("XDG_DATA_DIRS", data.toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", configDir.toLocal8Bit());
    qputenv("XDG_CONFIG_DIRS", configDir.toLocal8Bit());
    qunsetenv("XDG_CURRENT_DESKTOP");
    qunsetenv("DESKTOP_SESSION");

    QtModalInteraction real;
    const QString csv = desktop.filePath(QStringLiteral("list.csv"));
    EXPECT_FALSE(real.HasApplicationFor(csv));
    // A program for plain text opens CSV too (text/csv is a kind of text/plain).
    QFile entry(data + QStringLiteral("/applications/viewer.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write(
        "[Desktop Entry]\nType=Application\nName=Viewer\nExec=true %f\n"
        "MimeType=text/plain;\n");
    entry.close();
    EXPECT_TRUE(real.HasApplicationFor(csv));
    EXPECT_FALSE(real.HasApplicationFor(desktop.filePath(QStringLiteral("picture.jpg"))));

    for (const auto& [name, value] : saved) {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
}

// A message box is at least as wide as its title needs in a title bar, in every language: ours
// and the file dialog's own overwrite question, which takes the dialog's long title.
TEST(RealDialogs, MessageBoxesAreWideEnoughForTheirTitles) {
    QtModalInteraction real;
    const char* titles[] = {"Stop Confirmation", "Anhalten bestätigen", "Confirmer l’arrêt",
                            "Select or Create a file to save results"};
    for (const char* title : titles) {
        SCOPED_TRACE(title);
        int width = 0;
        int needed = 0;
        WhenOpen user(ModalBox, [&](QWidget* w) {
            width = w->width();
            needed = TitleBarWidth(*static_cast<QMessageBox*>(w));
            QTest::keyClick(w, Qt::Key_Escape);
        });
        real.ShowMessage(QString::fromUtf8(title), QStringLiteral("Do you want to stop?"),
                         MessageIcon::Question, MessageButtons::YesNo);
        EXPECT_TRUE(user.Done());
        EXPECT_GT(needed, 0);
        EXPECT_GE(width, needed);
    }

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString existing = dir.filePath(QStringLiteral("list.txt"));
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    FileDialogOptions options;
    options.title = QStringLiteral("Select or Create a file to save results");
    options.nameFilters = {QStringLiteral("Text file(*.txt)")};
    options.defaultSuffix = QStringLiteral("txt");
    options.initialDirectory = dir.path();
    int width = 0;
    int needed = 0;
    QString question;
    std::unique_ptr<WhenOpen> overwrite;
    WhenOpen user(OpenFileDialog, [&](QWidget* w) {
        auto* dialog = static_cast<QFileDialog*>(w);
        overwrite = std::make_unique<WhenOpen>(ModalBox, [&](QWidget* box) {
            width = box->width();
            needed = TitleBarWidth(*static_cast<QMessageBox*>(box));
            question = box->windowTitle();
            QTest::keyClick(box, Qt::Key_Escape);  // No: the dialog stays
        });
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(existing);
        static_cast<QDialog*>(dialog)->accept();
        dialog->reject();
    });
    EXPECT_FALSE(real.GetSaveFileName(options).has_value());
    EXPECT_TRUE(user.Done());
    ASSERT_TRUE(overwrite && overwrite->Done()) << "no overwrite question was asked";
    EXPECT_EQ(question, options.title);
    EXPECT_GE(width, needed);
}

// The filter shown follows a typed extension that one filter names; the name is kept as typed.
TEST(RealDialogs, SaveDialogsFilterFollowsATypedExtension) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QtModalInteraction real;
    FileDialogOptions options;
    options.title = QStringLiteral("Select or Create a file to save results");
    options.nameFilters = {QStringLiteral("Text file(*.txt)"),
                           QStringLiteral("HTML page(*.html *.htm)"),
                           QStringLiteral("CSV file(*.csv)"), QStringLiteral("All files(*)")};
    options.defaultSuffix = QStringLiteral("txt");
    options.initialDirectory = dir.path();
    struct Step {
        const char* typed;
        const char* filter;  // shown afterwards
    };
    const Step steps[] = {
        {"list.csv", "CSV file(*.csv)"},
        {"page.HTM", "HTML page(*.html *.htm)"},
        {"notes.log", "HTML page(*.html *.htm)"},  // no filter names it: as it was
        {"list.txt", "Text file(*.txt)"},
    };
    std::vector<QString> shown;
    QString kept;
    WhenOpen user(OpenFileDialog, [&](QWidget* w) {
        auto* dialog = static_cast<QFileDialog*>(w);
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        for (const Step& step : steps) {
            name->clear();
            QTest::keyClicks(name, QString::fromLatin1(step.typed));
            shown.push_back(dialog->selectedNameFilter());
        }
        kept = name->text();
        dialog->reject();
    });
    EXPECT_FALSE(real.GetSaveFileName(options).has_value());
    EXPECT_TRUE(user.Done());
    ASSERT_EQ(shown.size(), std::size(steps));
    for (std::size_t i = 0; i < shown.size(); ++i)
        EXPECT_EQ(shown[i], QString::fromLatin1(steps[i].filter)) << steps[i].typed;
    EXPECT_EQ(kept, QStringLiteral("list.txt"));
}

}  // namespace
}  // namespace vellicor::ui::testing
