// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/catalogue/catalogue_window.h"

#include <sys/stat.h>

#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

#include "catalogue/add_volume.h"
#include "catalogue/sqlite_store.h"
#include "catalogue/volume_source.h"
#include "platform/paths.h"
#include "settings/settings_store.h"
#include "ui/catalogue/found_model.h"
#include "ui/common/locale_bytes.h"
#include "ui/modal/command_boundary.h"
#include "ui/modal/modal_interaction.h"

namespace vellicor::ui {

namespace {

using catalogue::CatalogueError;

// The search starts once the keys waiting are taken (a pasted word costs one search); a search
// still running when the next key comes ends at once, so there is no need to wait for more keys.
constexpr int kSearchDelayMs = 0;
// The results table holds at most this many rows; the status line tells how many were found.
// They are shown as soon as they are found; the rest is only counted.
constexpr std::size_t kMaxShownResults = 10000;

// The traditional format divides by 1024 but keeps the short unit names, with one decimal: 1536
// bytes become 1.5 kB, with the decimal sign of the user's locale.
QString BytesText(std::int64_t bytes) {
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

// A cell sorted by the number it keeps, not by its text (sizes, times and counts).
class NumberItem : public QTableWidgetItem {
  public:
    NumberItem(const QString& text, qlonglong number) : QTableWidgetItem(text) {
        // The number sits beside the display text because texts compare character by character:
        // "10 kB" would come before "9 kB".
        setData(Qt::UserRole, number);
    }
    // QTableWidget calls this when it sorts a column. A cell without a number under UserRole
    // counts as 0, so a column sorted this way should hold NumberItem cells throughout.
    bool operator<(const QTableWidgetItem& other) const override {
        return data(Qt::UserRole).toLongLong() < other.data(Qt::UserRole).toLongLong();
    }
};

// The caller gets a bare pointer that nobody owns until setItem hands it to the table.
QTableWidgetItem* TextCell(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

QTableWidgetItem* NumberCell(const QString& text, qlonglong number) {
    auto* item = new NumberItem(text, number);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

// A small dialog that asks one or two texts (the folder or snapshot and the label of a new
// volume, or a volume's new label), run through the modal interface.
class TextsDialog : public QDialog {
  public:
    // Makes the form empty; the callers add their rows before they run the dialog. OK and Cancel
    // only end it with accept or reject, so the texts are read and checked by the caller
    // afterwards.
    TextsDialog(QWidget* parent, const QString& title) : QDialog(parent) {
        setObjectName(QStringLiteral("CatalogueTextsDialog"));
        setWindowTitle(title);
        form_ = new QFormLayout;
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        auto* layout = new QVBoxLayout(this);
        layout->addLayout(form_);
        layout->addWidget(buttons);
    }
    // The box belongs to the dialog, so the returned pointer is good only as long as the dialog
    // lives. Callers keep it to read the text once the dialog has been accepted.
    QLineEdit* AddBox(const char* objectName, const QString& caption, const QString& text) {
        auto* box = new QLineEdit(text, this);
        box->setObjectName(QString::fromLatin1(objectName));
        // The mnemonic sign and the colon are for the visible caption; a screen reader is given
        // "Label" for "&Label:".
        box->setAccessibleName(QString(caption).remove(QLatin1Char('&')).remove(QLatin1Char(':')));
        box->setMinimumWidth(360);
        form_->addRow(caption, box);
        return box;
    }
    void AddRow(QWidget* widget) { form_->addRow(QString(), widget); }

  private:
    QFormLayout* form_ = nullptr;
};

}  // namespace

// One thread that runs the jobs given to it in order. A replacing job takes the place of the
// jobs still waiting (a newer search makes the older ones pointless).
class CatalogueWorker {
  public:
    CatalogueWorker() : thread_([this] { Run(); }) {}
    // Jobs still waiting are dropped, but the one running is not interrupted: join waits until it
    // returns. A long job therefore needs a stop flag of its own, raised before the worker is
    // destroyed, or closing the window would hang until the job is done.
    ~CatalogueWorker() {
        {
            // The flag changes under the lock so that the thread cannot test it, find it false and
            // go to sleep just as the wake-up call passes.
            std::lock_guard lock(mutex_);
            done_ = true;
            jobs_.clear();
        }
        wake_.notify_one();
        thread_.join();
    }
    // Replacing clears the queue but leaves the running job alone. With A running and B and C
    // waiting, a replacing D leaves A, then D. A job must catch its own exceptions, because one
    // that left the thread function would end the program.
    void Post(std::function<void()> job, bool replacing = false) {
        {
            std::lock_guard lock(mutex_);
            if (replacing)
                jobs_.clear();
            jobs_.push_back(std::move(job));
        }
        wake_.notify_one();
    }

  private:
    void Run() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(mutex_);
                // The condition is tested before sleeping and after each wake-up, so a job posted
                // before the thread got here is found and a spurious wake-up does no harm.
                wake_.wait(lock, [this] { return done_ || !jobs_.empty(); });
                if (done_)
                    return;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            // Runs with the lock released; otherwise Post, called from the window's thread, would
            // block for as long as the job takes.
            job();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool done_ = false;
    std::thread thread_;  // last: it starts once the rest is made
};

// The catalogue as the searches read it, kept open from one search to the next: a store that
// has read the pages before answers at once. Opened again when the file is another one or has
// changed on disk (another path, replaced, written over), so a search never reads a file that
// changed under an open store; what is added meanwhile in the log beside the file a store
// kept open sees by itself. Used on the search thread only.
class CatalogueWindow::SearchStore {
  public:
    // Null when there is no catalogue file yet.
    catalogue::CatalogueStore* For(const std::string& path) {
        // Returns a pointer that stays owned here and is good until the next call of For or
        // Forget. A failed opening throws through to the search job, which reports it.
        struct stat st {};
        // A failed stat also drops the open store, so a catalogue that has been deleted does not
        // go on answering from the old open file.
        if (::stat(path.c_str(), &st) != 0) {
            Forget();
            return nullptr;
        }
        // Device and inode tell a replaced file from the old one; size and modification time, down
        // to the nanosecond, tell one that was written over in place.
        const Identity now{st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
        if (!store_ || path != path_ || !(now == identity_)) {
            // The old store is let go before the new one is opened. If the opening throws, store_
            // is left null and the next search tries again.
            Forget();
            store_ = catalogue::OpenSqliteCatalogue(path, catalogue::OpenMode::Read);
            path_ = path;
            // The identity was taken before the opening. A change that falls between the two makes
            // the next comparison differ, which costs one more opening but does not pass
            // unnoticed.
            identity_ = now;
        }
        return store_.get();
    }
    // The path and the identity may stay as they are, because For looks at the null store first.
    void Forget() { store_.reset(); }

  private:
    struct Identity {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        time_t seconds = 0;
        long nanoseconds = 0;
        // The defaulted comparison covers each field, so a field added to the struct is compared
        // without further work.
        bool operator==(const Identity&) const = default;
    };
    std::unique_ptr<catalogue::CatalogueStore> store_;
    std::string path_;
    Identity identity_;
};

// One volume as plain values, filled on the store thread and handed to the window's thread. Times
// and sizes are kept as numbers so that the table can sort by them; the time carries its display
// text as well.
struct CatalogueWindow::VolumeRow {
    QString label, source, readAt;
    qlonglong readAtSeconds = 0;
    qlonglong entries = 0, bytes = 0;
    // Empty when the store has no figure, which the table shows as a blank cell and not as 0
    // bytes.
    std::optional<qlonglong> fsFree;
};

// The order matters: controls first, since the answers of the workers fill them, and the search
// store before the thread that uses it. Three workers keep a long addition from holding up a
// search or the reading of the volumes. Each job posts its answer back through a queued call with
// this window as context, so the controls are touched on the window's own thread.
CatalogueWindow::CatalogueWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("CatalogueWindow"));
    setWindowTitle(tr("Catalogue"));
    BuildControls();
    storeWorker_ = std::make_unique<CatalogueWorker>();
    searchStore_ = std::make_unique<SearchStore>();
    searchWorker_ = std::make_unique<CatalogueWorker>();
    addWorker_ = std::make_unique<CatalogueWorker>();
    UpdateLook();
}

CatalogueWindow::~CatalogueWindow() {
    // An addition under way ends without a trace; the workers are joined before the controls
    // their answers would fill go.
    stopAdding_ = true;
    // A running search compares its own number with this one and ends once they differ, which
    // keeps the join below short.
    latestSearch_ = 0;
    // An answer that is already queued but not yet delivered is discarded by Qt together with the
    // window, its receiver. The search store is a member and goes after this body, when the search
    // thread has ended.
    addWorker_.reset();
    searchWorker_.reset();
    storeWorker_.reset();
}

// Runs in the constructor before there are workers, so nothing here may start a search. The first
// item put into the volume filter changes its current index; the signal is connected further down,
// after that has happened.
void CatalogueWindow::BuildControls() {
    auto* fileCaption = new QLabel(tr("Catalogue file:"), this);
    fileLabel_ = new QLabel(this);
    fileLabel_->setObjectName(QStringLiteral("CatalogueFileLabel"));
    fileLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    fileLabel_->setAccessibleName(tr("Catalogue file"));
    fileButton_ = new QPushButton(tr("Catalogue &file..."), this);
    fileButton_->setObjectName(QStringLiteral("CatalogueFileButton"));
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(fileCaption);
    fileRow->addWidget(fileLabel_, 1);
    fileRow->addWidget(fileButton_);

    auto* volumesCaption = new QLabel(tr("&Volumes:"), this);
    volumes_ = new QTableWidget(0, 6, this);
    volumes_->setObjectName(QStringLiteral("VolumesTable"));
    volumes_->setHorizontalHeaderLabels(
        {tr("Label"), tr("Source"), tr("Read"), tr("Entries"), tr("Total size"), tr("Free space")});
    volumes_->setSelectionBehavior(QAbstractItemView::SelectRows);
    volumes_->setSelectionMode(QAbstractItemView::SingleSelection);
    volumes_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // With this off, Tab leaves the table for the next control instead of going from cell to cell.
    volumes_->setTabKeyNavigation(false);
    volumes_->verticalHeader()->setVisible(false);
    volumes_->horizontalHeader()->setStretchLastSection(true);
    // No column is marked, so the rows keep the store's order when ShowVolumes turns sorting on,
    // until the user clicks a header.
    volumes_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    volumes_->setAccessibleName(tr("Volumes"));
    volumesCaption->setBuddy(volumes_);

    addFolder_ = new QPushButton(tr("Add f&older..."), this);
    addFolder_->setObjectName(QStringLiteral("AddFolderButton"));
    addSnapshot_ = new QPushButton(tr("Add &snapshot..."), this);
    addSnapshot_->setObjectName(QStringLiteral("AddSnapshotButton"));
    rename_ = new QPushButton(tr("Re&name..."), this);
    rename_->setObjectName(QStringLiteral("RenameButton"));
    remove_ = new QPushButton(tr("&Remove"), this);
    remove_->setObjectName(QStringLiteral("RemoveButton"));
    listVolume_ = new QPushButton(tr("&List this volume"), this);
    listVolume_->setObjectName(QStringLiteral("ListVolumeButton"));
    listVolume_->setToolTip(tr("Puts the volume in the main window's folder box, for Make"));
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {addFolder_, addSnapshot_, rename_, remove_, listVolume_}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);

    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("AddProgress"));
    progress_->setRange(0, 0);  // no measure of how far: the bar only moves
    progress_->setAccessibleName(tr("Progress"));
    progress_->setTextVisible(true);
    stop_ = new QPushButton(tr("S&top"), this);
    stop_->setObjectName(QStringLiteral("StopButton"));
    stop_->setAutoDefault(false);
    auto* progressRow = new QHBoxLayout;
    progressRow->addWidget(progress_, 1);
    progressRow->addWidget(stop_);

