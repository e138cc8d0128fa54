// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>

#include "picture/picture_export.h"
#include "platform/paths.h"
#include "run/run_state.h"
#include "snapshot/snapshot.h"
#include "ui/catalogue/catalogue_window.h"
#include "ui/common/form_scale.h"
#include "ui/common/wait_cursor.h"
#include "ui/compare/compare_window.h"
#include "ui/main/main_window.h"
#include "ui/main/main_window_parts.h"
#include "ui/viewers/about_window.h"
#include "ui/viewers/help_window.h"

// The main window's commands other than Make: the results-file dialog, the stop question, the
// picture export, the folder choosers and the other windows.

namespace vellicor::ui {

using main_window::kClientHeight;
using main_window::kClientWidth;
using main_window::kProgressMax;
using main_window::SansSerif;

// ---- SaveDialog1 ---------------------------------------------------------------------------

TSaveDialog::TSaveDialog(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("SaveDialog1"));
}

FileDialogOptions TSaveDialog::Options() const {
    FileDialogOptions options;
    options.title = tr("Select or Create a file to save results");
    options.nameFilters = FormatFilters();
    options.nameFilters.append(tr("All files(*)"));
    options.selectedFilter = options.nameFilters[static_cast<int>(format_)];
    options.defaultSuffix = QString::fromLatin1(InfoOf(format_).extension);
    options.overwritePrompt = true;
    if (fileName_.isEmpty()) {
        options.initialDirectory = initialDir_;
    } else {
        options.initialDirectory = FromBytes(platform::ExtractFilePath(ToBytes(fileName_)));
        options.initialFile = fileName_;
    }
    return options;
}

QStringList TSaveDialog::FormatFilters() const {
    // In the order of the formats' indexes.
    QStringList filters;
    for (const ListingFormatInfo& info : kListingFormats)
        filters.append(QCoreApplication::translate(kListingFormatContext, info.filter));
    return filters;
}

std::optional<ListingFormat> TSaveDialog::FormatOfName(const QString& name) {
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot < slash)
        return std::nullopt;
    const QString extension = name.mid(dot + 1).toLower();
    if (extension == QLatin1String("htm"))
        return ListingFormat::Html;
    for (const ListingFormatInfo& info : kListingFormats)
        if (extension == QLatin1String(info.extension))
            return info.format;
    return std::nullopt;
}

bool TSaveDialog::Execute() {
    const std::optional<QString> chosen = Modal().GetSaveFileName(Options());
    if (!chosen || chosen->isEmpty())
        return false;
    fileName_ = *chosen;
    const qsizetype filter = FormatFilters().indexOf(Modal().LastSelectedFilter());
    const std::optional<ListingFormat> filtered =
        filter >= 0 ? std::optional(ListingFormatOf(static_cast<int>(filter))) : std::nullopt;
    // A typed extension of a format names the format, whatever filter is selected ("All
    // files" and list.csv is CSV), unless the selected format has that extension too (formats
    // that share one, such as two kinds of JSON document); without one, the filter decides.
    if (const std::optional<ListingFormat> named = FormatOfName(fileName_)) {
        const bool sameExtension =
            filtered && std::string_view(InfoOf(*filtered).extension) == InfoOf(*named).extension;
        format_ = sameExtension ? *filtered : *named;
        return true;
    }
    if (filtered)
        format_ = *filtered;
    return true;
}

// ---- The picture export ----------------------------------------------------------------------

// The picture export's progress over the window's progress bar.
class TForm1::ExportHost : public picture::ExportProgress {
  public:
    explicit ExportHost(TForm1& form) : form_(form) {}
    void Start(int maximum) override {
        form_.ProgressBar1->setMaximum(maximum);
        form_.ProgressBar1->setValue(0);
        form_.ProgressBar1->setTextVisible(false);
        form_.ProgressBar1->setVisible(true);
        TheRunState().StopRequested = false;
    }
    void Step() override {
        const int next = form_.ProgressBar1->value() + 1;
        if (next <= form_.ProgressBar1->maximum())
            form_.ProgressBar1->setValue(next);
    }
    bool StopRequested() override { return TheRunState().StopRequested; }
    void ProcessEvents() override { QCoreApplication::processEvents(); }
    void Finish() override { form_.ProgressBar1->setVisible(false); }

  private:
    TForm1& form_;
};

// ---- Commands --------------------------------------------------------------------------------

