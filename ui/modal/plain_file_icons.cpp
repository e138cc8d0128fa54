// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/modal/plain_file_icons.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QMimeDatabase>
#include <QMimeType>

namespace vellicor::ui {

QIcon PlainFileIconProvider::icon(IconType type) const {
    // The theme's generic icons: no file is looked at.
    return QAbstractFileIconProvider::icon(type);
}

QIcon PlainFileIconProvider::icon(const QFileInfo& info) const {
    // The kind comes from stat (which never waits on a file's content), the type from the name.
    if (info.isRoot())
        return icon(Drive);
    if (info.isDir())
        return icon(Folder);
    if (info.isFile()) {
        const QMimeType mime =
            QMimeDatabase().mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
        const QIcon themed = QIcon::fromTheme(mime.iconName());
        if (!themed.isNull())
            return themed;
    }
    return icon(File);
}

QString PlainFileIconProvider::type(const QFileInfo& info) const {
    if (info.isRoot() || info.isDir())
        return QAbstractFileIconProvider::type(info);  // "Drive", "Folder": no file is read
    if (!info.isFile() && info.exists())
        return QCoreApplication::translate("FileDialog", "Special file");
    const QMimeType mime =
        QMimeDatabase().mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    return mime.comment().isEmpty() ? mime.name() : mime.comment();
}

bool UsePlainFileIcons(QFileDialog& dialog, PlainFileIconProvider& provider) {
    dialog.setIconProvider(&provider);
    return dialog.iconProvider() == &provider;
}

}  // namespace vellicor::ui