    auto* searchCaption = new QLabel(tr("S&earch:"), this);
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("SearchBox"));
    search_->setPlaceholderText(tr("Name patterns, such as report;*.pdf"));
    search_->setAccessibleName(tr("Search"));
    search_->setClearButtonEnabled(true);
    searchCaption->setBuddy(search_);
    auto* filterCaption = new QLabel(tr("I&n:"), this);
    volumeFilter_ = new QComboBox(this);
    volumeFilter_->setObjectName(QStringLiteral("VolumeFilter"));
    volumeFilter_->setAccessibleName(tr("Volume to search"));
    // The search reads the item's data and not its text, so the translated words "All volumes" are
    // never taken for a label.
    volumeFilter_->addItem(tr("All volumes"), QString());
    filterCaption->setBuddy(volumeFilter_);
    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(searchCaption);
    searchRow->addWidget(search_, 1);
    searchRow->addWidget(filterCaption);
    searchRow->addWidget(volumeFilter_);

    results_ = new QTableView(this);
    results_->setObjectName(QStringLiteral("ResultsTable"));
    found_ = new FoundModel({tr("Volume"), tr("Path"), tr("Size"), tr("Time")}, results_);
    results_->setModel(found_);
    results_->setSelectionBehavior(QAbstractItemView::SelectRows);
    results_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    results_->setTabKeyNavigation(false);
    results_->verticalHeader()->setVisible(false);
    results_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    // The engine's order (volume, then path) until the user picks a column.
    results_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // Turning sorting on sorts at once by the header's indicator, so the indicator has to be
    // cleared first.
    results_->setSortingEnabled(true);
    results_->setAccessibleName(tr("Search results"));
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("StatusLabel"));
    status_->setAccessibleName(tr("Status"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fileRow);
    layout->addWidget(volumesCaption);
    layout->addWidget(volumes_, 2);
    layout->addLayout(buttons);
    layout->addLayout(progressRow);
    layout->addLayout(searchRow);
    layout->addWidget(results_, 3);
    layout->addWidget(status_);
    resize(820, 620);

    searchTimer_ = new QTimer(this);
    searchTimer_->setSingleShot(true);
    searchTimer_->setInterval(kSearchDelayMs);
    progressTimer_ = new QTimer(this);
    progressTimer_->setInterval(100);
    // The add thread only stores a count, and this timer shows it ten times a second. A queued
    // call for each progress report could flood the event loop on a large volume.
    connect(progressTimer_, &QTimer::timeout, this, [this] {
        progress_->setFormat(tr("Entries read: %1").arg(qulonglong(entriesAdded_.load())));
    });
    connect(searchTimer_, &QTimer::timeout, this,
            [this] { RunCommand([this] { StartSearch(); }); });
    // Each change restarts the single-shot timer, so several keys taken in one go lead to one
    // search. While the timer runs, Searching() already answers true.
    connect(search_, &QLineEdit::textChanged, searchTimer_, qOverload<>(&QTimer::start));
    connect(volumeFilter_, &QComboBox::currentIndexChanged, this,
            [this] { RunCommand([this] { StartSearch(); }); });
    connect(volumes_, &QTableWidget::itemSelectionChanged, this, [this] { UpdateLook(); });

    connect(fileButton_, &QPushButton::clicked, this,
            Command(this, &CatalogueWindow::CatalogueFileClick));
    connect(addFolder_, &QPushButton::clicked, this,
            Command(this, &CatalogueWindow::AddFolderClick));
    connect(addSnapshot_, &QPushButton::clicked, this,
            Command(this, &CatalogueWindow::AddSnapshotClick));
    connect(rename_, &QPushButton::clicked, this, Command(this, &CatalogueWindow::RenameClick));
    connect(remove_, &QPushButton::clicked, this, Command(this, &CatalogueWindow::RemoveClick));
    connect(listVolume_, &QPushButton::clicked, this,
            Command(this, &CatalogueWindow::ListVolumeClick));
    connect(stop_, &QPushButton::clicked, this, Command(this, &CatalogueWindow::StopClick));
    auto* find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, search_, [this] {
        search_->setFocus();
        search_->selectAll();
    });
    // A plain QWidget, unlike a QDialog, does not close on Escape by itself.
    auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(close, &QShortcut::activated, this, &QWidget::close);

    // Each call places its second control right after its first, so the pairs have to form one
    // chain from top to bottom. Without them Tab would follow the order in which the controls were
    // made.
    setTabOrder(fileButton_, volumes_);
    setTabOrder(volumes_, addFolder_);
    setTabOrder(addFolder_, addSnapshot_);
    setTabOrder(addSnapshot_, rename_);
    setTabOrder(rename_, remove_);
    setTabOrder(remove_, listVolume_);
    setTabOrder(listVolume_, stop_);
    setTabOrder(stop_, search_);
    setTabOrder(search_, volumeFilter_);
    setTabOrder(volumeFilter_, results_);
}

