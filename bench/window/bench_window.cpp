// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the same listing through the engine alone and through the main window's Make command
// (offscreen, the window shown), and prints both times, their ratio, how long events posted from
// another thread waited before the window handled them during the walk, and how long the run
// takes to end after the user confirms a stop part-way through.
//
//   bench_window                 a generated tree of about a million entries, in memory
//   bench_window <folder>        a real folder instead
#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "listing/run_frame.h"
#include "platform/folder_source.h"
#include "platform/text.h"
#include "run/results_file.h"
#include "run/run_state.h"
#include "settings/settings_store.h"
#include "tests/support/scripted_modal_interaction.h"
#include "ui/main/application.h"

namespace {

using Clock = std::chrono::steady_clock;

// A generated tree: the top folder holds kTop folders, each of them kMid folders, each of those
// kFiles files. Nothing is kept in memory; every scan makes its names as it goes.
constexpr int kTop = 100, kMid = 100, kFiles = 98;  // 990,100 entries

class GeneratedScan : public vellicor::platform::FolderScan {
  public:
    GeneratedScan(int folders, int files) : folders_(folders), files_(files) {}
    bool Next() override {
        ++index_;
        if (index_ >= folders_ + files_)
            return false;
        char buffer[32];
        if (index_ < folders_)
            std::snprintf(buffer, sizeof buffer, "folder%03d", index_);
        else
            std::snprintf(buffer, sizeof buffer, "file%04d.txt", index_ - folders_);
        name_ = buffer;
        return true;
    }
    std::string_view Name() const override { return name_; }
    bool IsFolder() override { return index_ < folders_; }
    bool IsHidden() override { return false; }
    bool IsReadOnly() override { return false; }
    bool IsSystem() override { return false; }
    std::int64_t Size() override { return 1000 + index_; }
    vellicor::platform::FileTime Time(vellicor::platform::TimeKind) override {
        return {1700000000 + index_};
    }

