// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/scripted_modal_interaction.h"

#include <QDialog>

namespace vellicor::ui {

// The call is recorded and onMessage runs before the queue is looked at, so the hook may still
// push the answer for this very box.
MessageAnswer ScriptedModalInteraction::ShowMessage(const QString& caption, const QString& text,
                                                    MessageIcon icon, MessageButtons buttons) {
    MessageCall call{caption, text, icon, buttons};
    messages.push_back(call);
    if (onMessage)
        onMessage(call);
    if (messageAnswers.empty()) {
        // A box with a lone OK can be answered in one way, so an empty queue is no surprise here
        // and leaves `unexpected` alone.
        if (buttons == MessageButtons::Ok)
            return MessageAnswer::Ok;
        unexpected.push_back(QStringLiteral("message: ") + text);
        return buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Cancel;
    }
    MessageAnswer answer = messageAnswers.front();
    messageAnswers.pop_front();
    return answer;
}

void ScriptedModalInteraction::ShowError(const QString& text) {
    errors.push_back(text);
    if (onError)
        onError(text);
}

QString ScriptedModalInteraction::BrowseForFolder(const QString& title,
                                                  const QStringList& fileFilters) {
    folderTitles.push_back(title);
    folderFilters.push_back(fileFilters);
    if (folderAnswers.empty()) {
        // The empty text returned below also stands for a scripted cancel; the entry in
        // `unexpected` is what tells the two apart.
        unexpected.push_back(QStringLiteral("folder: ") + title);
        return {};
    }
    QString answer = folderAnswers.front();
    folderAnswers.pop_front();
    return answer;
}

std::optional<QString> ScriptedModalInteraction::GetSaveFileName(const FileDialogOptions& options) {
    saveDialogs.push_back(options);
    if (saveAnswers.empty()) {
        unexpected.push_back(QStringLiteral("save dialog: ") + options.title);
        return std::nullopt;
    }
    // An empty optional at the front is a scripted cancel: it uses up its entry as a file name
    // does, but is not reported as unexpected.
    const bool confirmed = saveAnswers.front().has_value();
    QString answer = confirmed ? *saveAnswers.front() : QString();
    saveAnswers.pop_front();
    if (!confirmed)
        return std::nullopt;
    // Reached by a confirmed dialog alone, so a cancelled one keeps the earlier filter and leaves
    // saveFilterAnswers for the next.
    lastFilter_ = options.selectedFilter.isEmpty() && !options.nameFilters.isEmpty()
                      ? options.nameFilters.front()
                      : options.selectedFilter;
    if (!saveFilterAnswers.empty()) {
        lastFilter_ = saveFilterAnswers.front();
        saveFilterAnswers.pop_front();
    }
    return answer;
}

// Works as GetSaveFileName does, except that lastFilter_ is left as the last confirmed save dialog
// set it.
std::optional<QString> ScriptedModalInteraction::GetOpenFileName(const FileDialogOptions& options) {
    openDialogs.push_back(options);
    if (openAnswers.empty()) {
        unexpected.push_back(QStringLiteral("open dialog: ") + options.title);
        return std::nullopt;
    }
    const bool confirmed = openAnswers.front().has_value();
    QString answer = confirmed ? *openAnswers.front() : QString();
    openAnswers.pop_front();
    if (!confirmed)
        return std::nullopt;
    return answer;
}

bool ScriptedModalInteraction::OpenLocalPath(const QString& path) {
    openedPaths.push_back(path);
    return openLocalPathResult;
}

bool ScriptedModalInteraction::OpenUrl(const QUrl& url) {
    openedUrls.push_back(url);
    return openUrlResult;
}

bool ScriptedModalInteraction::ExecDialog(QDialog& dialog) {
    dialogTitles.push_back(dialog.windowTitle());
    if (dialogAnswers.empty()) {
        unexpected.push_back(QStringLiteral("dialog: ") + dialog.windowTitle());
        return false;
    }
    // Moved out and popped before it runs: a dialog opened from inside the function then takes the
    // next entry, and the function outlives its place in the queue.
    std::function<bool(QDialog&)> answer = std::move(dialogAnswers.front());
    dialogAnswers.pop_front();
    return answer(dialog);
}

}  // namespace vellicor::ui