// Reads the setting at each call, for callers without a window. The window's own CataloguePath()
// uses the value its last Refresh loaded.
std::string ChosenCataloguePath() {
    const std::string chosen = LoadCatalogueFile();
    return chosen.empty() ? catalogue::DefaultCataloguePath() : chosen;
}

std::string CatalogueWindow::CataloguePath() const {
    return cataloguePath_.empty() ? catalogue::DefaultCataloguePath() : cataloguePath_;
}

// Both values change on the window's thread alone, so no lock is needed. Store jobs are counted
// and not flagged because one can be posted while another is still unanswered. Searches do not
// count: they leave the buttons enabled.
bool CatalogueWindow::Busy() const {
    return adding_ || storeJobs_ > 0;
}

// True from the first key until the newest search is answered. With searches 4 and 5 started, an
// answer to 4 is ignored and this stays true until 5 has reported, be it rows or a failure.
bool CatalogueWindow::Searching() const {
    return answeredSearch_ != searchGeneration_ || searchTimer_->isActive();
}

// The setting and the volumes are read again on each show, so what changed while the window was
// hidden turns up.
void CatalogueWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    RunCommand([this] { Refresh(); });
}

// Sets the controls from the current state and nothing else, so it has to be called after each
// change of adding_, of storeJobs_ or of the selection. Listing a volume stays possible while busy
// because it needs no more than the label.
void CatalogueWindow::UpdateLook() {
    const bool busy = Busy();
    const bool selected = !SelectedLabel().isEmpty();
    fileButton_->setEnabled(!busy);
    addFolder_->setEnabled(!busy);
    addSnapshot_->setEnabled(!busy);
    rename_->setEnabled(!busy && selected);
    remove_->setEnabled(!busy && selected);
    listVolume_->setEnabled(selected);
    progress_->setVisible(adding_);
    stop_->setVisible(adding_);
    fileLabel_->setText(FromBytes(CataloguePath()));
}

