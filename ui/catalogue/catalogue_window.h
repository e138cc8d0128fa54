// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Catalogue window: the catalogued volumes (add a folder or a snapshot, rename, remove, list
// one in the main window) and a search of their names as the user types. Every call into the
// store runs on a worker thread, so the window never waits for the catalogue file.
#include <QString>
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;
class QTableWidget;
class QTimer;

namespace vellicor::catalogue {
struct FoundEntry;
}
namespace vellicor::ui {
class FoundModel;
}

namespace vellicor::ui {

class CatalogueWorker;

// The catalogue file the window and Make use: the one the settings keep, else the default.
std::string ChosenCataloguePath();

class CatalogueWindow : public QWidget {
    Q_OBJECT
  public:
    explicit CatalogueWindow(QWidget* parent = nullptr);
    // An addition under way is stopped (nothing of it is kept); closing the window does not
    // stop it: it shows again with the window.
    ~CatalogueWindow() override;

    // What "List this volume" does with the volume's spelling (the main window's folder box).
    void SetListAction(std::function<void(const QString&)> action) {
        listAction_ = std::move(action);
    }
    // The folder "Add folder..." offers first (the main window's folder box).
    void SetCurrentFolder(std::function<QString()> folder) { currentFolder_ = std::move(folder); }
    // Run on the adding thread before it reads anything; tests hold an addition there.
    void SetBeforeAdding(std::function<void()> hook) { beforeAdding_ = std::move(hook); }

    // The catalogue file in use: the one the settings keep, else the default.
    std::string CataloguePath() const;
    // An addition, or a change or read of the volumes, is under way.
    bool Busy() const;
    // A search is waiting or running.
    bool Searching() const;

    // Reads the volumes again (and the catalogue file from the settings).
    void Refresh();

    // Commands.
    void AddFolderClick();
    void AddSnapshotClick();
    void RenameClick();
    void RemoveClick();
    void ListVolumeClick();
    void StopClick();
    void CatalogueFileClick();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    struct VolumeRow;
    void BuildControls();
    // Asks the folder or snapshot and the label of a new volume; then adds it.
    void AskAndAdd(const QString& target, bool snapshot);
    void StartAdding(const std::string& target, const std::string& label);
    void AddingDone(bool stopped, const QString& error, const QString& summary);
    void StartSearch();
    // Fills the results table (at most the rows it holds).
    void ShowResults(std::vector<catalogue::FoundEntry> found);
    void ShowVolumes(const std::vector<VolumeRow>& rows);
    void ShowProblem(const QString& storeText);
    void UpdateLook();
    // The label of the volume selected in the table; empty when none is.
    QString SelectedLabel() const;
    // Runs `job` on the store's worker, the window busy until the job's answer has come back.
    void RunStoreJob(std::function<void()> job);

    QLabel* fileLabel_ = nullptr;
    QPushButton* fileButton_ = nullptr;
    QTableWidget* volumes_ = nullptr;
    QPushButton* addFolder_ = nullptr;
    QPushButton* addSnapshot_ = nullptr;
    QPushButton* rename_ = nullptr;
    QPushButton* remove_ = nullptr;
    QPushButton* listVolume_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* stop_ = nullptr;
    QLineEdit* search_ = nullptr;
    QComboBox* volumeFilter_ = nullptr;
    QTableView* results_ = nullptr;
    FoundModel* found_ = nullptr;
    QLabel* status_ = nullptr;
    QTimer* searchTimer_ = nullptr;
    QTimer* progressTimer_ = nullptr;

    std::function<void(const QString&)> listAction_;
    std::function<QString()> currentFolder_;
    std::function<void()> beforeAdding_;
    std::string cataloguePath_;
    bool adding_ = false;
    int storeJobs_ = 0;
    // The latest search asked for, and the latest whose answer is shown.
    std::uint64_t searchGeneration_ = 0, answeredSearch_ = 0;
    std::atomic<std::uint64_t> latestSearch_{0};
    std::atomic<bool> stopAdding_{false};
    std::atomic<std::uint64_t> entriesAdded_{0};
    class SearchStore;
    std::unique_ptr<SearchStore> searchStore_;
    // Last: the workers end (and are joined) before the rest of the window goes.
    std::unique_ptr<CatalogueWorker> storeWorker_;
    std::unique_ptr<CatalogueWorker> searchWorker_;
    std::unique_ptr<CatalogueWorker> addWorker_;
};

}  // namespace vellicor::ui
