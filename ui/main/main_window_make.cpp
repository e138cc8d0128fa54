// SPDX-License-Identifier: GPL-3.0-or-later
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStringList>
#include <QToolButton>
#include <atomic>
#include <exception>
#include <functional>
#include <thread>

#include "catalogue/catalogue_store.h"
#include "catalogue/volume_source.h"
#include "duplicates/duplicates_writer.h"
#include "hash/file_hash.h"
#include "listing/format_writers.h"
#include "listing/git_ignore.h"
#include "listing/run_frame.h"
#include "platform/paths.h"
#include "run/input_checks.h"
#include "run/results_file.h"
#include "run/run_state.h"
#include "snapshot/snapshot.h"
#include "ui/catalogue/catalogue_window.h"
#include "ui/common/translations.h"
#include "ui/main/main_window.h"
#include "ui/main/main_window_parts.h"
#include "ui/main/more_options_dialog.h"
#include "ui/modal/command_boundary.h"
#include "ui/viewers/results_viewer.h"

// The Make command: the input checks, the run through the engine, the save of the results file
// (asking for another file while the save fails) and the settings save; Find duplicates takes
// the same road with the duplicates report in place of the listing.

namespace vellicor::ui {

using main_window::kClientHeight;
using main_window::kClientWidth;
using main_window::kProgressMax;
using main_window::SansSerif;

namespace {

// Pending events are served at most this often during a walk: often enough that a click is
// answered well within 50 ms, rarely enough that the walk pays next to nothing for it.
constexpr qint64 kPumpIntervalMs = 10;
// The number of entries read, on the progress bar, is drawn again at most ten times a second.
constexpr qint64 kCountIntervalMs = 100;

QString EntriesReadText(qint64 entries) {
    return TForm1::tr("Entries read: %1").arg(entries);
}

// A run from a snapshot takes the window's options once, as they were held against what the
// snapshot keeps (a box ticked during the run could ask for a time it does not have); the folder
// is the snapshot's top as the snapshot names it, while the tidied texts still go back into
// their boxes and the folder box keeps the snapshot's file.
class SnapshotRunOptions final : public RunOptions {
  public:
    SnapshotRunOptions(RunOptions& window, RunOptionValues values, std::string root)
        : window_(window), plain_(std::move(values)) {
        plain_.values.Folder = std::move(root);
    }

    bool Flag(Option option) const override { return plain_.Flag(option); }
    std::string Text(Option option) const override { return plain_.Text(option); }
    void SetText(Option option, const std::string& text) override {
        plain_.SetText(option, text);
        if (option != Option::Folder)
            window_.SetText(option, text);
    }
    int Index(Option option) const override { return plain_.Index(option); }
    std::string TypeList(TypeBox box) const override { return window_.TypeList(box); }

  private:
    RunOptions& window_;
    PlainRunOptions plain_;
};

// Runs `work` on a thread of its own while the window's events are served (it is drawn, and
// Stop is answered); what `work` throws is thrown here.
void RunWhileServingEvents(const std::function<void()>& work) {
    std::exception_ptr failure;
    QEventLoop waiting;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(&waiting, &QEventLoop::quit, Qt::QueuedConnection);
    });
    waiting.exec();
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
}

}  // namespace

// The window's side of a run: the Stop caption, the progress bar and the event pumping.
class TForm1::MakeHost : public RunHost {
  public:
    explicit MakeHost(TForm1& form) : form_(form) {}