// A selected row yields one item for each of its cells, in an order not relied on here; the one in
// column 0 holds the label. The result is empty when no row is selected.
QString CatalogueWindow::SelectedLabel() const {
    const QList<QTableWidgetItem*> chosen = volumes_->selectedItems();
    for (QTableWidgetItem* item : chosen)
        if (item->column() == 0)
            return item->text();
    return {};
}

void CatalogueWindow::ShowProblem(const QString& storeText) {
    Modal().ShowMessage(tr("Catalogue"),
                        tr("The catalogue cannot be used:") + QLatin1Char('\n') + storeText,
                        MessageIcon::Warning, MessageButtons::Ok);
}

// The job must end by posting an answer that counts storeJobs_ down again, after a failure as
// well. A job that did not would leave the window busy and its buttons disabled.
void CatalogueWindow::RunStoreJob(std::function<void()> job) {
    ++storeJobs_;
    UpdateLook();
    storeWorker_->Post(std::move(job));
}

// Loads the chosen path at once, on the window's thread, and reads the volumes on the store
// thread. Callers that go on to search can therefore count on the new path as soon as this
// returns, though the table is filled later.
void CatalogueWindow::Refresh() {
    cataloguePath_ = LoadCatalogueFile();
    const std::string path = CataloguePath();
    RunStoreJob([this, path] {
        std::vector<VolumeRow> rows;
        QString problem;
        // An exception must not leave the worker's thread, so its text is carried back and shown
        // there.
        try {
            // No file yet is an empty catalogue, not a fault: the first addition makes it.
            if (platform::FileExists(path)) {
                auto store = catalogue::OpenSqliteCatalogue(path, catalogue::OpenMode::Read);
                for (const catalogue::VolumeInfo& v : store->Volumes()) {
                    VolumeRow row;
                    row.label = FromBytes(v.label);
                    row.source = FromBytes(v.source);
                    row.readAtSeconds = v.readAt;
                    row.readAt = CatalogueTimeText(v.readAt);
                    // Files, folders and other entries are added up: 120 files, 14 folders and 1
                    // other make 135 entries.
                    row.entries = qlonglong(v.files + v.folders + v.others);
                    row.bytes = v.bytes;
                    if (v.fsFree)
                        row.fsFree = *v.fsFree;
                    rows.push_back(std::move(row));
                }
            }
        } catch (const std::exception& e) {
            problem = FromBytes(e.what());
        }
        QMetaObject::invokeMethod(
            this,
            [this, rows = std::move(rows), problem] {
                // Counted down before UpdateLook so that the buttons come back on. The message
                // goes last because a modal dialog runs an event loop of its own, and by then
                // table, count and buttons agree.
                --storeJobs_;
                ShowVolumes(rows);
                UpdateLook();
                if (!problem.isEmpty())
                    ShowProblem(problem);
            },
            Qt::QueuedConnection);
    });
}

