// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window: the user's choices for a run, the Make command and the smaller commands.
// The window is the run's options (read live from the controls) and the settings store's view
// of the controls.
#include <QObject>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/folder_source.h"
#include "run/run_options.h"
#include "settings/settings_store.h"
#include "ui/modal/modal_interaction.h"

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QTimer;
class QToolButton;

namespace vellicor::snapshot {
class Snapshot;
}
namespace vellicor::catalogue {
struct VolumeTree;
}

namespace vellicor::ui {

class CatalogueWindow;
class TForm2;
class TForm3;
class TForm4;
class TCompareWindow;
class TMoreOptionsDialog;

// The results-file dialog: its fixed title, filters and options, and the file chosen last.
class TSaveDialog : public QObject {
    Q_OBJECT
  public:
    explicit TSaveDialog(QObject* parent = nullptr);
    // Runs the dialog; true when the user confirmed a file, which becomes FileName().
    bool Execute();
    QString FileName() const { return fileName_; }
    void SetFileName(const QString& name) { fileName_ = name; }
    void SetInitialDir(const QString& folder) { initialDir_ = folder; }
    // The format whose filter is selected at first and whose extension a typed name without one
    // takes; after a confirmed Execute(), the format of the name's extension where it is a
    // format's, else of the filter the user chose (unchanged for "All files").
    void SetFormat(ListingFormat format) { format_ = format; }
    ListingFormat Format() const { return format_; }
    // What the next Execute() asks the desktop's dialog for.
    FileDialogOptions Options() const;
    // The filter of each format, by its index.
    QStringList FormatFilters() const;
    // The format whose extension the file name has (case-blind; "htm" is HTML's too), if any.
    static std::optional<ListingFormat> FormatOfName(const QString& name);

  private:
    QString fileName_;
    QString initialDir_;
    ListingFormat format_ = ListingFormat::Text;
};

class TForm1 : public QWidget, public RunOptions, public SettingsControls {
    Q_OBJECT
  public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // The other windows, created after this one.
    void SetForms(TForm2* about, TForm3* help, TForm4* viewer);
    // What ends the program once the main window has closed (the event loop's quit).
    void SetQuitAction(std::function<void()> quit) { quitAction_ = std::move(quit); }
    // Where a run reads its folders: the real file system unless replaced.
    using FolderSourceFactory = std::function<std::unique_ptr<platform::FolderSource>()>;
    void SetFolderSourceFactory(FolderSourceFactory factory) {
        sourceFactory_ = std::move(factory);
    }

    // The folder named on the command line: it fills the folder box now and again after the
    // stored settings have been loaded, so it wins over the folder of the last run.
    void SetStartFolder(const QString& folder);

    // Busy while the progress bar is shown: a run's walk or a picture export.
    bool Busy() const;
    TSaveDialog* SaveDialog() const { return SaveDialog1; }
    // Designed pixels to screen pixels: the screen's resolution over 120, enlarged where the
    // desktop's substitute fonts need more room.
    double LayoutScale() const { return layoutScale_; }

    // The options over the controls the option table names (RunOptions and SettingsControls
    // both read them; main_window_options.cpp).
    bool Flag(Option option) const override;
    void SetFlag(Option option, bool ticked) override;
    std::string Text(Option option) const override;
    void SetText(Option option, const std::string& text) override;
    int Index(Option option) const override;
    void SetIndex(Option option, int index) override;
    std::string TypeList(TypeBox box) const override;
    void SetResultsDialogFolder(const std::string& folder) override;
    void ProcessMessages() override;
    void StopTimer() override;