    void RunStarting() override {
        StopLook();
        resultsPath = form_.File();
    }
    // Before a snapshot's or a catalogued volume's run: the window is busy while it is read,
    // and Stop ends it.
    void ReadingStarting(const QString& what) {
        StopLook();
        form_.ProgressBar1->setMaximum(0);  // no measure of how far: the bar only moves
        form_.ProgressBar1->setFormat(what);
        form_.ProgressBar1->setTextVisible(true);
        form_.ProgressBar1->setVisible(true);
    }
    void WalkStarting() override {
        form_.ProgressBar1->setMaximum(kProgressMax);
        form_.ProgressBar1->setValue(0);
        // The bar wraps round; its text says how far the run has got.
        form_.ProgressBar1->setFormat(EntriesReadText(0));
        form_.ProgressBar1->setTextVisible(true);
        form_.ProgressBar1->setVisible(true);
        position_ = 0;
        entries_ = 0;
        sincePump_.invalidate();
        sinceCount_.invalidate();
    }
    void BeforeEntry() override {
        ++entries_;
        if (++position_ >= kProgressMax)
            position_ = 0;
        if (sincePump_.isValid() && sincePump_.elapsed() < kPumpIntervalMs)
            return;
        // The bar shows activity, so it is enough to bring it up to date when it can be drawn.
        form_.ProgressBar1->setValue(position_);
        if (!sinceCount_.isValid() || sinceCount_.elapsed() >= kCountIntervalMs) {
            form_.ProgressBar1->setFormat(EntriesReadText(entries_));
            sinceCount_.start();
        }
        QCoreApplication::processEvents();
        sincePump_.start();
    }
    bool OptionsFixed() const override { return false; }
    // The duplicates report's search, after the walk: on a thread of its own while the window
    // is drawn and answers, so Stop is served meanwhile (the search asks the stop flag between
    // files). What it throws is thrown here.
    void Search(const std::function<void()>& search) {
        form_.ProgressBar1->setMaximum(0);  // no measure of how far: the bar only moves
        form_.ProgressBar1->setFormat(TForm1::tr("Comparing the files' content"));
        RunWhileServingEvents(search);
    }
    void NoticeMessage(const platform::Message& message) override {
        notices.push_back(Translated(message));
    }
    // The first files listed without their digest are named, the rest counted.
    void FileNotHashed(const std::string& path, const std::string& reason) override {
        if (++unhashed_ <= kUnhashedNamed) {
            notices.push_back(TForm1::tr("Cannot hash file \"%1\": %2")
                                  .arg(FromBytes(path), PlatformText(reason)));
        } else if (unhashed_ == kUnhashedNamed + 1) {
            notices.push_back(TForm1::tr("More files could not be hashed."));
        }
    }

    std::string resultsPath;
    static constexpr int kUnhashedNamed = 20;
    int unhashed_ = 0;
    // What the engine told during the run (a .gitignore it skipped, and why), shown after it.
    QStringList notices;

  private:
    void StopLook() {
        form_.SpeedButton2->setText(TForm1::tr("Stop"));
        form_.SpeedButton2->setToolTip(
            main_window::HintWithKeys(TForm1::tr("Stop making"), main_window::KeyCommand::Exit));
    }

    TForm1& form_;
    int position_ = 0;
    qint64 entries_ = 0;
    QElapsedTimer sincePump_;
    QElapsedTimer sinceCount_;
};

void TForm1::Inform(const QString& text) {
    Modal().ShowMessage(tr("Information"), text, MessageIcon::Information, MessageButtons::Ok);
}

void TForm1::IdleLook() {
    ProgressBar1->setVisible(false);
    ProgressBar1->setTextVisible(false);
    SpeedButton2->setText(tr("Exit"));
    SpeedButton2->setToolTip(
        main_window::HintWithKeys(tr("Exit program"), main_window::KeyCommand::Exit));
}

void TForm1::ShowResultsInViewer() {
    if (resultsViewer_)
        resultsViewer_->ShowResultsInViewer(TheRunState().Results);
}

void TForm1::OpenResults(const QString& path) {
    // The desktop would start nothing and say nothing: say so, and offer the viewer.
    if (!Modal().HasApplicationFor(path)) {
        const MessageAnswer answer = Modal().ShowMessage(
            tr("Confirmation"),
            tr("No program on this desktop opens \"%1\".\nDo you want to see the results in "
               "the Results viewer?")
                .arg(path),
            MessageIcon::Question, MessageButtons::YesNo);
        if (answer == MessageAnswer::Yes)
            ShowResultsInViewer();
        return;
    }
    if (!Modal().OpenLocalPath(path))
        ShowResultsInViewer();
}