void CatalogueWindow::ShowVolumes(const std::vector<VolumeRow>& rows) {
    // Taken before the rows are refilled, since a volume may come back at another position; the
    // label is what finds it again.
    const QString selected = SelectedLabel();
    // With sorting on, setting a cell in the sorted column moves its row at once, and the
    // remaining cells for index i would land in a different volume's row.
    volumes_->setSortingEnabled(false);
    volumes_->setRowCount(int(rows.size()));
    for (int i = 0; i < int(rows.size()); ++i) {
        const VolumeRow& r = rows[std::size_t(i)];
        volumes_->setItem(i, 0, TextCell(r.label));
        volumes_->setItem(i, 1, TextCell(r.source));
        volumes_->setItem(i, 2, NumberCell(r.readAt, r.readAtSeconds));
        volumes_->setItem(i, 3, NumberCell(QLocale().toString(r.entries), r.entries));
        volumes_->setItem(i, 4, NumberCell(BytesText(r.bytes), r.bytes));
        // An unknown size gets the number -1, which sorts it below a volume with 0 bytes free.
        volumes_->setItem(
            i, 5,
            r.fsFree ? NumberCell(BytesText(*r.fsFree), *r.fsFree) : NumberCell(QString(), -1));
        if (r.label == selected)
            volumes_->selectRow(i);
    }
    volumes_->setSortingEnabled(true);
    volumes_->resizeColumnsToContents();

    // The filter keeps its choice while that volume is still there.
    const QString filtered = volumeFilter_->currentData().toString();
    // Clearing and filling the box would emit a change of index for each step and start searches
    // nobody asked for. The blocker lasts to the end of the function, so restoring the choice is
    // silent too.
    const QSignalBlocker quiet(volumeFilter_);
    volumeFilter_->clear();
    volumeFilter_->addItem(tr("All volumes"), QString());
    for (const VolumeRow& r : rows)
        volumeFilter_->addItem(r.label, r.label);
    // If the filter stood on "usb" and that volume is gone, findData gives -1 and the filter falls
    // back to item 0. The results on screen belong to the old filter, and because the signal is
    // blocked the search has to be started by hand.
    const int again = volumeFilter_->findData(filtered);
    volumeFilter_->setCurrentIndex(again < 0 ? 0 : again);
    if (again < 0 && !filtered.isEmpty())
        StartSearch();
}

void CatalogueWindow::AddFolderClick() {
    // A second addition would share adding_, stopAdding_ and the entry count with the first, so it
    // is refused even if a click gets through.
    if (Busy())
        return;
    AskAndAdd(currentFolder_ ? currentFolder_() : QString(), false);
}