  private:
    int folders_, files_;
    int index_ = -1;
    std::string name_;
};

class GeneratedSource : public vellicor::platform::FolderSource {
  public:
    std::unique_ptr<vellicor::platform::FolderScan> OpenFolder(const std::string&, std::string_view,
                                                               int depth) override {
        if (depth == 0)
            return std::make_unique<GeneratedScan>(kTop, 0);
        if (depth == 1)
            return std::make_unique<GeneratedScan>(kMid, 0);
        return std::make_unique<GeneratedScan>(0, kFiles);
    }
    bool FolderTime(const std::string&, int, vellicor::platform::TimeKind,
                    vellicor::platform::FileTime& out) override {
        out = {1700000000};
        return true;
    }
};

// Receives the probe events and records how long each waited.
class Probe : public QObject {
  public:
    static constexpr QEvent::Type kType = QEvent::Type(QEvent::User + 7);
    struct Event : QEvent {
        explicit Event(Clock::time_point at) : QEvent(kType), posted(at) {}
        Clock::time_point posted;
    };
    bool event(QEvent* e) override {
        if (e->type() != kType)
            return QObject::event(e);
        const double ms =
            std::chrono::duration<double, std::milli>(Clock::now() - static_cast<Event*>(e)->posted)
                .count();
        (walkDone && walkDone() ? afterWaits : walkWaits).push_back(ms);
        return true;
    }
    std::function<bool()> walkDone;
    std::vector<double> walkWaits;
    std::vector<double> afterWaits;
};

double Seconds(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir temp;
    qputenv("XDG_CONFIG_HOME", (temp.path() + QStringLiteral("/config")).toLocal8Bit());
    vellicor::ui::VellicorApplication app(argc, argv);
    vellicor::platform::InitLocale();
    vellicor::ui::ScriptedModalInteraction modal;
    vellicor::ui::ScopedModal scoped(modal);

    const bool generated = argc < 2;
    const std::string folder = generated ? temp.path().toStdString() : std::string(argv[1]);
    auto makeSource = [generated]() -> std::unique_ptr<vellicor::platform::FolderSource> {
        if (generated)
            return std::make_unique<GeneratedSource>();
        return vellicor::platform::MakePosixFolderSource();
    };
    const std::string enginePath = temp.path().toStdString() + "/engine.txt";
    const std::string windowPath = temp.path().toStdString() + "/window.txt";
    vellicor::RunState& state = vellicor::TheRunState();

    auto engineRun = [&](std::size_t& lines) {
        // The engine alone: the same options, no window, no event pumping.
        vellicor::PlainRunOptions options;
        options.values.Folder = folder;
        options.values.File = enginePath;
        vellicor::RunHost host;
        auto source = makeSource();
        const auto start = Clock::now();
        vellicor::FrameRun(options, state, *source, host);
        const vellicor::SaveOutcome saved = vellicor::SaveResultsFile(state.Results, enginePath);
        const double seconds = Seconds(start);
        lines = state.Results.Count();
        state.Results.Clear();
        if (!saved.ok)
            std::fprintf(stderr, "engine save failed: %s\n", saved.error.c_str());
        return seconds;
    };

    auto windows = vellicor::ui::CreateWindows();
    vellicor::ui::TForm1* form = windows->mainWindow.get();
    form->StopTimer();
    form->SetFolderSourceFactory(makeSource);
    form->findChild<QCheckBox*>(QStringLiteral("CheckBox9"))->setChecked(false);
    form->findChild<QLineEdit*>(QStringLiteral("Edit2"))->setText(QString::fromStdString(folder));
    form->findChild<QLineEdit*>(QStringLiteral("Edit1"))
        ->setText(QString::fromStdString(windowPath));
    form->show();
    QCoreApplication::processEvents();

    // The same run through the main window, while another thread posts an event every 10 ms as
    // a user's clicks would arrive. Events handled once the footer is in the list belong to the
    // save that follows the walk and are counted apart.
    Probe probe;
    probe.walkDone = [&state] {
        const std::size_t count = state.Results.Count();
        return count > 0 && state.Results.Line(count - 1).rfind("______", 0) == 0;
    };
    auto windowRun = [&] {
        std::atomic<bool> running{true};
        std::thread poster([&] {
            while (running) {
                QCoreApplication::postEvent(&probe, new Probe::Event(Clock::now()));
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
        const auto start = Clock::now();
        form->findChild<QToolButton*>(QStringLiteral("SpeedButton1"))->click();
        const double seconds = Seconds(start);
        running = false;
        poster.join();
        QCoreApplication::processEvents();
        return seconds;
    };

    constexpr int kRounds = 7;
    // Alternate the two so that neither profits from the other's warm caches; keep the best.
    std::size_t lines = 0;
    std::vector<double> engineTimes, windowTimes;
    for (int round = 0; round < kRounds; ++round) {
        engineTimes.push_back(engineRun(lines));
        windowTimes.push_back(windowRun());
    }
    std::sort(engineTimes.begin(), engineTimes.end());
    std::sort(windowTimes.begin(), windowTimes.end());
    const double engineSeconds = engineTimes.front(), windowSeconds = windowTimes.front();
    const double engineMedian = engineTimes[kRounds / 2], windowMedian = windowTimes[kRounds / 2];

    auto summary = [](std::vector<double> waits, const char* what) {
        std::sort(waits.begin(), waits.end());
        const double worst = waits.empty() ? 0 : waits.back();
        const double p99 = waits.empty() ? 0 : waits[std::size_t(double(waits.size() - 1) * 0.99)];
        std::printf("event waits %s: %zu events, 99th percentile %.1f ms, worst %.1f ms\n", what,
                    waits.size(), p99, worst);
    };

    std::printf("tree: %s, %zu listing lines\n",
                generated ? "generated, 990,100 entries in memory" : folder.c_str(), lines);
    std::printf("engine alone : %8.3f s (best of %d)\n", engineSeconds, kRounds);
    std::printf("main window  : %8.3f s (best of %d)\n", windowSeconds, kRounds);
    std::printf("ratio        : %8.3f (window / engine, best)\n", windowSeconds / engineSeconds);
    std::printf("medians      : %8.3f s / %.3f s, ratio %.3f\n", engineMedian, windowMedian,
                windowMedian / engineMedian);
    summary(probe.walkWaits, "during the walk");
    summary(probe.afterWaits, "after the walk (saving)");
    // What the window does after the walk that the engine alone does not: storing the settings.
    double settingsSeconds = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        const auto start = Clock::now();
        vellicor::SaveSettings(*form, folder, windowPath);
        settingsSeconds = std::min(settingsSeconds, Seconds(start));
    }
    std::printf("of which storing the settings: %.3f s (best of %d)\n", settingsSeconds, kRounds);
    std::printf("results files: engine %lld bytes, window %lld bytes\n",
                static_cast<long long>(QFileInfo(QString::fromStdString(enginePath)).size()),
                static_cast<long long>(QFileInfo(QString::fromStdString(windowPath)).size()));
    // Stopping: the Stop button pressed at a quarter, half and three quarters of the run and the
    // question answered Yes; the time from the answer to the end of the Make command, which
    // includes saving the listing made so far.
    auto* stopButton = form->findChild<QToolButton*>(QStringLiteral("SpeedButton2"));
    std::vector<double> stopTimes;
    std::vector<long long> stopBytes;
    for (int round = 0; round < 3; ++round) {
        for (int quarter = 1; quarter <= 3; ++quarter) {
            Clock::time_point confirmed{};
            modal.onMessage = [&confirmed](const auto&) { confirmed = Clock::now(); };
            modal.messageAnswers.push_back(vellicor::ui::MessageAnswer::Yes);
            QTimer stopTimer;
            stopTimer.setSingleShot(true);
            QObject::connect(&stopTimer, &QTimer::timeout, stopButton,
                             [stopButton] { stopButton->click(); });
            stopTimer.start(static_cast<int>(windowMedian * 1000 * quarter / 4));
            form->findChild<QToolButton*>(QStringLiteral("SpeedButton1"))->click();
            // A run that ended first must not meet the click: idle, the button exits.
            stopTimer.stop();
            modal.onMessage = nullptr;
            if (confirmed == Clock::time_point{}) {
                modal.messageAnswers.clear();
                continue;  // the run ended before the stop
            }
            stopTimes.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - confirmed).count());
            stopBytes.push_back(QFileInfo(QString::fromStdString(windowPath)).size());
        }
    }
    std::sort(stopTimes.begin(), stopTimes.end());
    std::sort(stopBytes.begin(), stopBytes.end());
    if (!stopTimes.empty()) {
        std::printf(
            "stop to end of run: median %.1f ms, slowest %.1f ms (%zu stops; listing saved "
            "%.1f MB median)\n",
            stopTimes[stopTimes.size() / 2], stopTimes.back(), stopTimes.size(),
            static_cast<double>(stopBytes[stopBytes.size() / 2]) / 1e6);
    }
    std::printf("errors shown: %zu\n", modal.errors.size());
    return 0;
}