    // Commands.
    void SpeedButton1Click();  // Make
    // Find duplicates (Make's menu): the duplicates report of the folder, made as Make makes
    // the listing.
    void FindDuplicatesClick();
    void SpeedButton2Click();  // Exit, or the stop question while busy
    void SpeedButton3Click();  // Open folder
    void SpeedButton4Click();  // Export as pic
    void SpeedButton5Click();  // Website
    void SpeedButton6Click();  // Compare...: opens the Compare window
    void SpeedButton7Click();  // Catalogue: opens the Catalogue window
    void BitBtn1Click();       // choose the target folder
    void BitBtn2Click();       // choose the results file
    void Button1Click();       // About
    void Button2Click();       // Help
    void Button3Click();       // More options
    void Timer1Timer();
    // The desktop's folder chooser, which also takes a snapshot file; empty text when
    // cancelled.
    static QString BrowseForFolder(const QString& title);
    // The file filters of the folder chooser: the snapshots a run can list, and all files.
    static QStringList SnapshotFilters();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    class MakeHost;
    class ExportHost;
    enum class Report { Listing, Duplicates };
    friend class MakeHost;
    friend class ExportHost;

    void BuildControls();
    void SetTabOrder();
    // Finds the control of every option of the table; throws std::logic_error when one is
    // missing or of another kind.
    void BindOptionControls();
    QCheckBox* CheckBoxOf(Option option) const;
    QLineEdit* TextBoxOf(Option option) const;
    QComboBox* ListOf(Option option) const;
    void Inform(const QString& text);
    // Make and Find duplicates: the checks, the run with the window busy, the save loop and the
    // settings save, the same for either report.
    void MakeReport(Report report);
    // After the walk: writes the results file (asking for another file while writing fails),
    // then opens it or shows it in the Results viewer.
    void SaveLoop(std::string& resultsPath, ListingFormat format);
    void ShowResultsInViewer();
    // Opens the saved results with the desktop's program for them, or offers the viewer.
    void OpenResults(const QString& path);
    void IdleLook();
    // Reads the snapshot a run lists and holds the run's options against it, the window busy
    // and Stop meaningful meanwhile; null after the message that says why it cannot be listed
    // (none after a stop), the window idle again.
    std::unique_ptr<snapshot::Snapshot> ReadSnapshot(MakeHost& host, const std::string& path,
                                                     const RunOptionValues& options);
    // The same for a catalogued volume the folder box names (catalogue:LABEL), read from the
    // Catalogue window's catalogue file.
    std::unique_ptr<catalogue::VolumeTree> ReadVolume(MakeHost& host, const std::string& spelling,
                                                      const RunOptionValues& options);
    // A changed format puts its extension on the results file's name, when the name has
    // another format's extension.
    void FollowFormatInFileName(ListingFormat format);
    // Ends the program when a close came while the window was busy and the work is done.
    void EndIfCloseRequested();