void CatalogueWindow::AddSnapshotClick() {
    if (Busy())
        return;
    // The choice comes first and the dialog then opens with it filled in; cancelling here ends the
    // command before any dialog is shown.
    const QString chosen =
        Modal().BrowseForFolder(tr("Choose a snapshot or a folder"),
                                {tr("Snapshots (*.json *.json.gz *.gz)"), tr("All files (*)")});
    if (chosen.isEmpty())
        return;
    AskAndAdd(chosen, true);
}

// Shared by folders and snapshots. The dialog lives on the stack, and its connections refer to
// local variables, which is sound because ExecDialog returns before they go out of scope. Nothing
// is started until the dialog has been accepted with a target named.
void CatalogueWindow::AskAndAdd(const QString& target, bool snapshot) {
    TextsDialog dialog(this, snapshot ? tr("Add a snapshot") : tr("Add a folder"));
    QLineEdit* path =
        dialog.AddBox("TargetBox", snapshot ? tr("&Snapshot or folder:") : tr("&Folder:"), target);
    auto* browse = new QPushButton(tr("&Browse..."), &dialog);
    browse->setObjectName(QStringLiteral("BrowseButton"));
    browse->setAutoDefault(false);
    dialog.AddRow(browse);
    // A folder's label is its name unless the user writes another; a snapshot's is its top
    // folder's name, which only the reading finds.
    QLineEdit* label =
        dialog.AddBox("LabelBox", tr("&Label:"),
                      snapshot ? QString() : FromBytes(catalogue::DefaultLabel(ToBytes(target))));
    label->setPlaceholderText(tr("The top folder's name"));
    // QLineEdit emits textEdited for the user's typing but not for setText, so labels filled in by
    // the code do not count as edits. Once the user has typed a label, a change of folder leaves
    // it alone.
    bool labelEdited = false;
    QObject::connect(label, &QLineEdit::textEdited, &dialog,
                     [&labelEdited] { labelEdited = true; });
    QObject::connect(path, &QLineEdit::textChanged, &dialog, [&, snapshot](const QString& text) {
        if (!labelEdited && !snapshot)
            label->setText(FromBytes(catalogue::DefaultLabel(ToBytes(text))));
    });
    // Setting the path from here emits textChanged as typing does, so the label follows a browsed
    // folder too.
    QObject::connect(browse, &QPushButton::clicked, &dialog, [path, snapshot, this] {
        const QString chosen =
            snapshot ? Modal().BrowseForFolder(
                           tr("Choose a snapshot or a folder"),
                           {tr("Snapshots (*.json *.json.gz *.gz)"), tr("All files (*)")})
                     : Modal().BrowseForFolder(tr("Choose a folder"));
        if (!chosen.isEmpty())
            path->setText(chosen);
    });
    if (!Modal().ExecDialog(dialog))
        return;
    // A target of nothing but spaces counts as none and is refused. A blank label is let through
    // and goes on to the addition as it is.
    const QString target2 = path->text().trimmed();
    if (target2.isEmpty()) {
        ShowProblem(tr("No folder or snapshot is named."));
        return;
    }
    StartAdding(ToBytes(target2), ToBytes(label->text().trimmed()));
}

// Puts the window into its adding state, then hands the work to the add thread. The flags are
// reset before the job is posted: a Stop left over from the last addition would end this one at
// once.
void CatalogueWindow::StartAdding(const std::string& target, const std::string& label) {
    adding_ = true;
    stopAdding_ = false;
    entriesAdded_ = 0;
    progress_->setFormat(tr("Entries read: %1").arg(0));
    progressTimer_->start();
    status_->setText(tr("Adding \"%1\"...").arg(FromBytes(target)));
    UpdateLook();
    const std::string path = CataloguePath();
    // Target, label, path and hook are copied into the job, because the caller's strings are gone
    // by the time it runs.
    addWorker_->Post([this, target, label, path, hook = beforeAdding_] {
        bool stopped = false;
        QString error, summary;
        try {
            // Runs on the add thread and inside the try block, so an exception from the hook is
            // reported like a failed addition.
            if (hook)
                hook();
            auto store = catalogue::OpenSqliteCatalogue(path, catalogue::OpenMode::Create);
            catalogue::AddRequest request;
            request.target = target;
            request.label = label;
            // Asked from the add thread while StopClick sets the flag on the window's thread.
            request.stop = [this] { return stopAdding_.load(); };
            request.progress = [this](std::uint64_t entries, const std::string&) {
                entriesAdded_ = entries;
            };
            const catalogue::AddOutcome outcome = catalogue::AddVolume(*store, request);
            stopped = outcome.stopped;
            const catalogue::VolumeInfo& v = outcome.info;
            summary = tr("Added \"%1\": %2 entries")
                          .arg(FromBytes(v.label))
                          .arg(qulonglong(v.files + v.folders + v.others));
            if (outcome.foldersNotRead > 0)
                summary +=
                    QLatin1Char(' ') +
                    tr("(%1 folders could not be read)").arg(qulonglong(outcome.foldersNotRead));
        } catch (const std::exception& e) {
            error = FromBytes(e.what());
        }
        QMetaObject::invokeMethod(
            this, [this, stopped, error, summary] { AddingDone(stopped, error, summary); },
            Qt::QueuedConnection);
    });
}

