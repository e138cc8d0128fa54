// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The application object and the program's four windows.
#include <QApplication>
#include <QStringList>
#include <memory>

#include "ui/main/main_window.h"
#include "ui/viewers/about_window.h"
#include "ui/viewers/help_window.h"
#include "ui/viewers/results_viewer.h"

namespace vellicor::ui {

// Shows an exception that escapes an event handler with the standard error display; the
// program goes on.
class VellicorApplication : public QApplication {
  public:
    VellicorApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// The four windows, created in the order main window, About, Help, Results viewer, and wired
// to each other. All start hidden; they live as long as this object.
struct Windows {
    std::unique_ptr<TForm1> mainWindow;
    std::unique_ptr<TForm2> aboutWindow;
    std::unique_ptr<TForm3> helpWindow;
    std::unique_ptr<TForm4> resultsViewer;
    ~Windows();
};

std::unique_ptr<Windows> CreateWindows();

// The folder named by the program's arguments (Qt's own options already taken out by the
// application object): the first argument that is not an option, or any argument after "--",
// as an absolute path; a file: address is taken as its local path. Empty when none is named.
QString StartFolderArgument(const QStringList& arguments);

// Start-up to end: creates the windows, shows the main window and runs the event loop until
// the main window closes. Always returns 0.
int RunProgram(VellicorApplication& app);

}  // namespace vellicor::ui
