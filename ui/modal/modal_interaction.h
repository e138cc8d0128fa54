// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every modal interaction of the program (message boxes, the folder chooser, the file dialogs,
// opening files and addresses with the desktop) goes through this interface, so tests can script
// the answers and no test ever blocks on a window.
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

class QDialog;

namespace vellicor::ui {

enum class MessageIcon { Information, Question, Warning, Error };
enum class MessageButtons { Ok, YesNo, YesNoCancel };
enum class MessageAnswer { Ok, Yes, No, Cancel };

struct FileDialogOptions {
    QString title;             // empty: the desktop's own title
    QStringList nameFilters;   // e.g. "Text file(*.txt)", "All files(*)"
    QString defaultSuffix;     // added to a typed name without extension; empty: none
    QString initialDirectory;  // empty: the dialog's default
    QString initialFile;       // preselected file, empty: none
    QString selectedFilter;  // the filter selected at first (one of nameFilters), empty: the first
    bool overwritePrompt = true;
    // The chosen name's folder must exist; the dialog refuses any other name and stays open.
    bool pathMustExist = true;
};

class ModalInteraction {
  public:
    virtual ~ModalInteraction() = default;
    // A message box modal for the whole application. Esc and the close button answer Cancel
    // where there is one (No for Yes/No boxes, Ok for Ok boxes).
    virtual MessageAnswer ShowMessage(const QString& caption, const QString& text, MessageIcon icon,
                                      MessageButtons buttons) = 0;
    // The application's standard error display: a box titled "Vellicor" with the error's text.
    virtual void ShowError(const QString& text) = 0;
    // The desktop's folder chooser, starting at the user's home folder; empty text when
    // cancelled. It blocks the calling command only: the other windows stay usable meanwhile.
    // With `fileFilters` (e.g. "Snapshots (*.json)") it lists the files they take beside the
    // folders, and a file may be chosen as well as a folder.
    virtual QString BrowseForFolder(const QString& title, const QStringList& fileFilters = {}) = 0;
    // The desktop's save and open dialogs; no value when cancelled.
    virtual std::optional<QString> GetSaveFileName(const FileDialogOptions& options) = 0;
    virtual std::optional<QString> GetOpenFileName(const FileDialogOptions& options) = 0;
    // The filter that was selected when the last file dialog was confirmed (empty when the
    // dialog had none).
    virtual QString LastSelectedFilter() const { return {}; }
    // Opens a local file or folder with the desktop's default application. False when no
    // application could be started at all.
    virtual bool OpenLocalPath(const QString& path) = 0;
    // Whether the desktop names a program that opens this file (by its type); true when that
    // cannot be found out.
    virtual bool HasApplicationFor(const QString& path) {
        (void)path;
        return true;
    }
    // Opens an address in the default web browser; no command line is built.
    virtual bool OpenUrl(const QUrl& url) = 0;
    // Runs one of the program's own dialogs, modal for the whole application; true when the
    // user accepted it (OK), false when cancelled or closed.
    virtual bool ExecDialog(QDialog& dialog) = 0;
};

// The process-wide instance: the Qt dialogs unless a test installed its own.
ModalInteraction& Modal();
// Installs `modal` (not owned) as the process-wide instance; nullptr restores the Qt one.
void SetModal(ModalInteraction* modal);

}  // namespace vellicor::ui
