// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/compare/compare_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QSortFilterProxyModel>
#include <QStringList>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <ctime>
#include <exception>
#include <vector>

#include "compare/compare.h"
#include "compare/compare_report.h"
#include "listing/git_ignore.h"
#include "platform/folder_source.h"
#include "platform/text.h"
#include "run/input_checks.h"
#include "run/results_file.h"
#include "snapshot/snapshot.h"
#include "ui/common/form_scale.h"
#include "ui/common/locale_bytes.h"
#include "ui/common/translations.h"
#include "ui/modal/command_boundary.h"
#include "ui/modal/modal_interaction.h"

namespace vellicor::ui {

namespace {

// A count or a number of bytes with its sign; nothing for zero, which is no change.
QString Signed(std::int64_t value) {
    if (value == 0)
        return {};
    // The digits are made from the magnitude and the sign is put in front, so a gain gets its "+"
    // too: 1234 becomes "+1,234" under an English locale.
    const QString digits = QLocale().toString(static_cast<qlonglong>(value < 0 ? -value : value));
    return (value < 0 ? QStringLiteral("-") : QStringLiteral("+")) + digits;
}

// "+2 / -1": what was added and what was removed, each only when not zero.
QString PlusMinus(std::int64_t added, std::int64_t removed) {
    // Both counts come in as positive numbers and the removed one is negated for Signed. 0 and 3
    // give "-3", and two zeros give an empty text, which leaves the cell blank.
    QStringList parts;
    if (added != 0)
        parts << Signed(added);
    if (removed != 0)
        parts << Signed(-removed);
    return parts.join(QStringLiteral(" / "));
}

// The size an entry changed by: a file's own sizes, a folder's bytes gained less those lost; a
// move changes no size.
std::int64_t SizeChange(const compare::ChangeNode& node) {
    using compare::Change;
    // A folder that gained 500 bytes and lost 200 shows +300 here, while its bytes column shows
    // both numbers.
    if (node.IsFolder() || node.change == Change::None)
        return node.deltas.bytesGained - node.deltas.bytesLost;
    switch (node.change) {
        case Change::Added:
            return node.newSize;
        case Change::Removed:
            return -node.oldSize;
        case Change::Changed:
            // A difference needs both sizes. With one of them unknown the result is 0, which
            // Signed shows as no change, instead of a number made from half the facts.
            return node.hasOldSize && node.hasNewSize ? node.newSize - node.oldSize : 0;
        default:
            return 0;
    }
}

QString ChangeText(const compare::ChangeNode& node) {
    using compare::Change;
    switch (node.change) {
        case Change::None:
            return {};
        case Change::Added:
            return TCompareWindow::tr("added");
        case Change::Removed:
            return TCompareWindow::tr("removed");
        case Change::Moved:
            return node.movedHere ? TCompareWindow::tr("moved from %1").arg(FromBytes(node.moved))
                                  : TCompareWindow::tr("moved to %1").arg(FromBytes(node.moved));
        case Change::Changed:
            break;
    }
    // changedIn is a set of bits, so several reasons can hold at once and are listed together. For
    // a changed type, oldFolder says which way it went.
    QStringList what;
    if (node.changedIn & compare::kType)
        what << (node.oldFolder ? TCompareWindow::tr("folder became a file")
                                : TCompareWindow::tr("file became a folder"));
    if (node.changedIn & compare::kSize)
        what << TCompareWindow::tr("size");
    if (node.changedIn & compare::kTime)
        what << TCompareWindow::tr("time");
    //: A changed entry and what changed in it ("size, time").
    return TCompareWindow::tr("changed: %1").arg(what.join(QStringLiteral(", ")));
}

// Where the report goes: the formats of a listing that hold a report (not ncdu's export nor the
// mtree manifest).
std::vector<ListingFormat> ReportFormats() {
    std::vector<ListingFormat> formats;
    for (const ListingFormatInfo& info : kListingFormats)
        if (HoldsReports(info.format))
            formats.push_back(info.format);
    return formats;
}

QString FilterOf(ListingFormat format) {
    return QCoreApplication::translate(kListingFormatContext, InfoOf(format).filter);
}

// The line end of each format in a file, as vellicor-cli writes the report into one.
std::string LineEndOf(ListingFormat format) {
    return format == ListingFormat::Text || format == ListingFormat::Csv ? "\r\n" : "\n";
}

}  // namespace

// ---- The model -------------------------------------------------------------------------------

void ChangeTreeModel::SetComparison(std::shared_ptr<const compare::Comparison> comparison) {
    // Indexes carry raw pointers to nodes of the tree that comparison_ keeps alive. The exchange
    // therefore happens inside a model reset, which makes the view and the sort model drop their
    // indexes into the former tree.
    beginResetModel();
    comparison_ = std::move(comparison);
    rows_.clear();
    if (comparison_ && comparison_->root) {
        // Walks the tree with a stack of its own, so deep folders cost no call depth. Each node's
        // position among its siblings is noted, because a node knows its parent but not its own
        // row, and the parent's row is what parent() must give Qt.
        std::vector<const compare::ChangeNode*> stack{comparison_->root.get()};
        rows_[comparison_->root.get()] = 0;
        while (!stack.empty()) {
            const compare::ChangeNode* node = stack.back();
            stack.pop_back();
            for (std::size_t i = 0; i < node->children.size(); ++i) {
                rows_[node->children[i].get()] = static_cast<int>(i);
                stack.push_back(node->children[i].get());
            }
        }
    }
    endResetModel();
}

const compare::ChangeNode* ChangeTreeModel::NodeOf(const QModelIndex& index) const {
    return index.isValid() ? static_cast<const compare::ChangeNode*>(index.internalPointer())
                           : nullptr;
}

// Makes an index for a node known by pointer alone, with the row looked up in rows_. A null node,
// or one that is not in the present tree, gives an invalid index, which Qt reads as the top level.
QModelIndex ChangeTreeModel::IndexOf(const compare::ChangeNode* node, int column) const {
    if (!node)
        return {};
    const auto found = rows_.find(node);
    return found == rows_.end()
               ? QModelIndex()
               : createIndex(found->second, column, const_cast<compare::ChangeNode*>(node));
}

QModelIndex ChangeTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (!comparison_ || !comparison_->root || column < 0 || column >= kColumnCount || row < 0)
        return {};
    // The top level has exactly one row, the root of the comparison; everything else hangs below
    // it.
    if (!parent.isValid())
        return row == 0 ? IndexOf(comparison_->root.get(), column) : QModelIndex();
    const compare::ChangeNode* node = NodeOf(parent);
    if (static_cast<std::size_t>(row) >= node->children.size())
        return {};
    return createIndex(row, column, node->children[static_cast<std::size_t>(row)].get());
}

