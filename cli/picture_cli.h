// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// `vellicor-cli --picture FILE [--dpi N]`: the picture export without a window, run by the
// picture helper program so that listings never load the drawing libraries.
#include <functional>
#include <string>

namespace vellicor::cli {

// Draws `file` into `file` + ".jpg" at `dpi` dots per inch, as the window's button does.
// Creates a QGuiApplication on the "offscreen" platform when no application object exists.
// Exit status: 0 written; 1 no such file; 2 the picture cannot be made or written (the reason
// on stderr); 128 + the signal number (130 for Ctrl+C) when a stop signal stopped it, in which
// case no new picture is left behind. `stopSignal` gives the number of the stop signal that came
// (0 while none did); it is asked while the file is read and between the lines drawn. The caller
// catches the signals (cli/stop_signals.h).
int RunPictureCommand(const std::string& file, double dpi, const std::function<int()>& stopSignal);

}  // namespace vellicor::cli
