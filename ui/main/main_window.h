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
#include <string>

#include "platform/folder_source.h"
#include "run/run_options.h"
#include "settings/settings_store.h"
#include "ui/modal/modal_interaction.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class QToolButton;

namespace vellicor::ui {

class TForm2;
class TForm3;
class TForm4;

// The results-file dialog: its fixed title, filters and options, and the file chosen last.
class TSaveDialog : public QObject {
    Q_OBJECT
  public:
    explicit TSaveDialog(QObject* parent = nullptr);
    // Runs the dialog; true when the user confirmed a file, which becomes FileName().
    bool Execute();
    QString FileName() const { return fileName_; }
    void SetInitialDir(const QString& folder) { initialDir_ = folder; }
    // What the next Execute() asks the desktop's dialog for.
    FileDialogOptions Options() const;

  private:
    QString fileName_;
    QString initialDir_;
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
    void SpeedButton2Click();  // Exit, or the stop question while busy
    void SpeedButton3Click();  // Open folder
    void SpeedButton4Click();  // Export as pic
    void SpeedButton5Click();  // Website
    void BitBtn1Click();       // choose the target folder
    void BitBtn2Click();       // choose the results file
    void Button1Click();       // About
    void Button2Click();       // Help
    void Timer1Timer();
    // The desktop's folder chooser; empty text when cancelled.
    static QString BrowseForFolder(const QString& title);

  protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    class MakeHost;
    class ExportHost;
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
    // Steps 13 to 16 of a run, after the walk.
    void SaveLoop(std::string& resultsPath);
    void ShowResultsInViewer();
    void IdleLook();
    // Ends the program when a close came while the window was busy and the work is done.
    void EndIfCloseRequested();

    QFrame* Panel1 = nullptr;
    QLabel* Label1 = nullptr;
    QCheckBox* CheckBox8 = nullptr;
    QCheckBox* CheckBox14 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QLabel* Label5 = nullptr;
    QCheckBox* CheckBox9 = nullptr;
    QToolButton* SpeedButton4 = nullptr;
    QToolButton* SpeedButton3 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QLabel* Label8 = nullptr;
    QCheckBox* CheckBox2 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QCheckBox* CheckBox3 = nullptr;
    QCheckBox* CheckBox5 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* Edit3 = nullptr;
    QLabel* Label3 = nullptr;
    QFrame* Bevel1 = nullptr;
    QLabel* Label9 = nullptr;
    QLineEdit* Edit4 = nullptr;
    QCheckBox* CheckBox11 = nullptr;
    QCheckBox* CheckBox18 = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QLabel* Label6 = nullptr;
    QCheckBox* CheckBox4 = nullptr;
    QCheckBox* CheckBox7 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QLabel* Label4 = nullptr;
    QComboBox* ComboBox2 = nullptr;
    QFrame* Bevel2 = nullptr;
    QLabel* Label7 = nullptr;
    QCheckBox* CheckBox12 = nullptr;
    QCheckBox* CheckBox6 = nullptr;
    QCheckBox* CheckBox10 = nullptr;
    QCheckBox* CheckBox17 = nullptr;
    QCheckBox* CheckBox15 = nullptr;
    QCheckBox* CheckBox16 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button1 = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QToolButton* SpeedButton5 = nullptr;
    QToolButton* SpeedButton2 = nullptr;
    QTimer* Timer1 = nullptr;
    TSaveDialog* SaveDialog1 = nullptr;

    TForm2* form2_ = nullptr;
    TForm3* form3_ = nullptr;
    TForm4* form4_ = nullptr;
    std::function<void()> quitAction_;
    FolderSourceFactory sourceFactory_;
    bool closeRequested_ = false;
    bool placed_ = false;
    double layoutScale_ = 1.0;
    // Each option's control, by the option's value.
    std::array<QWidget*, kOptionCount> optionControls_{};
};

}  // namespace vellicor::ui