// Runs on the window's thread once the addition has ended, however it ended. A stop outranks the
// summary in the status line, and an error clears that line and is shown as a message. The volumes
// are read again in each case; the search is repeated only when something was added.
void CatalogueWindow::AddingDone(bool stopped, const QString& error, const QString& summary) {
    adding_ = false;
    progressTimer_->stop();
    status_->setText(stopped           ? tr("Stopped: nothing was added.")
                     : error.isEmpty() ? summary
                                       : QString());
    UpdateLook();
    if (!error.isEmpty())
        ShowProblem(error);
    Refresh();
    if (!stopped && error.isEmpty())
        StartSearch();
}

// Only raises the flag. The addition goes on until it next asks for it, and the window stays busy
// until AddingDone has run.
void CatalogueWindow::StopClick() {
    if (adding_)
        stopAdding_ = true;
}

void CatalogueWindow::RenameClick() {
    const QString from = SelectedLabel();
    if (Busy() || from.isEmpty())
        return;
    TextsDialog dialog(this, tr("Rename a volume"));
    QLineEdit* box = dialog.AddBox("LabelBox", tr("&Label:"), from);
    if (!Modal().ExecDialog(dialog))
        return;
    // A blank or unchanged label ends the command without touching the catalogue file.
    const QString to = box->text().trimmed();
    if (to.isEmpty() || to == from)
        return;
    const std::string path = CataloguePath();
    RunStoreJob([this, path, from = ToBytes(from), to = ToBytes(to)] {
        QString problem;
        try {
            auto store = catalogue::OpenSqliteCatalogue(path, catalogue::OpenMode::Change);
            // A false result means the label was not found, for instance because another program
            // has renamed the volume since the table was filled; it is reported without an
            // exception.
            if (!store->RenameVolume(from, to))
                problem = tr("No volume is labelled \"%1\".").arg(FromBytes(from));
        } catch (const std::exception& e) {
            problem = FromBytes(e.what());
        }
        QMetaObject::invokeMethod(
            this,
            [this, problem] {
                // Counted down before Refresh, which counts its own job up again. The table is
                // read anew after a failure too, so it shows what the file really holds.
                --storeJobs_;
                if (!problem.isEmpty())
                    ShowProblem(problem);
                Refresh();
            },
            Qt::QueuedConnection);
    });
}

void CatalogueWindow::RemoveClick() {
    const QString label = SelectedLabel();
    if (Busy() || label.isEmpty())
        return;
    const MessageAnswer answer = Modal().ShowMessage(
        tr("Confirmation"), tr("Remove the volume \"%1\" from the catalogue?").arg(label),
        MessageIcon::Question, MessageButtons::YesNo);
    if (answer != MessageAnswer::Yes)
        return;
    const std::string path = CataloguePath();
    RunStoreJob([this, path, label = ToBytes(label)] {
        QString problem;
        try {
            auto store = catalogue::OpenSqliteCatalogue(path, catalogue::OpenMode::Change);
            if (!store->RemoveVolume(label))
                problem = tr("No volume is labelled \"%1\".").arg(FromBytes(label));
        } catch (const std::exception& e) {
            problem = FromBytes(e.what());
        }
        QMetaObject::invokeMethod(
            this,
            [this, problem] {
                --storeJobs_;
                if (!problem.isEmpty())
                    ShowProblem(problem);
                Refresh();
                // The results may still list entries of the removed volume, so the search is run
                // again.
                StartSearch();
            },
            Qt::QueuedConnection);
    });
}

void CatalogueWindow::ListVolumeClick() {
    const QString label = SelectedLabel();
    if (label.isEmpty())
        return;
    if (listAction_)
        listAction_(FromBytes(catalogue::VolumeSpelling(ToBytes(label))));
}

// Only the setting is written here; the window takes up the new path when Refresh loads it back.
// If saving fails, the command ends early and the window keeps its present catalogue.
void CatalogueWindow::CatalogueFileClick() {
    if (Busy())
        return;
    FileDialogOptions options;
    options.title = tr("Catalogue file");
    options.nameFilters = {tr("Catalogues (*.sqlite)"), tr("All files (*)")};
    options.defaultSuffix = QStringLiteral("sqlite");
    options.initialFile = FromBytes(CataloguePath());
    // An existing catalogue is opened, a new name makes one at the first addition.
    options.overwritePrompt = false;
    const std::optional<QString> chosen = Modal().GetSaveFileName(options);
    if (!chosen)
        return;
    // The default file is kept as no choice, so it follows XDG_DATA_HOME.
    std::string file = ToBytes(*chosen);
    if (file == catalogue::DefaultCataloguePath())
        file.clear();
    try {
        SaveCatalogueFile(file);
    } catch (const RegistryError& error) {
        QString text = FromBytes(error.what());
        if (!error.Reason().empty())
            text += QLatin1Char('\n') + FromBytes(error.Reason());
        Modal().ShowError(text);
        return;
    }
    // Refresh has to come first: it sets the path before it returns, and StartSearch copies that
    // path into its job.
    Refresh();
    StartSearch();
}

