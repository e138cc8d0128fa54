// SPDX-License-Identifier: GPL-3.0-or-later
// The real dialogs behind the modal door, driven offscreen by a timer that acts like the user
// once a dialog is open: the message boxes, the folder browser and the save dialog's rule that
// the chosen folder must exist.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "ui/modal/qt_modal_interaction.h"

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

}  // namespace
}  // namespace vellicor::ui::testing
