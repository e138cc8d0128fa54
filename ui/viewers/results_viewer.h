#pragma once
// The Results viewer: a small plain-text editor that receives a listing whose saving was
// abandoned or whose opening failed.
#include <QMainWindow>
#include <functional>

#include "run/result_list.h"

class QPlainTextEdit;

namespace vellicor::ui {

class TForm4 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm4(QWidget* parent = nullptr);
    // Loads the list's lines (each followed by CR LF) as the text and shows the window.
    void ShowResultsInViewer(const ResultList& results);
    // The main window's About command (a click of its Button1), run by the About menu item.
    void SetAboutCommand(std::function<void()> command) { aboutCommand_ = std::move(command); }

private:
    QPlainTextEdit* RichEdit1 = nullptr;
    std::function<void()> aboutCommand_;
};

}  // namespace vellicor::ui