QStringList TForm1::SnapshotFilters() {
    // A snapshot is told by its content (gzip'ed or not), so any file may be picked.
    return {tr("Snapshots (*.json *.json.gz *.gz)"), tr("All files(*)")};
}

QString TForm1::BrowseForFolder(const QString& title) {
    return Modal().BrowseForFolder(title, SnapshotFilters());
}

void TForm1::BitBtn1Click() {
    const QString folder = BrowseForFolder(tr("Add a folder"));
    if (!folder.isEmpty())
        Edit2->setText(folder);
}

void TForm1::BitBtn2Click() {
    if (Busy())
        return;
    SaveDialog1->SetFormat(Format());
    if (SaveDialog1->Execute()) {
        Edit1->setText(SaveDialog1->FileName());
        SetIndex(Option::Format, static_cast<int>(SaveDialog1->Format()));
    }
}

void TForm1::FollowFormatInFileName(ListingFormat format) {
    const QString name = Edit1->text();
    const std::optional<ListingFormat> named = TSaveDialog::FormatOfName(name);
    if (!named || *named == format)
        return;  // no name, an extension of no format, or the format's own
    const QString renamed = name.left(name.lastIndexOf(QLatin1Char('.')) + 1) +
                            QString::fromLatin1(InfoOf(format).extension);
    Edit1->setText(renamed);
    if (SaveDialog1->FileName() == name)
        SaveDialog1->SetFileName(renamed);
}

void TForm1::SpeedButton2Click() {
    if (!Busy()) {
        close();
        return;
    }
    const MessageAnswer answer =
        Modal().ShowMessage(tr("Stop Confirmation"), tr("Do you want to stop?"),
                            MessageIcon::Question, MessageButtons::YesNo);
    if (answer == MessageAnswer::Yes)
        TheRunState().StopRequested = true;
}

void TForm1::SpeedButton3Click() {
    const std::string path = File();
    if (!platform::FileExists(path))
        return;
    Modal().OpenLocalPath(FromBytes(platform::ExtractFilePath(path)));
}

void TForm1::SpeedButton4Click() {
    // An export nested in a run (or in another export) would hide the shared progress bar when
    // it ends and leave the running work looking idle, so it waits until the window is idle.
    if (Busy())
        return;
    ExportHost progress(*this);
    WaitCursor wait;
    picture::ExportResult result;
    try {
        result = picture::ExportPicture(File(), EffectiveDpi(this), progress);
    } catch (...) {
        ProgressBar1->setVisible(false);
        EndIfCloseRequested();
        throw;
    }
    ProgressBar1->setVisible(false);
    if (result.status == picture::ExportStatus::Failed)
        Modal().ShowError(QString::fromLocal8Bit(result.error.c_str()));
    EndIfCloseRequested();
}

void TForm1::SpeedButton5Click() {
    Modal().OpenUrl(QUrl(QStringLiteral(VELLICOR_WEBSITE)));
}

void TForm1::SpeedButton6Click() {
    if (!compareWindow_) {
        // The comparison reads the window's options as they are when it starts.
        compareWindow_ = new TCompareWindow(this, [this] { return ValuesOf(*this); });
        // The folder box is where a comparison most likely starts: a snapshot is the old side,
        // a folder the new one.
        const std::string folder = Folder();
        if (!folder.empty())
            compareWindow_->SuggestSide(FromBytes(folder), snapshot::NamesSnapshotFile(folder));
    }
    compareWindow_->show();
    compareWindow_->raise();
    compareWindow_->activateWindow();
}

void TForm1::SpeedButton7Click() {
    if (!catalogueWindow_) {
        catalogueWindow_ = new CatalogueWindow(this);
        catalogueWindow_->SetCurrentFolder([this] { return Edit2->text(); });
        // The volume goes into the folder box, so Make lists it as it lists a folder.
        catalogueWindow_->SetListAction([this](const QString& spelling) {
            Edit2->setText(spelling);
            activateWindow();
            raise();
            Edit2->setFocus();
        });
    }
    catalogueWindow_->show();
    catalogueWindow_->raise();
    catalogueWindow_->activateWindow();
}

void TForm1::Button1Click() {
    if (!aboutWindow_)
        return;
    if (Busy() || aboutWindow_->isVisible()) {
        // Shown modeless while work goes on; a window already shown comes to the front.
        aboutWindow_->ShowModeless();
        return;
    }
    aboutWindow_->ShowModal();
}

void TForm1::Button2Click() {
    if (helpWindow_)
        helpWindow_->ShowFrom(this);
}

}  // namespace vellicor::ui
