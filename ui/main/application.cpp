// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main/application.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QUrl>
#include <exception>

#include "ui/modal/modal_interaction.h"

namespace vellicor::ui {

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
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        Modal().ShowError(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        Modal().ShowError(QString());
    }
    return false;
}

Windows::~Windows() {
    // The main window refers to the others; it goes first.
    form1.reset();
    form4.reset();
    form3.reset();
    form2.reset();
}

std::unique_ptr<Windows> CreateWindows() {
    auto windows = std::make_unique<Windows>();
    windows->form1 = std::make_unique<TForm1>();
    windows->form2 = std::make_unique<TForm2>();
    windows->form3 = std::make_unique<TForm3>();
    windows->form4 = std::make_unique<TForm4>();
    windows->form1->SetForms(windows->form2.get(), windows->form3.get(), windows->form4.get());
    return windows;
}

QString StartFolderArgument(const QStringList& arguments) {
    bool optionsEnded = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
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
        return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    }
    return {};
}

int RunProgram(VellicorApplication& app) {
    try {
        std::unique_ptr<Windows> windows = CreateWindows();
        windows->form1->SetStartFolder(StartFolderArgument(QCoreApplication::arguments()));
        windows->form1->show();
        app.exec();
    } catch (const std::exception& error) {
        Modal().ShowError(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        Modal().ShowError(QString());
    }
    return 0;
}

}  // namespace vellicor::ui
