#include "ui/modal/qt_modal_interaction.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>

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
    QFileDialog dialog(nullptr, options.title, options.initialDirectory);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile
                                                       : QFileDialog::AnyFile);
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
    if (!options.initialFile.isEmpty())
        dialog.selectFile(options.initialFile);
    QFileDialog::Options flags;
    if (!options.overwritePrompt)
        flags |= QFileDialog::DontConfirmOverwrite;
    dialog.setOptions(flags);
    dialog.setWindowModality(Qt::ApplicationModal);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty())
        return std::nullopt;
    selectedFilter = dialog.selectedNameFilter();
    return files.front();
}

}  // namespace

MessageAnswer QtModalInteraction::ShowMessage(const QString& caption, const QString& text,
                                              MessageIcon icon, MessageButtons buttons) {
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
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Vellicor"), text, QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

QString QtModalInteraction::BrowseForFolder(const QString& title) {
    return QFileDialog::getExistingDirectory(nullptr, title, QString(), QFileDialog::ShowDirsOnly);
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

bool QtModalInteraction::OpenUrl(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

bool QtModalInteraction::ExecDialog(QDialog& dialog) {
    dialog.setWindowModality(Qt::ApplicationModal);
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace vellicor::ui