// A node without a parent gives an invalid index, so the root lies at the top level. Column 0 is
// used because rowCount reports children for that column alone.
QModelIndex ChangeTreeModel::parent(const QModelIndex& child) const {
    const compare::ChangeNode* node = NodeOf(child);
    return node ? IndexOf(node->parent, 0) : QModelIndex();
}

int ChangeTreeModel::rowCount(const QModelIndex& parent) const {
    if (!comparison_ || !comparison_->root)
        return 0;
    if (!parent.isValid())
        return 1;
    // By Qt's convention the children hang on the first column; the other cells of a row have
    // none.
    if (parent.column() != 0)
        return 0;
    return static_cast<int>(NodeOf(parent)->children.size());
}

int ChangeTreeModel::columnCount(const QModelIndex&) const {
    return kColumnCount;
}

QVariant ChangeTreeModel::data(const QModelIndex& index, int role) const {
    const compare::ChangeNode* node = NodeOf(index);
    if (!node)
        return {};
    const compare::Deltas& d = node->deltas;
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
            case kName:
                return FromBytes(node->name);
            case kChange:
                return ChangeText(*node);
            case kSizeChange:
                return Signed(SizeChange(*node));
            case kFiles:
                return PlusMinus(d.filesAdded, d.filesRemoved);
            case kFolders:
                return PlusMinus(d.foldersAdded, d.foldersRemoved);
            case kBytes:
                return PlusMinus(d.bytesGained, d.bytesLost);
            default:
                return {};
        }
    }
    // The sort model asks through this role, since the displayed texts would sort as words. A cell
    // that shows "+2 / -1" sorts as 3, and a size change of -500 comes before one of +10.
    if (role == kSortRole) {
        // The counted columns sort by how much changed, the size change by its sign too.
        switch (index.column()) {
            case kName:
                return FromBytes(node->name);
            case kChange:
                return static_cast<int>(node->change);
            case kSizeChange:
                return static_cast<qlonglong>(SizeChange(*node));
            case kFiles:
                return static_cast<qlonglong>(d.filesAdded + d.filesRemoved);
            case kFolders:
                return static_cast<qlonglong>(d.foldersAdded + d.foldersRemoved);
            case kBytes:
                return static_cast<qlonglong>(d.bytesGained + d.bytesLost);
            default:
                return {};
        }
    }
    // Relies on the order of the column constants: from kSizeChange on the cells hold numbers, and
    // the two text columns before it keep the default alignment.
    if (role == Qt::TextAlignmentRole && index.column() >= kSizeChange)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant ChangeTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
        case kName:
            return TCompareWindow::tr("Name");
        case kChange:
            return TCompareWindow::tr("Change");
        case kSizeChange:
            return TCompareWindow::tr("Size change");
        case kFiles:
            return TCompareWindow::tr("Files +/-");
        case kFolders:
            return TCompareWindow::tr("Folders +/-");
        case kBytes:
            return TCompareWindow::tr("Bytes gained/lost");
        default:
            return {};
    }
}

// ---- The sort -------------------------------------------------------------------------------

