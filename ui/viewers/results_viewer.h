// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Results viewer: a small plain-text editor that receives a listing whose saving was
// abandoned or whose opening failed, and lets the user edit, open and save text files.
//
// A file's bytes become the text as `viewer_text_codec.h` says; saving writes CR LF after every
// line. A text whose last line ends with a line break shows an empty last line, which is not
// written as a line of its own, so every file whose lines all end in CR LF is saved back byte for
// byte.
#include <QByteArray>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "run/result_list.h"
#include "ui/viewers/viewer_text_codec.h"

class QAction;
class QMenu;
class QPlainTextEdit;
class QCloseEvent;
class QMoveEvent;
class QResizeEvent;
class QShowEvent;

namespace vellicor::ui {

class TForm4 : public QMainWindow {
    Q_OBJECT
  public:
    explicit TForm4(QWidget* parent = nullptr);
    // Loads the list's lines (each followed by CR LF) as the text and shows the window. Fails
    // quietly: no message, and the window stays hidden when the text could not be made.
    void ShowResultsInViewer(const ResultList& results);
    // The main window's About command (a click of its Button1), run by the About menu item.
    void SetAboutCommand(std::function<void()> command) { aboutCommand_ = std::move(command); }

    // The file the text was opened from by Open; empty when it came from a run or after New.
    const QString& CurrentFile() const { return currentFile_; }
    // Set while a save is expected (the window was shown, or New cleared the text).
    bool SavePending() const { return savePending_; }
    // The text as shown, lines joined by "\n".
    QString Text() const;
    // Whether the user changed the text since it was last loaded (the editor's own flag).
    bool IsModified() const;
    // The text's bytes as Save writes them.
    QByteArray TextBytes() const;
    QPlainTextEdit* Editor() const { return RichEdit1; }

  public slots:
    void New1Click();
    void Open1Click();
    void Save1Click();
    void Exit1Click();
    void About1Click();

  protected:
    void showEvent(QShowEvent* event) override;
    // While the window manager settles the first showing, the outer size follows the frame.
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The close request for every way of closing the window.
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Runs each time the window goes from hidden to visible.
    void FormShow();
    // True when the window may close.
    bool FormCloseQuery();
    // The window is closing: the text is cleared.
    void FormClose();

    enum class SaveResult { Saved, NotSaved, Failed };
    // The Save command; Saved when it produced its file.
    SaveResult SaveThroughDialog();
    // Writes the text to `path` through a temporary file beside it; shows the error and returns
    // false when that fails.
    bool WriteTextTo(const QString& path);
    // The editor's lines, exactly as held.
    QStringList BlockTexts() const;
    // Replaces the whole text.
    void LoadText(const DecodedText& decoded);

    QPlainTextEdit* RichEdit1 = nullptr;
    QMenu* File1 = nullptr;
    QAction* New1 = nullptr;
    QAction* Open1 = nullptr;
    QAction* Save1 = nullptr;
    QAction* Exit1 = nullptr;
    QAction* About1 = nullptr;
    std::function<void()> aboutCommand_;

    QString currentFile_;
    bool savePending_ = false;
    TextEncoding encoding_ = TextEncoding::Utf8;
    bool shownBefore_ = false;
    // Since the first showing: a window manager sets the frame some time after the window is
    // shown, so the designed outer size is applied again while it settles.
    QElapsedTimer sinceFirstShow_;
    void KeepDesignedOuterSize();
    // The designed outer size on this screen, the frame included.
    QSize outerSize_;
    // The name chosen in each dialog the last time, offered again the next time.
    QString lastOpenName_;
    QString lastSaveName_;
};

}  // namespace vellicor::ui