    // The controls, named as their object names (tests and the option table find them by name);
    // each comment gives the control's role.
    QFrame* Panel1 = nullptr;              // the client area everything sits on
    QLabel* Label1 = nullptr;              // "The target folder: "
    QCheckBox* CheckBox8 = nullptr;        // Allsubfolders: include all subfolders
    QCheckBox* CheckBox14 = nullptr;       // Onlyfolders: only the subfolders' names
    QLineEdit* Edit2 = nullptr;            // Folder: the folder to list
    QPushButton* BitBtn1 = nullptr;        // choose the folder to list
    QLabel* Label5 = nullptr;              // "The file for save results: "
    QCheckBox* CheckBox9 = nullptr;        // Openwhendone: open the results file when finished
    QToolButton* SpeedButton4 = nullptr;   // Export as pic
    QToolButton* SpeedButton3 = nullptr;   // Open the results file's folder
    QLineEdit* Edit1 = nullptr;            // File: the results file (read-only, set by the dialog)
    QPushButton* BitBtn2 = nullptr;        // choose the results file
    QGroupBox* GroupBox1 = nullptr;        // "Only extract special file": the file filters
    QLabel* Label8 = nullptr;              // "File types: "
    QCheckBox* CheckBox2 = nullptr;        // Imagefile type box
    QCheckBox* CheckBox1 = nullptr;        // Mediafile type box
    QCheckBox* CheckBox3 = nullptr;        // Documentfile type box
    QCheckBox* CheckBox5 = nullptr;        // Programfile type box
    QLabel* Label2 = nullptr;              // "Other types: "
    QLineEdit* Edit3 = nullptr;            // Inputtype: other types, separated by ';'
    QLabel* Label3 = nullptr;              // the other types' example
    QFrame* Bevel1 = nullptr;              // the line between types and names
    QLabel* Label9 = nullptr;              // "File name: "
    QLineEdit* Edit4 = nullptr;            // Inputname: name patterns, separated by ';'
    QCheckBox* CheckBox11 = nullptr;       // Wholeword: whole words only
    QCheckBox* CheckBox18 = nullptr;       // Case: case sensitive
    QGroupBox* GroupBox2 = nullptr;        // the listing's details and exclusions
    QLabel* Label6 = nullptr;              // "File info: "
    QCheckBox* CheckBox4 = nullptr;        // Filesize: file size
    QCheckBox* CheckBox7 = nullptr;        // Filedate: file date
    QComboBox* ComboBox1 = nullptr;        // Filedatetype: which file date
    QLabel* Label4 = nullptr;              // "Folder mark: "
    QComboBox* ComboBox2 = nullptr;        // Foldermark: the brackets around folder names
    QFrame* Bevel2 = nullptr;              // the line between details and exclusions
    QLabel* Label7 = nullptr;              // "More: "
    QCheckBox* CheckBox12 = nullptr;       // Folderinfo: folder info details
    QCheckBox* CheckBox6 = nullptr;        // Iefolder: web-files folders with their page
    QCheckBox* CheckBox10 = nullptr;       // Emptyfolder: leave out folders without a wanted file
    QCheckBox* CheckBox17 = nullptr;       // Readonlyfile: exclude read-only entries
    QCheckBox* CheckBox15 = nullptr;       // Systemfile: exclude system entries
    QCheckBox* CheckBox16 = nullptr;       // Hiddenfile: exclude hidden entries
    QProgressBar* ProgressBar1 = nullptr;  // shown while busy (a walk or a picture export)
    QPushButton* Button2 = nullptr;        // Help
    QPushButton* Button1 = nullptr;        // About
    QToolButton* SpeedButton1 = nullptr;   // Make
    QMenu* MakeMenu1 = nullptr;            // Make's menu: the listing, or the duplicates report
    QAction* FindDuplicates1 = nullptr;    // Find duplicates, in Make's menu
    QToolButton* SpeedButton5 = nullptr;   // Website
    QToolButton* SpeedButton2 = nullptr;   // Exit, or Stop while busy
    QToolButton* SpeedButton6 = nullptr;   // Compare...: two listings of a tree compared
    QToolButton* SpeedButton7 = nullptr;   // Catalogue: opens the Catalogue window
    QPushButton* Button3 = nullptr;        // More options...: opens MoreOptions1
    TMoreOptionsDialog* MoreOptions1 = nullptr;  // the choices beyond the classic listing
    QTimer* Timer1 = nullptr;                    // loads the stored settings once, just after start
    TSaveDialog* SaveDialog1 = nullptr;          // the results-file dialog

    TForm2* aboutWindow_ = nullptr;
    TForm3* helpWindow_ = nullptr;
    TForm4* resultsViewer_ = nullptr;
    TCompareWindow* compareWindow_ = nullptr;     // made the first time it is asked for
    CatalogueWindow* catalogueWindow_ = nullptr;  // made when first opened
    std::function<void()> quitAction_;
    FolderSourceFactory sourceFactory_;
    // Whether the next source hashes files for the listing's digest column: not for the
    // duplicates report, which hashes only the files whose sizes collide, itself.
    bool listingDigests_ = true;
    QString startFolder_;
    bool closeRequested_ = false;
    bool placed_ = false;
    double layoutScale_ = 1.0;
    // Each option's control, by the option's value.
    std::array<QWidget*, kOptionCount> optionControls_{};
};

}  // namespace vellicor::ui
