#include "cli/picture_cli.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "picture/picture_export.h"
#include "platform/paths.h"

namespace vellicor::picture {

namespace {

volatile std::sig_atomic_t g_stopSignal = 0;

extern "C" void OnStopSignal(int signal) {
    g_stopSignal = signal;
}

// Catches SIGINT and SIGTERM for as long as it lives, then puts the previous handlers back.
class StopSignals {
  public:
    StopSignals() {
        g_stopSignal = 0;
        struct sigaction action {};
        action.sa_handler = OnStopSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGINT, &action, &oldInt_);
        sigaction(SIGTERM, &action, &oldTerm_);
    }
    ~StopSignals() {
        sigaction(SIGINT, &oldInt_, nullptr);
        sigaction(SIGTERM, &oldTerm_, nullptr);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

  private:
    struct sigaction oldInt_ {};
    struct sigaction oldTerm_ {};
};

class SignalProgress : public ExportProgress {
  public:
    void Start(int) override {}
    void Step() override {}
    bool StopRequested() override { return g_stopSignal != 0; }
    void ProcessEvents() override { QCoreApplication::processEvents(); }
    void Finish() override {}
};

}  // namespace

int RunPictureCommand(const std::string& file, double dpi) {
    if (!platform::FileExists(file)) {
        std::fprintf(stderr, "vellicor-cli: No such file: %s\n", file.c_str());
        return 1;
    }

    std::unique_ptr<QGuiApplication> ownApp;
    if (QCoreApplication::instance() == nullptr) {
        // No screen is needed to draw into a picture.
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "vellicor-cli";
        static char* argv[] = {name, nullptr};
        ownApp = std::make_unique<QGuiApplication>(argc, argv);
    }

    StopSignals stopSignals;
    SignalProgress progress;
    const ExportResult result = ExportPicture(file, dpi, progress);
    const int stopSignal = g_stopSignal;
    switch (result.status) {
        case ExportStatus::Written:
            return 0;
        case ExportStatus::NoFile:
            std::fprintf(stderr, "vellicor-cli: No such file: %s\n", file.c_str());
            return 1;
        case ExportStatus::Stopped:
            std::fprintf(stderr, "vellicor-cli: Stopped: no picture written.\n");
            return 128 + (stopSignal != 0 ? stopSignal : SIGINT);
        case ExportStatus::Failed:
            break;
    }
    std::fprintf(stderr, "vellicor-cli: Cannot make the picture of %s: %s\n", file.c_str(),
                 result.error.c_str());
    return 2;
}

}  // namespace vellicor::picture
