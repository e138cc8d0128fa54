// SPDX-License-Identifier: GPL-3.0-or-later
// Renders each window of the program offscreen to a PNG, to look at the layouts:
//   vellicor_render_windows <output folder>
// writes TForm1.png ... TForm4.png and vellicor-icon.png (the program's icon at 256 pixels), and
// prints each window's client size and outer size in the screen's pixels.
#include <QApplication>
#include <QDir>
#include <QTextStream>
#include <QTimer>

#include "platform/text.h"
#include "run/result_list.h"
#include "ui/common/app_icon.h"
#include "ui/main/application.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    vellicor::ui::VellicorApplication app(argc, argv);
    vellicor::platform::InitLocale();
    const QStringList args = QCoreApplication::arguments();
    const QString out = args.size() > 1 ? args[1] : QStringLiteral(".");
    QDir().mkpath(out);

    auto windows = vellicor::ui::CreateWindows();
    windows->mainWindow->StopTimer();
    vellicor::ResultList sample;
    sample.Add("The file was made by Vellicor");
    sample.Add("______  END  ______");

    QTextStream err(stderr);
    QTextStream report(stdout);
    auto save = [&](QWidget* w, const QString& name) {
        w->show();
        QCoreApplication::processEvents();
        const double ratio = w->devicePixelRatioF();
        const QSize client = w->size() * ratio;
        const QSize outer = w->frameGeometry().size() * ratio;
        report << name << ": client " << client.width() << " x " << client.height() << ", outer "
               << outer.width() << " x " << outer.height() << " (effective "
               << w->logicalDpiY() * ratio << " dpi)\n";
        report.flush();
        const QString path = out + QLatin1Char('/') + name + QStringLiteral(".png");
        if (!w->grab().save(path))
            err << "cannot write " << path << "\n";
        w->hide();
    };
    save(windows->mainWindow.get(), QStringLiteral("TForm1"));
    save(windows->aboutWindow.get(), QStringLiteral("TForm2"));
    save(windows->helpWindow.get(), QStringLiteral("TForm3"));
    windows->resultsViewer->ShowResultsInViewer(sample);
    save(windows->resultsViewer.get(), QStringLiteral("TForm4"));
    vellicor::ui::DrawAppIcon(256).save(out + QStringLiteral("/vellicor-icon.png"));
    return 0;
}
