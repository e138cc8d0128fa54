// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/modal/qt_modal_interaction.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QMimeType>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>

#include "ui/modal/plain_file_icons.h"
#include "ui/modal/whole_titles.h"

namespace vellicor::ui {
namespace {

QMessageBox::Icon ToQtIcon(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Information:
            return QMessageBox::Information;
        case MessageIcon::Question:
            return QMessageBox::Question;
        case MessageIcon::Warning:
            return QMessageBox::Warning;
        case MessageIcon::Error:
            return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

bool FolderOfExists(const QString& path) {
    return QFileInfo(QFileInfo(path).absolutePath()).isDir();
}

void RefuseMissingFolder(QWidget* dialog, const QString& path) {
    QMessageBox box(
        QMessageBox::Warning, dialog->windowTitle(),
        QCoreApplication::translate("FileDialog",
                                    "%1\nThe folder does not exist. Check the path and try again.")
            .arg(QDir::toNativeSeparators(path)),
        QMessageBox::Ok, dialog);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

// Every file dialog of ours: Qt's dialog with icons and types that never open a file (the
// provider is set before the event loop has delivered the folder's first entries, which is when
// Qt's dialog looks at them).
class PlainFileDialog : private PlainFileDialogBase, public QFileDialog {
  public:
    PlainFileDialog(const QString& title, const QString& folder)
        : QFileDialog(nullptr, title, folder) {
        UsePlainFileIcons(*this, plainIcons_);
    }
};

// The file dialog with the rule that a chosen name's folder must exist: Qt's own dialog takes
// any name, so this one refuses a name in a missing folder and stays open.
class CheckedFileDialog : public PlainFileDialog {
  public:
    CheckedFileDialog(const QString& title, const QString& folder, bool pathMustExist)
        : PlainFileDialog(title, folder), pathMustExist_(pathMustExist) {}

    void accept() override {
        const QStringList files = selectedFiles();
        // A desktop's own dialog has closed by now; RunFileDialog asks again for it.
        const bool native = testAttribute(Qt::WA_DontShowOnScreen);
        if (pathMustExist_ && !native && !files.isEmpty() && !FolderOfExists(files.front())) {
            RefuseMissingFolder(this, files.front());
            return;
        }
        QFileDialog::accept();
    }

  private:
    bool pathMustExist_;
};

// The folder chooser, which may also take a file of its filters (a snapshot that stands for a
// folder). Qt's folder mode lists such files but takes only a folder and turns its choose
// button off for a file; once TakeFiles() is called, a chosen file is taken as well, by the
// button, Enter or a double click, and the button stays on for it.
class FolderOrFileDialog : public PlainFileDialog {
  public:
    using PlainFileDialog::PlainFileDialog;

    void TakeFiles() {
        takeFiles_ = true;
        if (auto* box = findChild<QDialogButtonBox*>())
            choose_ = box->button(QDialogButtonBox::Open);
        if (choose_)
            choose_->installEventFilter(this);
    }

    void accept() override {
        if (takeFiles_ && FileChosen()) {
            QDialog::accept();
            return;
        }
        QFileDialog::accept();
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == choose_ && event->type() == QEvent::EnabledChange && !choose_->isEnabled() &&
            FileChosen())
            choose_->setEnabled(true);
        return QFileDialog::eventFilter(watched, event);
    }

  private:
    bool FileChosen() const {
        const QStringList files = selectedFiles();
        return !files.isEmpty() && QFileInfo(files.front()).isFile();
    }

    bool takeFiles_ = false;
    QPointer<QPushButton> choose_;
};

// The extension of a filter's first pattern ("HTML page(*.html *.htm)" gives "html"), empty
// when it has none.
QString FilterSuffix(const QString& filter) {
    const qsizetype star = filter.indexOf(QStringLiteral("*."));
    if (star < 0)
        return {};
    qsizetype end = star + 2;
    while (end < filter.size() && filter[end] != QLatin1Char(' ') &&
           filter[end] != QLatin1Char(')') && filter[end] != QLatin1Char(';'))
        ++end;
    return filter.mid(star + 2, end - star - 2);
}

std::optional<QString> RunFileDialog(const FileDialogOptions& options, QFileDialog::AcceptMode mode,
                                     QString& selectedFilter) {
    KeepMessageTitlesWhole();  // the dialog's own questions too
    CheckedFileDialog dialog(options.title, options.initialDirectory, options.pathMustExist);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!options.nameFilters.isEmpty())
        dialog.setNameFilters(options.nameFilters);
    if (!options.selectedFilter.isEmpty())
        dialog.selectNameFilter(options.selectedFilter);
    if (!options.defaultSuffix.isEmpty()) {
        dialog.setDefaultSuffix(options.defaultSuffix);
        // A typed name without extension takes the chosen filter's, where it names one.
        QObject::connect(
            &dialog, &QFileDialog::filterSelected, &dialog,
            [&dialog, &options](const QString& filter) {
                const QString suffix = FilterSuffix(filter);
                dialog.setDefaultSuffix(suffix.isEmpty() ? options.defaultSuffix : suffix);
            });
    }
    // A typed extension that one filter names selects that filter, so the filter shown follows
    // the name ("list.csv" shows the CSV filter).
    if (auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        QObject::connect(name, &QLineEdit::textEdited, &dialog, [&dialog](const QString& text) {
            const qsizetype dot = text.lastIndexOf(QLatin1Char('.'));
            if (dot < 0 || dot < text.lastIndexOf(QLatin1Char('/')))
                return;
            const QString pattern = QStringLiteral("*") + text.mid(dot).toLower();
            for (const QString& filter : dialog.nameFilters()) {
                const qsizetype open = filter.lastIndexOf(QLatin1Char('('));
                const QStringList patterns = filter.mid(open + 1)
                                                 .chopped(filter.endsWith(QLatin1Char(')')) ? 1 : 0)
                                                 .split(QLatin1Char(' '), Qt::SkipEmptyParts);
                if (open >= 0 && patterns.contains(pattern)) {
                    if (dialog.selectedNameFilter() != filter) {
                        dialog.selectNameFilter(filter);
                        emit dialog.filterSelected(filter);
                    }
                    return;
                }
            }
        });
    }
    if (!options.initialFile.isEmpty())
        dialog.selectFile(options.initialFile);
    QFileDialog::Options flags;
    if (!options.overwritePrompt)
        flags |= QFileDialog::DontConfirmOverwrite;
    dialog.setOptions(flags);
    dialog.setWindowModality(Qt::ApplicationModal);
    for (;;) {
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        const QStringList files = dialog.selectedFiles();
        if (files.isEmpty())
            return std::nullopt;
        if (!options.pathMustExist || FolderOfExists(files.front())) {
            selectedFilter = dialog.selectedNameFilter();
            return files.front();
        }
        // A desktop's own dialog took the name: refuse it and show the dialog again.
        RefuseMissingFolder(&dialog, files.front());
        dialog.selectFile(files.front());
    }
}

}  // namespace

QtModalInteraction::QtModalInteraction() {
    KeepMessageTitlesWhole();
}

MessageAnswer QtModalInteraction::ShowMessage(const QString& caption, const QString& text,
                                              MessageIcon icon, MessageButtons buttons) {
    KeepMessageTitlesWhole();
    QMessageBox::StandardButtons qtButtons = QMessageBox::Ok;
    if (buttons == MessageButtons::YesNo)
        qtButtons = QMessageBox::Yes | QMessageBox::No;
    if (buttons == MessageButtons::YesNoCancel)
        qtButtons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    QMessageBox box(ToQtIcon(icon), caption, text, qtButtons);
    box.setWindowModality(Qt::ApplicationModal);
    switch (box.exec()) {
        case QMessageBox::Yes:
            return MessageAnswer::Yes;
        case QMessageBox::No:
            return MessageAnswer::No;
        case QMessageBox::Ok:
            return MessageAnswer::Ok;
        default:
            if (buttons == MessageButtons::YesNo)
                return MessageAnswer::No;
            if (buttons == MessageButtons::Ok)
                return MessageAnswer::Ok;
            return MessageAnswer::Cancel;
    }
}

void QtModalInteraction::ShowError(const QString& text) {
    KeepMessageTitlesWhole();
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Vellicor"), text, QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

QString QtModalInteraction::BrowseForFolder(const QString& title, const QStringList& fileFilters) {
    // One browser at a time: another request brings the open one to the front.
    static QPointer<QFileDialog> open;
    if (open) {
        open->raise();
        open->activateWindow();
        return {};
    }
    // Without an owner and not modal, so the main window stays usable while it is open; it
    // starts at the top of the user's own files, not in the program's working folder.
    FolderOrFileDialog dialog(title, QDir::homePath());
    dialog.setObjectName(QStringLiteral("FolderBrowser"));
    dialog.setFileMode(QFileDialog::Directory);
    if (fileFilters.isEmpty()) {
        dialog.setOption(QFileDialog::ShowDirsOnly);
    } else {
        dialog.setNameFilters(fileFilters);
        dialog.TakeFiles();
    }
    dialog.setWindowModality(Qt::NonModal);
    open = &dialog;
    QEventLoop loop;
    QObject::connect(&dialog, &QDialog::finished, &loop, &QEventLoop::quit);
    dialog.show();
    if (dialog.isVisible())
        loop.exec();
    if (dialog.result() != QDialog::Accepted)
        return {};
    const QStringList folders = dialog.selectedFiles();
    return folders.isEmpty() ? QString() : folders.front();
}

std::optional<QString> QtModalInteraction::GetSaveFileName(const FileDialogOptions& options) {
    return RunFileDialog(options, QFileDialog::AcceptSave, lastFilter_);
}

std::optional<QString> QtModalInteraction::GetOpenFileName(const FileDialogOptions& options) {
    return RunFileDialog(options, QFileDialog::AcceptOpen, lastFilter_);
}

bool QtModalInteraction::OpenLocalPath(const QString& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool QtModalInteraction::HasApplicationFor(const QString& path) {
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty())
        return true;  // no way to tell: the desktop is asked to open it
    // By name only: the file is not read to tell its type.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault())
        return true;  // a type of no name: the desktop is asked as it is
    QStringList types{type.name()};
    types += type.allAncestors();
    for (const QString& name : types) {
        QProcess query;
        query.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"), name});
        if (!query.waitForFinished(5000)) {
            query.kill();
            query.waitForFinished();
            return true;
        }
        if (query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0)
            return true;
        if (!query.readAllStandardOutput().trimmed().isEmpty())
            return true;
    }
    return false;
}

bool QtModalInteraction::OpenUrl(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

bool QtModalInteraction::ExecDialog(QDialog& dialog) {
    dialog.setWindowModality(Qt::ApplicationModal);
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace vellicor::ui