void TForm1::SaveLoop(std::string& resultsPath, ListingFormat format) {
    RunState& state = TheRunState();
    for (;;) {
        const SaveOutcome outcome =
            SaveResultsFile(state.Results, resultsPath, EndsLinesWithLf(format) ? "\n" : "\r\n");
        if (outcome.ok && platform::FileExists(resultsPath)) {
            if (Openwhendone())
                OpenResults(FromBytes(resultsPath));
            return;
        }
        // The designed text, and the system's reason on a line of its own.
        const QString reason = outcome.ok ? tr("The file was not found after it was written.")
                                          : PlatformText(outcome.reason);
        Inform(tr("Fail to save the results! You should select another file.") + QLatin1Char('\n') +
               reason);
        // The document is made: another file gets it in its format, whatever filter is chosen.
        SaveDialog1->SetFormat(format);
        if (!SaveDialog1->Execute()) {
            ShowResultsInViewer();
            return;
        }
        resultsPath = ToBytes(SaveDialog1->FileName());
    }
}

std::unique_ptr<snapshot::Snapshot> TForm1::ReadSnapshot(MakeHost& host, const std::string& path,
                                                         const RunOptionValues& options) {
    RunState& state = TheRunState();
    state.StopRequested = false;
    host.ReadingStarting(tr("Reading the snapshot"));
    // The reader runs on a thread of its own, so the window is drawn and answers meanwhile (a
    // large snapshot takes seconds); Stop sets the flag the reader asks after every buffer.
    std::unique_ptr<snapshot::Snapshot> read;
    std::string error;
    // What it throws is shown by the Make command's own handler.
    RunWhileServingEvents(
        [&] { read = snapshot::ReadSnapshotFor(path, options, error, &state.StopRequested); });
    // A stop is the user's own wish, even when it came as the last byte was read: the window
    // goes back to idle with nothing to say.
    const bool stopped = state.StopRequested;
    if (read && !stopped)
        return read;
    IdleLook();
    if (!stopped) {
        Inform(tr("The snapshot cannot be listed:") + QLatin1Char('\n') + FromBytes(error));
        Edit2->setFocus();
    }
    EndIfCloseRequested();
    return nullptr;
}

std::unique_ptr<catalogue::VolumeTree> TForm1::ReadVolume(MakeHost& host,
                                                          const std::string& spelling,
                                                          const RunOptionValues& options) {
    RunState& state = TheRunState();
    state.StopRequested = false;
    host.ReadingStarting(tr("Reading the catalogue"));
    // As a snapshot is read: on a thread of its own, the window answering meanwhile. The
    // catalogue's read cannot be broken off; a stop throws its answer away.
    const std::string path = ChosenCataloguePath();
    std::unique_ptr<catalogue::VolumeTree> read;
    std::string error;
    // What it throws is shown by the Make command's own handler.
    RunWhileServingEvents([&] { read = catalogue::ReadVolumeFor(path, spelling, options, error); });
    const bool stopped = state.StopRequested;
    if (read && !stopped)
        return read;
    IdleLook();
    if (!stopped) {
        Inform(tr("The catalogued volume cannot be listed:") + QLatin1Char('\n') +
               FromBytes(error));
        Edit2->setFocus();
    }
    EndIfCloseRequested();
    return nullptr;
}

void TForm1::SpeedButton1Click() {
    MakeReport(Report::Listing);
}

void TForm1::FindDuplicatesClick() {
    MakeReport(Report::Duplicates);
}

