// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A ModalInteraction for tests: answers come from queues set up beforehand, every call is
// recorded, and nothing is ever shown. An unexpected call (an empty queue) records a failure text
// and answers Cancel / nothing, so a test can assert on it instead of hanging.
#include <QString>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "ui/modal/modal_interaction.h"

namespace vellicor::ui {

class ScriptedModalInteraction : public ModalInteraction {
  public:
    struct MessageCall {
        QString caption;
        QString text;
        MessageIcon icon;
        MessageButtons buttons;
    };

    // Answers for ShowMessage, in order. A function answer runs when the box would be shown
    // (it may press buttons, like a user who acts while a box is open).
    std::deque<MessageAnswer> messageAnswers;
    std::deque<QString> folderAnswers;  // empty text: cancelled
    std::deque<std::optional<QString>> saveAnswers;
    // The filter the user selects in each confirmed save dialog, in order; while it is empty
    // the dialog's first selection stays.
    std::deque<QString> saveFilterAnswers;
    std::deque<std::optional<QString>> openAnswers;
    bool openLocalPathResult = true;
    bool hasApplicationResult = true;
    bool openUrlResult = true;
    // Run before the answer is taken, e.g. to change state as if the user acted meanwhile.
    std::function<void(const MessageCall&)> onMessage;
    // Run when the error display would be shown, with its text.
    std::function<void(const QString&)> onError;
    // What the user does in each of the program's own dialogs, in order: the function may set
    // the dialog's controls and answers whether the dialog is accepted (OK) or cancelled.
    std::deque<std::function<bool(QDialog&)>> dialogAnswers;

    std::vector<MessageCall> messages;
    std::vector<QString> errors;
    std::vector<QString> folderTitles;
    std::vector<QStringList> folderFilters;  // the file filters of each folder chooser
    std::vector<FileDialogOptions> saveDialogs;
    std::vector<FileDialogOptions> openDialogs;
    std::vector<QString> openedPaths;
    std::vector<QString> applicationQueries;
    std::vector<QUrl> openedUrls;
    std::vector<QString> dialogTitles;
    std::vector<QString> unexpected;

    MessageAnswer ShowMessage(const QString& caption, const QString& text, MessageIcon icon,
                              MessageButtons buttons) override;
    void ShowError(const QString& text) override;
    QString BrowseForFolder(const QString& title, const QStringList& fileFilters = {}) override;
    std::optional<QString> GetSaveFileName(const FileDialogOptions& options) override;
    std::optional<QString> GetOpenFileName(const FileDialogOptions& options) override;
    bool OpenLocalPath(const QString& path) override;
    bool HasApplicationFor(const QString& path) override {
        applicationQueries.push_back(path);
        return hasApplicationResult;
    }
    bool OpenUrl(const QUrl& url) override;
    bool ExecDialog(QDialog& dialog) override;
    QString LastSelectedFilter() const override { return lastFilter_; }

  private:
    QString lastFilter_;
};

// Installs a scripted instance for the lifetime of the guard.
class ScopedModal {
  public:
    explicit ScopedModal(ModalInteraction& modal) { SetModal(&modal); }
    ~ScopedModal() { SetModal(nullptr); }
    ScopedModal(const ScopedModal&) = delete;
    ScopedModal& operator=(const ScopedModal&) = delete;
};

}  // namespace vellicor::ui
