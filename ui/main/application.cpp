// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main/application.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QUrl>
#include <exception>

#include "ui/modal/command_boundary.h"

namespace vellicor::ui {

// Starts the desktop program and keeps it running when an event handler throws. RunProgram builds
// the windows through CreateWindows, gives the main window the folder from StartFolderArgument,
// shows it and enters the event loop, where Qt delivers events through notify. The loop needs an
// explicit quit to end, and the windows are then destroyed while the application object still
// exists.
VellicorApplication::VellicorApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Vellicor"));
    setApplicationVersion(QStringLiteral(VELLICOR_VERSION_TEXT));
    setDesktopFileName(QStringLiteral("org.example.vellicor"));
    // Only the main window's close ends the program; the other windows go with it.
    setQuitOnLastWindowClosed(false);
    // The windows ask for their fonts by name. Where a face is missing, prefer a narrow
    // substitute close to the designed widths before fontconfig's general default.
    QFont::insertSubstitutions(
        QStringLiteral("MS Sans Serif"),
        {QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Liberation Sans Narrow"),
         QStringLiteral("DejaVu Sans Condensed")});
    QFont::insertSubstitutions(QStringLiteral("Tahoma"), {QStringLiteral("Liberation Sans Narrow"),
                                                          QStringLiteral("DejaVu Sans Condensed")});
}

bool VellicorApplication::notify(QObject* receiver, QEvent* event) {
    try {
        // Exceptions must not travel up into Qt's event loop, so they are stopped here, around the
        // call that runs the receiver's handlers.
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowCaughtException();
    }
    return false;
}

Windows::~Windows() {
    // The main window refers to the others; it goes first.
    mainWindow.reset();
    resultsViewer.reset();
    helpWindow.reset();
    aboutWindow.reset();
}

std::unique_ptr<Windows> CreateWindows() {
    auto windows = std::make_unique<Windows>();
    windows->mainWindow = std::make_unique<TForm1>();
    windows->aboutWindow = std::make_unique<TForm2>();
    windows->helpWindow = std::make_unique<TForm3>();
    windows->resultsViewer = std::make_unique<TForm4>();
    // Wired last because it hands over plain pointers to windows that must already exist;
    // ownership stays with Windows.
    windows->mainWindow->SetForms(windows->aboutWindow.get(), windows->helpWindow.get(),
                                  windows->resultsViewer.get());
    return windows;
}

QString StartFolderArgument(const QStringList& arguments) {
    bool optionsEnded = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // Only the first "--" ends the options; a later one is a folder name. With the arguments
        // -x -- -docs, run in /home, the result is /home/-docs.
        if (!optionsEnded && argument == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        if (argument.isEmpty() || (!optionsEnded && argument.startsWith(QLatin1Char('-'))))
            continue;
        QString path = argument;
        if (argument.startsWith(QLatin1String("file:"))) {
            const QUrl url(argument);
            if (url.isLocalFile())
                path = url.toLocalFile();
        }
        // The first match wins and later arguments are ignored; nothing here checks that the
        // folder exists.
        return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    }
    return {};
}

int RunProgram(VellicorApplication& app) {
    try {
        // Declared inside the try, so a failure during start-up destroys the windows before the
        // error is shown.
        std::unique_ptr<Windows> windows = CreateWindows();
        windows->mainWindow->SetStartFolder(StartFolderArgument(QCoreApplication::arguments()));
        windows->mainWindow->show();
        app.exec();
    } catch (...) {
        ShowCaughtException();
    }
    return 0;
}

}  // namespace vellicor::ui
