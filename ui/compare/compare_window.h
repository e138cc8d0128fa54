// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Compare window: what changed between two listings of one tree, each side a folder or a
// snapshot. The comparison runs on a thread of its own with the main window's run options, taken
// once when it starts; the changes are shown as a sortable tree and saved as a report in any
// listing format but ncdu's export.
#include <QAbstractItemModel>
#include <QCollator>
#include <QSortFilterProxyModel>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>

#include "platform/folder_source.h"
#include "run/listing_format.h"
#include "run/option_table.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class QTreeView;

namespace vellicor::compare {
struct ChangeNode;
struct Comparison;
}  // namespace vellicor::compare

namespace vellicor::ui {

// The changes of a comparison as a tree: the top folder as the one top row, below it only the
// changed branches the comparison keeps.
class ChangeTreeModel : public QAbstractItemModel {
    Q_OBJECT
  public:
    enum Column { kName, kChange, kSizeChange, kFiles, kFolders, kBytes, kColumnCount };
    // What a column sorts by: the name, or a number (see data()).
    static constexpr int kSortRole = Qt::UserRole + 1;

    using QAbstractItemModel::QAbstractItemModel;
    // Shows `comparison` (null: nothing).
    void SetComparison(std::shared_ptr<const compare::Comparison> comparison);
    const compare::ChangeNode* NodeOf(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

  private:
    QModelIndex IndexOf(const compare::ChangeNode* node, int column) const;

    std::shared_ptr<const compare::Comparison> comparison_;
    // Each node's row under its parent, so parent() costs no search through a wide folder.
    std::unordered_map<const compare::ChangeNode*, int> rows_;
};

// The changes sorted by a column: names by the locale's case-blind collation, the numbers as
// numbers; equal ones stay in the comparison's order.
class ChangeSortModel : public QSortFilterProxyModel {
    Q_OBJECT
  public:
    explicit ChangeSortModel(QObject* parent = nullptr) : QSortFilterProxyModel(parent) {
        collator_.setCaseSensitivity(Qt::CaseInsensitive);
    }

  protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

  private:
    QCollator collator_;
};

class TCompareWindow : public QWidget {
    Q_OBJECT
  public:
    // `options` gives the run options of the main window when a comparison starts.
    TCompareWindow(QWidget* parent, std::function<RunOptionValues()> options);
    ~TCompareWindow() override;

    // Busy while a comparison runs.
    bool Busy() const { return worker_.joinable(); }
    // The last comparison that ended (null before the first, or after one that failed).
    std::shared_ptr<const compare::Comparison> Result() const { return result_; }
    // The entries merged so far by the running comparison (0 when none runs).
    std::uint64_t EntriesCompared() const;
    ChangeTreeModel* Model() const { return model_; }
    QSortFilterProxyModel* SortedModel() const { return sorted_; }

    // Where a folder side is read: the real file system unless replaced. Called on the
    // comparison's thread.
    using FolderSourceFactory = std::function<std::unique_ptr<platform::FolderSource>()>;
    void SetFolderSourceFactory(FolderSourceFactory factory) {
        sourceFactory_ = std::move(factory);
    }

    // Puts `path` into the old side's box when it names a snapshot, else into the new side's.
    void SuggestSide(const QString& path, bool snapshot);

    // Commands.
    void CompareClick();
    void StopClick();
    void SaveClick();
    void BrowseOldClick();
    void BrowseNewClick();
    // The file filters of the side choosers: the snapshots, and all files.
    static QStringList SnapshotFilters();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    struct Job;

    void BuildControls();
    void BusyLook();
    void IdleLook();
    void ShowProgress();
    // On the window's thread, when the worker has ended.
    void Finished();
    void Inform(const QString& text);

    std::function<RunOptionValues()> options_;
    FolderSourceFactory sourceFactory_;
    QLabel* OldLabel = nullptr;
    QLineEdit* OldEdit = nullptr;
    QPushButton* OldBrowse = nullptr;
    QLabel* NewLabel = nullptr;
    QLineEdit* NewEdit = nullptr;
    QPushButton* NewBrowse = nullptr;
    QLabel* OptionsNote = nullptr;
    QPushButton* CompareButton = nullptr;
    QPushButton* StopButton = nullptr;
    QProgressBar* Progress = nullptr;
    QLabel* StatusLabel = nullptr;
    QTreeView* ChangeTree = nullptr;
    QPushButton* SaveButton = nullptr;
    QPushButton* CloseButton = nullptr;
    QTimer* ProgressTimer = nullptr;

    ChangeTreeModel* model_ = nullptr;
    QSortFilterProxyModel* sorted_ = nullptr;
    std::shared_ptr<const compare::Comparison> result_;
    // What the last comparison's report names: the sides as given, the options, the time.
    std::string reportOld_, reportNew_;
    int reportFoldermark_ = 0;
    std::int64_t reportMade_ = 0;
    ListingFormat reportFormat_ = ListingFormat::Text;

    std::shared_ptr<Job> job_;
    std::thread worker_;
    std::atomic<bool> stop_{false};
};

}  // namespace vellicor::ui
