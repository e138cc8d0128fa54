// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "ui/modal/modal_interaction.h"

namespace vellicor::ui {

// The real dialogs: QMessageBox, QFileDialog, QDesktopServices.
class QtModalInteraction : public ModalInteraction {
  public:
    // Every message box is made wide enough for its title (whole_titles.h).
    QtModalInteraction();
    MessageAnswer ShowMessage(const QString& caption, const QString& text, MessageIcon icon,
                              MessageButtons buttons) override;
    void ShowError(const QString& text) override;
    QString BrowseForFolder(const QString& title, const QStringList& fileFilters = {}) override;
    std::optional<QString> GetSaveFileName(const FileDialogOptions& options) override;
    std::optional<QString> GetOpenFileName(const FileDialogOptions& options) override;
    bool OpenLocalPath(const QString& path) override;
    // Asks xdg-mime for the default program of the file's type and of the types it belongs to.
    bool HasApplicationFor(const QString& path) override;
    bool OpenUrl(const QUrl& url) override;
    bool ExecDialog(QDialog& dialog) override;
    QString LastSelectedFilter() const override { return lastFilter_; }

  private:
    QString lastFilter_;
};

}  // namespace vellicor::ui