bool ChangeSortModel::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    // The type of the sort value picks the way to compare: the name column gives a text, which
    // goes through the collator, and the other columns give numbers.
    const QVariant a = left.data(ChangeTreeModel::kSortRole);
    const QVariant b = right.data(ChangeTreeModel::kSortRole);
    int order = 0;
    if (a.typeId() == QMetaType::QString) {
        order = collator_.compare(a.toString(), b.toString());
    } else {
        const qlonglong x = a.toLongLong(), y = b.toLongLong();
        order = x < y ? -1 : (x > y ? 1 : 0);
    }
    if (order != 0)
        return order < 0;
    // Ties keep the comparison's own order either way (Qt asks with the sides swapped for a
    // descending sort), so a sort never depends on the one before it.
    return sortOrder() == Qt::AscendingOrder ? left.row() < right.row() : left.row() > right.row();
}

// ---- The comparison's work -------------------------------------------------------------------

namespace {

// Why a comparison was not made.
enum class Fault { None, Check, NoNew, Snapshot, NoTime, Opening };

}  // namespace

// What the worker is given and what it gives back; the window owns it, the worker reads and
// fills it until it ends.
struct TCompareWindow::Job {
    // A copy taken when the comparison starts, so a change of the main window's options during the
    // run does not reach the worker.
    RunOptionValues options;
    FolderSourceFactory sources;
    std::string oldGiven, newGiven;  // newGiven empty: the folder the old snapshot was made from

    Fault fault = Fault::None;
    bool newSideFault = false;  // the new side's, else the old side's (or none's)
    InputCheck check;           // Fault::Check
    std::string faultText;      // the engine's words (Snapshot, Opening), or the file (NoTime)
    std::shared_ptr<compare::Comparison> comparison;  // null after a fault or a stop
    std::string newName;                              // the new side as compared
    // Set when something is thrown on the worker's thread; Finished throws it again on the
    // window's thread.
    std::exception_ptr failure;

    std::atomic<std::uint64_t> entries{0};
    std::mutex mutex;  // guards the notices, which come from the sides' threads
    std::vector<platform::Message> notices;
    std::vector<std::string> plainNotices;
};

namespace {

// The sides' host: counts the merged entries for the progress and keeps the engine's notices.
class JobHost final : public RunHost {
  public:
    // The host owns nothing. Its references point into the Job, so the Job must outlive it; the
    // worker's own shared pointer sees to that.
    JobHost(std::atomic<std::uint64_t>& entries, std::mutex& mutex,
            std::vector<platform::Message>& notices, std::vector<std::string>& plainNotices)
        : entries_(entries), mutex_(mutex), notices_(notices), plainNotices_(plainNotices) {}
    bool OptionsFixed() const override { return true; }
    // Relaxed order is enough, as the number is shown to the user and no other data is read on the
    // strength of it.
    void BeforeEntry() override { entries_.fetch_add(1, std::memory_order_relaxed); }
    void NoticeMessage(const platform::Message& message) override {
        const std::lock_guard<std::mutex> lock(mutex_);
        notices_.push_back(message);
    }
    void Notice(const std::string& text) override {
        const std::lock_guard<std::mutex> lock(mutex_);
        plainNotices_.push_back(text);
    }

  private:
    std::atomic<std::uint64_t>& entries_;
    std::mutex& mutex_;
    std::vector<platform::Message>& notices_;
    std::vector<std::string>& plainNotices_;
};

// One side with everything that keeps it readable. side.source borrows the pointer that source
// owns, so this must live until Compare has returned. Members are destroyed in reverse order,
// which ends the source before the snapshot it may have been made from.
struct OpenedSide {
    std::unique_ptr<snapshot::Snapshot> snapshot;
    std::unique_ptr<platform::FolderSource> source;
    compare::Side side;
};

}  // namespace

// ---- The window ------------------------------------------------------------------------------

TCompareWindow::TCompareWindow(QWidget* parent, std::function<RunOptionValues()> options)
    : QWidget(parent, Qt::Window), options_(std::move(options)), sourceFactory_([] {
          // Sizes and times of every entry are compared, so they are read ahead too.
          platform::FolderSourceOptions reading;
          reading.entryFacts = true;
          return platform::MakePosixFolderSource(reading);
      }) {
    // The controls must exist before IdleLook, which sets their state.
    setObjectName(QStringLiteral("CompareWindow"));
    setWindowTitle(tr("Compare"));
    BuildControls();
    IdleLook();
}

TCompareWindow::~TCompareWindow() {
    // A comparison still running is stopped; its end is not awaited by the event loop.
    stop_ = true;
    // The thread uses this window's members, so it must have ended before they go; destroying a
    // std::thread that is still joinable would also terminate the program. A queued call of
    // Finished that has not run yet is dropped by Qt together with the window.
    if (worker_.joinable())
        worker_.join();
}

