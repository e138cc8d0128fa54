// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Icons and type names for the file dialogs that never open a file. Qt's own provider reads a
// file's first bytes to find its type, and an open on a FIFO without a writer, or a read of a
// file such as /proc/kmsg, never returns: the dialog, and with it the program, would hang. This
// one decides by the kind the file system reports (folder, file, link) and by the name alone.
#include <QAbstractFileIconProvider>

class QFileDialog;

namespace vellicor::ui {

class PlainFileIconProvider : public QAbstractFileIconProvider {
  public:
    QIcon icon(IconType type) const override;
    QIcon icon(const QFileInfo& info) const override;
    QString type(const QFileInfo& info) const override;
};

// A Qt file dialog that shows its folder with the provider above from the start, before it has
// listed anything. The provider outlives the dialog's model and its reading thread.
class PlainFileDialogBase {
  protected:
    PlainFileIconProvider plainIcons_;
};

// Puts the provider into `dialog`'s model (made now if the dialog makes it lazily); true when
// the dialog uses it (false only for a desktop's own dialog, which shows files its own way).
bool UsePlainFileIcons(QFileDialog& dialog, PlainFileIconProvider& provider);

}  // namespace vellicor::ui
