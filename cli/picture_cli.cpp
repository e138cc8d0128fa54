// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/picture_cli.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <csignal>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "picture/picture_export.h"
#include "platform/paths.h"

namespace vellicor::cli {

namespace {

// Answers the export's two stop questions from the one `stopSignal` function: any number but 0
// means stop. The display steps do nothing, since there is no window to update.
class SignalProgress : public picture::ExportProgress {
  public:
    explicit SignalProgress(const std::function<int()>& stopSignal) : stopSignal_(stopSignal) {}
    void Start(int) override {}
    void Step() override {}
    bool StopRequested() override { return stopSignal_() != 0; }
    bool ReadingStopped() override { return stopSignal_() != 0; }
    void ProcessEvents() override { QCoreApplication::processEvents(); }
    void Finish() override {}

  private:
    // A reference, not a copy: the function passed in must outlive this object, as
    // RunPictureCommand's parameter does.
    const std::function<int()>& stopSignal_;
};

}  // namespace

int RunPictureCommand(const std::string& file, double dpi, const std::function<int()>& stopSignal) {
    // Checked before any application object is made, so a wrong name ends without starting Qt.
    if (!platform::FileExists(file)) {
        std::fprintf(stderr, "vellicor-cli: No such file: %s\n", file.c_str());
        return 1;
    }

    // Stays null when the caller already has an application; otherwise it lives until this
    // function returns, past the export.
    std::unique_ptr<QGuiApplication> ownApp;
    if (QCoreApplication::instance() == nullptr) {
        // No screen is needed to draw into a picture.
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // QGuiApplication keeps references to argc and argv, so they must last as long as it does.
        static int argc = 1;
        static char name[] = "vellicor-cli";
        static char* argv[] = {name, nullptr};
        ownApp = std::make_unique<QGuiApplication>(argc, argv);
    }

    SignalProgress progress(stopSignal);
    const picture::ExportResult result = picture::ExportPicture(file, dpi, progress);
    const int signal = stopSignal();
    switch (result.status) {
        case picture::ExportStatus::Written:
            return 0;
        // The file can still vanish between the check above and the export.
        case picture::ExportStatus::NoFile:
            std::fprintf(stderr, "vellicor-cli: No such file: %s\n", file.c_str());
            return 1;
        case picture::ExportStatus::Stopped:
            std::fprintf(stderr, "vellicor-cli: Stopped: no picture written.\n");
            // SIGTERM, 15, gives 143; a stop with no signal number counts as SIGINT, giving 130.
            return 128 + (signal != 0 ? signal : SIGINT);
        case picture::ExportStatus::Failed:
            break;
    }
    std::fprintf(stderr, "vellicor-cli: Cannot make the picture of \"%s\": %s\n", file.c_str(),
                 result.error.c_str());
    return 2;
}

}  // namespace vellicor::cli