// Gives each search a number. Work on the search thread is dropped once latestSearch_ has moved
// on, and an answer that reaches the window is dropped if its number is no longer
// searchGeneration_. Old results therefore cannot overwrite newer ones, in whatever order the
// threads get on.
void CatalogueWindow::StartSearch() {
    // A search started by the filter or by a command already uses the current text, so a timer
    // still waiting would only repeat it.
    searchTimer_->stop();
    const std::uint64_t generation = ++searchGeneration_;
    latestSearch_ = generation;
    const QString text = search_->text().trimmed();
    // An empty box is answered on the spot. The number has gone up all the same, so a search still
    // running ends and its rows do not appear in the cleared table.
    if (text.isEmpty()) {
        answeredSearch_ = generation;
        ShowResults({});
        status_->clear();
        return;
    }
    catalogue::FindQuery query;
    query.patterns = ToBytes(text);
    query.volume = ToBytes(volumeFilter_->currentData().toString());
    // A search still running when a newer one comes (or the window goes) ends early: one-letter
    // patterns look at every name and would hold the newer search back for seconds.
    query.stop = [this, generation] { return latestSearch_ != generation; };
    const std::string path = CataloguePath();
    searchWorker_->Post(
        [this, generation, query, path] {
            // A newer search has come: this one's answer would be thrown away.
            if (latestSearch_ != generation)
                return;
            std::vector<catalogue::FoundEntry> rows;
            std::size_t count = 0;
            bool shownEarly = false;
            QString problem;
            try {
                // Without a catalogue file there is no store; the count stays 0 and the status
                // reads as a search that found nothing.
                if (catalogue::CatalogueStore* store = searchStore_->For(path)) {
                    const bool whole = store->FindEach(query, [&](const catalogue::FoundView& f) {
                        ++count;
                        if (rows.size() < kMaxShownResults) {
                            // Volume and path are copied into strings of their own, because the
                            // rows outlive this callback and travel to the window's thread.
                            rows.push_back({std::string(f.volume), std::string(f.path), f.kind,
                                            f.size, f.write});
                        } else if (!shownEarly) {
                            // There are more than the table holds: its rows are known, and
                            // are shown while the rest is counted.
                            shownEarly = true;
                            // Reached at entry 10,001, when the table's share is complete. A
                            // search that finds exactly 10,000 does not come here and is shown
                            // whole by the final answer.
                            QMetaObject::invokeMethod(
                                this,
                                [this, generation, rows = std::move(rows)]() mutable {
                                    if (generation != searchGeneration_)
                                        return;
                                    ShowResults(std::move(rows));
                                    status_->setText(
                                        tr("More than %1 found, counting...")
                                            .arg(QLocale().toString(qlonglong(kMaxShownResults))));
                                },
                                Qt::QueuedConnection);
                            rows = {};
                        }
                        return true;
                    });
                    // FindEach returns false when the stop function ended it. No answer is posted
                    // then, since the newer search brings its own.
                    if (!whole)
                        return;  // a newer search stopped it
                }
            } catch (const std::exception& e) {
                problem = FromBytes(e.what());
                // After a failure the open store is not kept; the next search opens the file
                // afresh.
                searchStore_->Forget();
            }
            QMetaObject::invokeMethod(
                this,
                [this, generation, rows = std::move(rows), count, shownEarly, problem]() mutable {
                    // Tested again on the window's thread, because a newer search may have begun
                    // while this answer waited in the queue.
                    if (generation != searchGeneration_)
                        return;
                    answeredSearch_ = generation;
                    // A failure can come after the first rows were already shown; they are
                    // removed, so no partial list stands beside the message.
                    if (!problem.isEmpty()) {
                        ShowResults({});
                        status_->setText(tr("The search failed: %1").arg(problem));
                        return;
                    }
                    if (!shownEarly)
                        ShowResults(std::move(rows));
                    // 250 matches read "250 found"; 25,000 read as 25,000 found with the first
                    // 10,000 shown, the digits grouped as the locale has them.
                    status_->setText(
                        shownEarly ? tr("%1 found, the first %2 shown")
                                         .arg(QLocale().toString(qlonglong(count)))
                                         .arg(QLocale().toString(qlonglong(kMaxShownResults)))
                                   : tr("%1 found").arg(QLocale().toString(qlonglong(count))));
                },
                Qt::QueuedConnection);
        },
        true);
}

// The list is moved on to the model, which spares a copy of up to 10,000 rows.
void CatalogueWindow::ShowResults(std::vector<catalogue::FoundEntry> found) {
    found_->SetEntries(std::move(found));
}

}  // namespace vellicor::ui