void TForm1::MakeReport(Report report) {
    if (Busy())
        return;
    const bool duplicates = report == Report::Duplicates;
    // The folder box names a folder, or a snapshot file or a catalogued volume that stands for
    // one (a drive that is not plugged in).
    const std::string folder = Folder();
    const bool fromCatalogue = catalogue::NamesCatalogueVolume(folder);
    const bool fromSnapshot = !fromCatalogue && snapshot::NamesSnapshotFile(folder);
    if (duplicates && (fromSnapshot || fromCatalogue)) {
        Inform(tr("%1: Find duplicates reads the files' content, which a snapshot does not hold.")
                   .arg(FromBytes(folder)));
        Edit2->setFocus();
        return;
    }
    // A report, not a tree: ncdu's export and the mtree manifest have no place for it.
    if (duplicates && !HoldsReports(Format())) {
        Inform(
            tr("The duplicates report is written as text, HTML, JSON, Markdown or CSV, not as "
               "an ncdu snapshot or an mtree manifest: choose another format in More options."));
        Button3->setFocus();
        return;
    }
    InputCheck check = CheckRunInput(folder, File(), true,
                                     fromCatalogue  ? FolderInput::Catalogued
                                     : fromSnapshot ? FolderInput::FolderOrFile
                                                    : FolderInput::FolderOnly);
    if (check.ok())
        check = CheckExcludeInput(Exclude());
    if (check.ok())
        check = CheckGitignoreInput(Gitignore());
    if (check.ok())
        check = CheckFormatInput(static_cast<int>(Format()), Index(Option::Hash));
    // The digests of a live folder need their library (a snapshot gives the ones it holds).
    if (const char* word = HashWord(); check.ok() && word && !fromSnapshot && !fromCatalogue) {
        const std::optional<hash::HashKind> kind = hash::HashKindFromWord(word);
        const std::string unavailable = kind ? hash::Unavailable(*kind) : std::string();
        if (!unavailable.empty()) {
            Inform(FromBytes(unavailable));
            Button3->setFocus();  // the More options dialog holds the choice
            return;
        }
    }
    if (!check.ok()) {
        Inform(Translated(check.translatable));
        QWidget* box = optionControls_[static_cast<std::size_t>(check.option)];
        // A box of the More options dialog is reached through its button.
        (MoreOptions1->isAncestorOf(box) ? Button3 : box)->setFocus();
        return;
    }

    RunState& state = TheRunState();
    MakeHost host(*this);
    // Whatever fails inside the run, the window goes back to its idle look: a window left busy
    // would refuse every later run.
    try {
        std::unique_ptr<snapshot::Snapshot> saved;
        std::unique_ptr<catalogue::VolumeTree> volume;
        std::unique_ptr<RunOptions> snapshotOptions;
        if (fromSnapshot) {
            const RunOptionValues values = ValuesOf(*this);
            saved = ReadSnapshot(host, folder, values);
            if (!saved)
                return;
            snapshotOptions =
                std::make_unique<SnapshotRunOptions>(*this, values, std::string(saved->RootName()));
        } else if (fromCatalogue) {
            const RunOptionValues values = ValuesOf(*this);
            volume = ReadVolume(host, folder, values);
            if (!volume)
                return;
            snapshotOptions = std::make_unique<SnapshotRunOptions>(*this, values, volume->info.top);
        }
        listingDigests_ = !duplicates;
        std::unique_ptr<platform::FolderSource> source = saved ? saved->MakeSource()
                                                         : volume
                                                             ? catalogue::MakeVolumeSource(*volume)
                                                             : sourceFactory_();
        // The window keeps the whole document in the list, one line of it a line.
        const ListingFormat format = Format();
        ResultListLines lines(state.Results);
        if (duplicates) {
            DuplicateChoices choices;
            // The Hash choice names the kind the contents are compared by, as for vellicor-cli.
            if (const char* word = HashWord()) {
                if (const std::optional<hash::HashKind> kind = hash::HashKindFromWord(word))
                    choices.kind = *kind;
            }
            choices.runSearch = [&host](const std::function<void()>& search) {
                host.Search(search);
            };
            RunDuplicates(*this, state, *source, host, format, lines, choices, {folder});
        } else {
            std::unique_ptr<ListingWriter> writer = MakeListingWriter(format, lines);
            FrameRun(snapshotOptions ? *snapshotOptions : *this, state, *source, host, *writer);
        }
        if (!host.notices.isEmpty())
            Inform(host.notices.join(QLatin1Char('\n')));
        SaveLoop(host.resultsPath, format);
    } catch (...) {
        IdleLook();
        state.Results.Clear();
        ShowCaughtException();
        EndIfCloseRequested();
        return;
    }

    IdleLook();
    QCoreApplication::processEvents();
    try {
        // A snapshot's run keeps its file, a catalogued volume's its spelling, not the top
        // folder they name.
        SaveSettings(*this, fromSnapshot || fromCatalogue ? folder : state.RootFolder,
                     host.resultsPath);
    } catch (const RegistryError& error) {
        // The store's own text, and the system's reason on a line of its own.
        QString text = ErrorText(error);
        if (!error.Reason().empty())
            text += QLatin1Char('\n') + PlatformText(error.Reason());
        Modal().ShowError(text);
        EndIfCloseRequested();
        return;
    }
    state.Results.Clear();
    EndIfCloseRequested();
}

}  // namespace vellicor::ui
