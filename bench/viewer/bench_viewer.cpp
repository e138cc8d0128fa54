// SPDX-License-Identifier: GPL-3.0-or-later
// Loads a 20 MB listing into the Results viewer, then checks that the window answers: a repaint,
// a jump to the end and a keystroke. Prints the times; the goal for the load is under a second.
//   bench_viewer [megabytes]   (QT_QPA_PLATFORM=offscreen when no display is wanted)
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "run/result_list.h"
#include "ui/viewers/results_viewer.h"

namespace {

// Lines shaped like a listing: tree drawing, a name, a size and a date.
vellicor::ResultList MakeListing(std::size_t bytes) {
    vellicor::ResultList list;
    list.Add("The file was made by Vellicor 12/15/26 9:05:07 AM");
    list.Add("File type: No special types");
    list.Add("");
    std::size_t total = 0;
    for (std::size_t i = 0; total < bytes; ++i) {
        std::string line = (i % 50 == 0) ? "  |- [folder_" + std::to_string(i / 50) + "]"
                                         : "  |    |- photo_" + std::to_string(i) +
                                               ".jpg  2.38MB  2026/01/15 09:05:07";
        total += line.size() + 2;
        list.Add(line);
    }
    list.Add("");
    list.Add("______  END  ______");
    return list;
}

// Wall time and this process's processor time, so that a busy machine can be told apart from
// slow code.
class Stopwatch {
  public:
    Stopwatch() { Restart(); }
    void Restart() {
        wall_.start();
        cpu_ = CpuMs();
    }
    void Print(const char* what) const {
        std::printf("%-28s %8.1f ms wall %8.1f ms cpu\n", what, double(wall_.nsecsElapsed()) / 1e6,
                    CpuMs() - cpu_);
    }

  private:
    static double CpuMs() {
        timespec ts{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
        return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
    }
    QElapsedTimer wall_;
    double cpu_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 20;
    const vellicor::ResultList list = MakeListing(megabytes * 1000 * 1000);

    vellicor::ui::TForm4 form;
    std::printf("listing: %zu lines\n", std::size_t(list.Count()));
    Stopwatch watch;
    form.ShowResultsInViewer(list);
    watch.Print("load (goal < 1000 ms wall)");

    watch.Restart();
    QApplication::processEvents();
    form.Editor()->viewport()->repaint();
    watch.Print("first repaint");

    watch.Restart();
    QScrollBar* bar = form.Editor()->verticalScrollBar();
    bar->setValue(bar->maximum());
    form.Editor()->viewport()->repaint();
    watch.Print("jump to end and repaint");

    watch.Restart();
    QKeyEvent key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(form.Editor(), &key);
    form.Editor()->viewport()->repaint();
    watch.Print("keystroke and repaint");

    watch.Restart();
    const QByteArray bytes = form.TextBytes();
    watch.Print("text to bytes for saving");
    std::printf("saved size: %.1f MB\n", double(bytes.size()) / 1e6);
    return 0;
}
