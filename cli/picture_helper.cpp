// SPDX-License-Identifier: GPL-3.0-or-later
// vellicor-picture: the picture command of vellicor-cli in a program of its own, so that the
// listing program does not load the drawing libraries (Qt Gui and everything below it) that a
// listing never uses. vellicor-cli runs it in its own place with the same arguments.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "cli/picture_cli.h"
#include "cli/stop_signals.h"
#include "platform/text.h"

int main(int argc, char** argv) {
    vellicor::platform::InitLocale();
    std::vector<std::string> args(argv + 1, argv + argc);
    vellicor::cli::CliRequest request = vellicor::cli::ParseCommandLine(args);
    if (request.action != vellicor::cli::CliAction::Picture) {
        std::fputs("vellicor-picture: run by vellicor-cli for its --picture FILE [--dpi N]\n",
                   stderr);
        return 1;
    }
    const vellicor::cli::StopSignals stopSignals;
    return vellicor::cli::RunPictureCommand(request.picture, request.dpi,
                                            &vellicor::cli::StopSignals::Signal);
}