void TCompareWindow::BuildControls() {
    const double s = FormScale(this);

    OldLabel = new QLabel(tr("&Old:"), this);
    OldLabel->setObjectName(QStringLiteral("OldLabel"));
    OldEdit = new QLineEdit(this);
    OldEdit->setObjectName(QStringLiteral("OldEdit"));
    // A line edit takes 32767 characters by default and cuts off what is longer; a long path must
    // arrive whole.
    OldEdit->setMaxLength(std::numeric_limits<int>::max());
    OldEdit->setPlaceholderText(tr("A folder or a snapshot"));
    OldEdit->setAccessibleName(tr("Old side"));
    OldLabel->setBuddy(OldEdit);
    OldBrowse = new QPushButton(tr("Choose..."), this);
    OldBrowse->setObjectName(QStringLiteral("OldBrowse"));
    OldBrowse->setAccessibleName(tr("Choose the old side"));
    OldBrowse->setToolTip(OldBrowse->accessibleName());
    OldBrowse->setAutoDefault(false);

    NewLabel = new QLabel(tr("&New:"), this);
    NewLabel->setObjectName(QStringLiteral("NewLabel"));
    NewEdit = new QLineEdit(this);
    NewEdit->setObjectName(QStringLiteral("NewEdit"));
    NewEdit->setMaxLength(std::numeric_limits<int>::max());
    NewEdit->setPlaceholderText(tr("Empty: the folder the old snapshot was made from"));
    NewEdit->setAccessibleName(tr("New side"));
    NewLabel->setBuddy(NewEdit);
    NewBrowse = new QPushButton(tr("Choose..."), this);
    NewBrowse->setObjectName(QStringLiteral("NewBrowse"));
    NewBrowse->setAccessibleName(tr("Choose the new side"));
    NewBrowse->setToolTip(NewBrowse->accessibleName());
    NewBrowse->setAutoDefault(false);

    OptionsNote = new QLabel(
        tr("Both sides are read with the main window's options (file types, names, levels, "
           "exclusions, .gitignore, file date), taken when Compare starts."),
        this);
    OptionsNote->setObjectName(QStringLiteral("OptionsNote"));
    OptionsNote->setWordWrap(true);

    CompareButton = new QPushButton(tr("&Compare"), this);
    CompareButton->setObjectName(QStringLiteral("CompareButton"));
    CompareButton->setDefault(true);
    StopButton = new QPushButton(tr("S&top"), this);
    StopButton->setObjectName(QStringLiteral("StopButton"));
    StopButton->setAutoDefault(false);
    Progress = new QProgressBar(this);
    Progress->setObjectName(QStringLiteral("Progress"));
    Progress->setAccessibleName(tr("Progress"));
    Progress->setRange(0, 0);  // no measure of how far: the bar only moves
    Progress->setTextVisible(false);
    StatusLabel = new QLabel(this);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    StatusLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    model_ = new ChangeTreeModel(this);
    // The view sees the sort model and not the tree model, so an index from the view has to pass
    // through mapToSource before NodeOf can read its node.
    sorted_ = new ChangeSortModel(this);
    sorted_->setObjectName(QStringLiteral("SortedChanges"));
    sorted_->setSourceModel(model_);
    ChangeTree = new QTreeView(this);
    ChangeTree->setObjectName(QStringLiteral("ChangeTree"));
    ChangeTree->setAccessibleName(tr("Changes"));
    ChangeTree->setModel(sorted_);
    ChangeTree->setSortingEnabled(true);
    // Must follow setSortingEnabled, which itself sorts at once by the header's current column.
    ChangeTree->sortByColumn(-1, Qt::AscendingOrder);  // the comparison's own order at first
    // Lets the view take one row's height for all rows instead of measuring each, which matters
    // with many changes.
    ChangeTree->setUniformRowHeights(true);
    ChangeTree->header()->setSectionResizeMode(QHeaderView::Interactive);
    ChangeTree->header()->resizeSection(ChangeTreeModel::kName, Scaled(s, 260));
    ChangeTree->header()->resizeSection(ChangeTreeModel::kChange, Scaled(s, 200));

    SaveButton = new QPushButton(tr("Save &report..."), this);
    SaveButton->setObjectName(QStringLiteral("SaveButton"));
    SaveButton->setAutoDefault(false);
    CloseButton = new QPushButton(tr("C&lose"), this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    CloseButton->setAutoDefault(false);

    ProgressTimer = new QTimer(this);
    ProgressTimer->setObjectName(QStringLiteral("ProgressTimer"));
    ProgressTimer->setInterval(100);  // the count is drawn again at most ten times a second

    auto* sides = new QGridLayout;
    sides->addWidget(OldLabel, 0, 0);
    sides->addWidget(OldEdit, 0, 1);
    sides->addWidget(OldBrowse, 0, 2);
    sides->addWidget(NewLabel, 1, 0);
    sides->addWidget(NewEdit, 1, 1);
    sides->addWidget(NewBrowse, 1, 2);
    auto* run = new QHBoxLayout;
    run->addWidget(CompareButton);
    run->addWidget(StopButton);
    run->addWidget(Progress, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(StatusLabel, 1);
    bottom->addWidget(SaveButton);
    bottom->addWidget(CloseButton);
    auto* whole = new QVBoxLayout(this);
    whole->addLayout(sides);
    whole->addWidget(OptionsNote);
    whole->addLayout(run);
    whole->addWidget(ChangeTree, 1);
    whole->addLayout(bottom);
    // Designed at 120 pixels per inch: at 96 and a device pixel ratio of 1 the scale is 0.8, and
    // the window opens at 720 by 480.
    resize(Scaled(s, 900), Scaled(s, 600));

    // Each call puts its second control right after its first, so the pairs must stay in the order
    // of the walk. A new control has to be linked in between its neighbours here.
    setTabOrder(OldEdit, OldBrowse);
    setTabOrder(OldBrowse, NewEdit);
    setTabOrder(NewEdit, NewBrowse);
    setTabOrder(NewBrowse, CompareButton);
    setTabOrder(CompareButton, StopButton);
    setTabOrder(StopButton, ChangeTree);
    setTabOrder(ChangeTree, SaveButton);
    setTabOrder(SaveButton, CloseButton);

    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Esc stops a running comparison, else closes the window.
    connect(escape, &QShortcut::activated, this, [this] {
        if (Busy())
            StopClick();
        else
            close();
    });
    connect(CompareButton, &QPushButton::clicked, this,
            Command(this, &TCompareWindow::CompareClick));
    connect(StopButton, &QPushButton::clicked, this, Command(this, &TCompareWindow::StopClick));
    connect(SaveButton, &QPushButton::clicked, this, Command(this, &TCompareWindow::SaveClick));
    connect(OldBrowse, &QPushButton::clicked, this, Command(this, &TCompareWindow::BrowseOldClick));
    connect(NewBrowse, &QPushButton::clicked, this, Command(this, &TCompareWindow::BrowseNewClick));
    connect(CloseButton, &QPushButton::clicked, this, &QWidget::close);
    connect(ProgressTimer, &QTimer::timeout, this, &TCompareWindow::ShowProgress);
}

// Goes with IdleLook, which undoes it. Save is off during a run too, since SaveClick does nothing
// while the window is busy.
void TCompareWindow::BusyLook() {
    CompareButton->setEnabled(false);
    SaveButton->setEnabled(false);
    StopButton->setEnabled(true);
    Progress->setVisible(true);
    StatusLabel->setText(tr("Entries compared: %1").arg(0));
    ProgressTimer->start();
    // Compare, which may have had the focus, has just been disabled and cannot keep it. Stop takes
    // over, and has to be enabled before it can.
    StopButton->setFocus();
}

void TCompareWindow::IdleLook() {
    ProgressTimer->stop();
    Progress->setVisible(false);
    StopButton->setEnabled(false);
    CompareButton->setEnabled(true);
    // An earlier result can still be saved after a run that failed or was stopped before it
    // compared anything. Finished calls this before it stores a new result, and so enables the
    // button itself afterwards.
    SaveButton->setEnabled(result_ != nullptr);
}

// Gives 0 when no job is held, so also after a finished run: Finished takes the job out of the
// window.
std::uint64_t TCompareWindow::EntriesCompared() const {
    return job_ ? job_->entries.load(std::memory_order_relaxed) : 0;
}

void TCompareWindow::ShowProgress() {
    if (job_)
        StatusLabel->setText(tr("Entries compared: %1")
                                 .arg(QLocale().toString(static_cast<qulonglong>(
                                     job_->entries.load(std::memory_order_relaxed)))));
}

void TCompareWindow::Inform(const QString& text) {
    Modal().ShowMessage(tr("Information"), text, MessageIcon::Information, MessageButtons::Ok);
}

// A snapshot is proposed as the old side, any other path as the new one. The box's former text is
// replaced and the other box is left alone.
void TCompareWindow::SuggestSide(const QString& path, bool snapshot) {
    (snapshot ? OldEdit : NewEdit)->setText(path);
}

void TCompareWindow::BrowseOldClick() {
    const QString chosen = Modal().BrowseForFolder(tr("Choose the old side"), SnapshotFilters());
    // An empty answer means nothing was chosen, and what the box held stays.
    if (!chosen.isEmpty())
        OldEdit->setText(chosen);
}

void TCompareWindow::BrowseNewClick() {
    const QString chosen = Modal().BrowseForFolder(tr("Choose the new side"), SnapshotFilters());
    if (!chosen.isEmpty())
        NewEdit->setText(chosen);
}

QStringList TCompareWindow::SnapshotFilters() {
    // A snapshot is told by its content (gzip'ed or not), so any file may be picked.
    return {tr("Snapshots (*.json *.json.gz *.gz)"), tr("All files(*)")};
}

// Just raises the flag and returns. The window keeps its busy look until the worker has noticed,
// ended and had Finished called.
void TCompareWindow::StopClick() {
    if (Busy())
        stop_ = true;
}

void TCompareWindow::closeEvent(QCloseEvent* event) {
    // Closing ends the work: nobody would see its end.
    stop_ = true;
    // The thread is not awaited here, so closing does not block; Finished or the destructor joins
    // it. The flag stays raised until the next CompareClick lowers it.
    QWidget::closeEvent(event);
}

namespace {

// A side as given: a folder, or a file taken for a snapshot, held against the run's options.
// Fault::None when it can be compared; else why not, with the check or the engine's words.
Fault PrepareSide(const std::string& given, const RunOptionValues& options,
                  const TCompareWindow::FolderSourceFactory& sources, const std::atomic<bool>& stop,
                  OpenedSide& opened, InputCheck& check, std::string& text) {
    // As the main window's Make: a snapshot file or a folder, and no other file.
    const bool isSnapshot = snapshot::NamesSnapshotFile(given);
    // Whether the side is a snapshot is settled first, because it decides what the check lets
    // through: a file is accepted for a snapshot, and for anything else the path must be a folder.
    check = CheckRunInput(given, std::string(), false,
                          isSnapshot ? FolderInput::FolderOrFile : FolderInput::FolderOnly);
    if (!check.ok())
        return Fault::Check;
    if (!isSnapshot) {
        opened.source = sources();
        opened.side.path = given;
        // A borrowed pointer; opened keeps the source alive.
        opened.side.source = opened.source.get();
        return Fault::None;
    }
    // A comparison shows no folder's time, so only the files' time is asked of the snapshot.
    RunOptionValues asked = options;
    // Changes the copy alone. The checks of the time further down still go by the caller's
    // options.
    asked.Filedate = false;
    opened.snapshot = snapshot::ReadSnapshotFor(given, asked, text, &stop);
    // Null is reported as Fault::Snapshot whatever the reason. When the user has asked for a stop,
    // Finished says that instead of showing the text.
    if (!opened.snapshot)
        return Fault::Snapshot;
    const auto& kept = opened.snapshot->facts().fileTime;
    // kept may be empty, and an empty value is unequal to every time, so a snapshot without times
    // fails here as well as one with another kind of time. This matters just when the file date is
    // asked for; without it the side goes on and is marked below.
    if (options.Filedate && kept != compare::ComparedTime(options)) {
        text = given;
        return Fault::NoTime;
    }
    opened.source = opened.snapshot->MakeSource();
    // The folder the snapshot was made from, not the snapshot file's own path. CompareClick's
    // worker uses it as the new side when the user named none.
    opened.side.path = std::string(opened.snapshot->RootName());
    opened.side.source = opened.source.get();
    // With the file date asked for, this is true whenever the line is reached. Without it, it is
    // true if the snapshot happens to keep the time the options would compare, and false
    // otherwise.
    opened.side.times = kept && *kept == compare::ComparedTime(options);
    return Fault::None;
}

}  // namespace

void TCompareWindow::CompareClick() {
    if (Busy())
        return;
    // The boxes are read here, on the window's thread, because widgets must not be touched from
    // the worker.
    const std::string oldGiven = ToBytes(OldEdit->text().trimmed());
    const std::string newGiven = ToBytes(NewEdit->text().trimmed());
    // The options once, as the sides will both be read with them.
    const RunOptionValues options = options_();
    for (const InputCheck& check :
         {CheckExcludeInput(options.Exclude), CheckGitignoreInput(options.Gitignore)}) {
        // The first input that fails ends the command before any job or thread exists, so the
        // window stays idle and the last result stays in place.
        if (!check.ok()) {
            Inform(Translated(check.translatable));
            return;
        }
    }

    // Shared between the window, which reads the count for the progress, and the thread, whose
    // lambda holds a copy of the pointer. The Job thus lasts until both are done with it.
    auto job = std::make_shared<Job>();
    job->options = options;
    job->oldGiven = oldGiven;
    job->newGiven = newGiven;
    job->sources = sourceFactory_;
    job_ = job;
    // An earlier stop, or closing the window, leaves the flag raised. It is lowered before the
    // thread starts, or the new run would end at once.
    stop_ = false;
    BusyLook();
    // Assigning to a thread that is still joinable would terminate the program, so the last run
    // must have been joined; Finished does that.
    worker_ = std::thread([this, job] {
        try {
            Job& j = *job;
            // Local to the try block, so that both sides are destroyed on the way to the catch as
            // well, before the window hears of the end.
            OpenedSide oldSide, newSide;
            // The old side is opened first, because an empty new side takes its folder from the
            // old snapshot.
            j.fault =
                PrepareSide(j.oldGiven, j.options, j.sources, stop_, oldSide, j.check, j.faultText);
            if (j.fault == Fault::None) {
                // Without a new side, the snapshot names the folder it was made from.
                j.newName = j.newGiven.empty() ? oldSide.side.path : j.newGiven;
                // Without a snapshot on the old side there is no recorded folder to fall back on,
                // and comparing the old folder with itself would tell nothing.
                if (j.newGiven.empty() && !oldSide.snapshot)
                    j.fault = Fault::NoNew;
                else
                    j.fault = PrepareSide(j.newName, j.options, j.sources, stop_, newSide, j.check,
                                          j.faultText);
                // Set as soon as the old side is ready, whether the new one fails or not. A fault
                // from here on, a failed Compare included, puts the focus in the new side's box.
                j.newSideFault = true;
            }
            // A stop while the sides were being opened ends here with no fault and no comparison,
            // which Finished reads as stopped before anything was compared.
            if (j.fault == Fault::None && !stop_) {
                JobHost host(j.entries, j.mutex, j.notices, j.plainNotices);
                compare::CompareRun run;
                run.options = j.options;
                run.stop = &stop_;
                run.host = &host;
                auto comparison = std::make_shared<compare::Comparison>(
                    compare::Compare(oldSide.side, newSide.side, run));
                // A comparison with an error is dropped and its text alone is kept. One that was
                // stopped halfway is passed on and shown, with its stopped flag set.
                if (!comparison->error.empty()) {
                    j.faultText = comparison->error;
                    j.fault = Fault::Opening;
                } else {
                    j.comparison = std::move(comparison);
                }
            }
            // The reading threads end here, before the window hears of the end.
            oldSide.source.reset();
            newSide.source.reset();
        } catch (...) {
            // An exception that left the thread's function would terminate the program, so it is
            // kept for the window.
            job->failure = std::current_exception();
        }
        // The end is a command of the window like a click: what it throws is shown.
        QMetaObject::invokeMethod(
            this, [this] { RunCommand([this] { Finished(); }); }, Qt::QueuedConnection);
    });
}

void TCompareWindow::Finished() {
    // Without a thread to join there is no run whose end could be handled.
    if (!worker_.joinable())
        return;
    // The wait is short, since the queued call is the last thing the thread does. After the join
    // everything it wrote into the Job can be read without a lock.
    worker_.join();
    // The window lets go of the job before anything is shown, so later reads of the progress find
    // no run.
    const std::shared_ptr<Job> job = std::move(job_);
    job_.reset();
    IdleLook();
    if (job->failure)
        std::rethrow_exception(job->failure);  // shown by the command boundary, the window idle
    QString message;
    switch (job->fault) {
        case Fault::None:
            break;
        case Fault::Check:
            message = Translated(job->check.translatable);
            break;
        case Fault::NoNew:
            message = tr("The old side is a folder: name the new side to compare it with.");
            break;
        case Fault::Snapshot:
            message = tr("The snapshot cannot be compared:") + QLatin1Char('\n') +
                      FromBytes(job->faultText);
            break;
        case Fault::NoTime:
            message = tr("The snapshot \"%1\" keeps no such time of its files as the file date "
                         "asks.")
                          .arg(FromBytes(job->faultText));
            break;
        case Fault::Opening:
            message = tr("The comparison cannot be made:") + QLatin1Char('\n') +
                      FromBytes(job->faultText);
            break;
    }
    QLineEdit* box = job->newSideFault ? NewEdit : OldEdit;
    // A stop is the user's own wish: nothing to say but that it stopped.
    if (!job->comparison) {
        // Wrong input is still named after a stop, as the user has to correct it in any case. The
        // other faults give way to the stop, which may itself have caused them.
        if (stop_ && job->fault != Fault::Check && job->fault != Fault::NoNew) {
            StatusLabel->setText(tr("Stopped before anything was compared."));
            return;
        }
        if (!message.isEmpty()) {
            StatusLabel->clear();
            Inform(message);
            box->setFocus();
        }
        // The tree, the result and its report facts stay those of the last successful comparison,
        // and that one can still be saved.
        return;
    }

    // What the report needs is kept together with the result. The boxes and options may be edited
    // before Save is clicked, and the report must still describe the comparison shown.
    result_ = job->comparison;
    reportOld_ = job->oldGiven;
    // The name as compared: when the box was empty, this is the folder the old snapshot was made
    // from.
    reportNew_ = job->newName;
    reportFoldermark_ = job->options.Foldermark;
    // The time the comparison ended. Saving it twice gives the same time in both reports.
    reportMade_ = static_cast<std::int64_t>(std::time(nullptr));
    model_->SetComparison(result_);
    // The folders that hold changes are open; what was added or removed whole stays closed.
    std::vector<QModelIndex> open{sorted_->index(0, 0)};
    while (!open.empty()) {
        const QModelIndex at = open.back();
        open.pop_back();
        const compare::ChangeNode* node = model_->NodeOf(sorted_->mapToSource(at));
        // With an unchanged root that holds an unchanged folder with one added subfolder, the
        // first two are opened. The subfolder is visible but closed, and the walk does not enter
        // it.
        if (!node || node->change != compare::Change::None)
            continue;
        ChangeTree->expand(at);
        for (int row = 0; row < sorted_->rowCount(at); ++row)
            open.push_back(sorted_->index(row, 0, at));
    }
    const compare::Deltas& total = result_->root->deltas;
    QString status = result_->Same() ? tr("Nothing changed.")
                                     : tr("Files: %1, folders: %2, bytes: %3")
                                           .arg(PlusMinus(total.filesAdded, total.filesRemoved),
                                                PlusMinus(total.foldersAdded, total.foldersRemoved),
                                                PlusMinus(total.bytesGained, total.bytesLost));
    // Put in front of the totals, so that they are read as a part and not as the whole difference.
    if (result_->stopped)
        status = tr("Stopped: the changes found until the stop.") + QLatin1Char(' ') + status;
    if (result_->foldersNotRead > 0)
        status += QLatin1Char(' ') + tr("Folders that could not be read: %1")
                                         .arg(static_cast<qulonglong>(result_->foldersNotRead));
    StatusLabel->setText(status);
    SaveButton->setEnabled(true);
    QStringList notices;
    // Read without the Job's mutex: the thread has been joined and its sources were released
    // before it ended.
    for (const platform::Message& notice : job->notices)
        notices << Translated(notice);
    for (const std::string& notice : job->plainNotices)
        notices << FromBytes(notice);
    if (!notices.isEmpty()) {
        // Comes last because the message is modal: the tree, the status and the Save button are
        // already in their final state behind it.
        Inform(notices.join(QLatin1Char('\n')));
    }
}

void TCompareWindow::SaveClick() {
    if (Busy() || !result_)
        return;
    FileDialogOptions dialog;
    dialog.title = tr("Save the report");
    const std::vector<ListingFormat> formats = ReportFormats();
    for (ListingFormat format : formats)
        dialog.nameFilters << FilterOf(format);
    // Added after the formats, so that a filter's position in the list is also the position of its
    // format in formats. SaveClick relies on this below.
    dialog.nameFilters << tr("All files(*)");
    // Must match one of the entries above to the letter, so both come from FilterOf.
    dialog.selectedFilter = FilterOf(reportFormat_);
    dialog.defaultSuffix = QString::fromLatin1(InfoOf(reportFormat_).extension);
    const std::optional<QString> chosen = Modal().GetSaveFileName(dialog);
    if (!chosen || chosen->isEmpty())
        return;
    // The name's extension names the format where it is a report's; else the chosen filter.
    ListingFormat format = reportFormat_;
    const qsizetype filter = dialog.nameFilters.indexOf(Modal().LastSelectedFilter());
    // The position is -1 for a filter not in the list and formats.size() for "All files". Both
    // keep the format of the last save.
    if (filter >= 0 && static_cast<std::size_t>(filter) < formats.size())
        format = formats[static_cast<std::size_t>(filter)];
    const QString suffix = chosen->section(QLatin1Char('/'), -1).section(QLatin1Char('.'), -1);
    // Just the part after the last slash counts: in "/a.b/report" the dot belongs to a folder.
    // Without any dot, section gives the whole name back, which must not be taken for an
    // extension.
    if (chosen->section(QLatin1Char('/'), -1).contains(QLatin1Char('.'))) {
        const QString lower = suffix.toLower();
        const bool sameExtension = lower == QLatin1String(InfoOf(format).extension);
        // The filter's format stays when its extension already fits, so another format with the
        // same extension could not take its place.
        if (!sameExtension) {
            // "report.htm" becomes HTML even with another format's filter chosen. A name such as
            // "report.v2" matches no format, and the filter's format stays.
            for (ListingFormat candidate : formats)
                if (lower == QLatin1String(InfoOf(candidate).extension) ||
                    (candidate == ListingFormat::Html && lower == QLatin1String("htm")))
                    format = candidate;
        }
    }
    // Remembered before the file is written, so the next dialog proposes this format even if
    // saving fails now.
    reportFormat_ = format;

    const std::string path = ToBytes(*chosen);
    StreamingResultsFile file(path, LineEndOf(format));
    SaveOutcome outcome;
    if (file.Ok()) {
        compare::ReportFacts facts;
        facts.oldName = reportOld_;
        facts.newName = reportNew_;
        facts.madeSeconds = reportMade_;
        facts.foldermark = reportFoldermark_;
        compare::WriteReport(*result_, format, file, facts);
        // Nothing is asked of the file between the writing and this call, so its outcome decides
        // whether the user is told of a failure.
        outcome = file.Commit();
    } else {
        // The file could not be opened, so no report is written. The message below then depends on
        // a new SaveOutcome starting out as not ok.
        outcome.error = file.Error();
        outcome.reason = file.Reason();
    }
    if (!outcome.ok)
        Inform(tr("Fail to save the results! You should select another file.") + QLatin1Char('\n') +
               PlatformText(outcome.reason));
}

}  // namespace vellicor::ui
