#pragma once
// `vellicor-cli --picture FILE [--dpi N]`: the picture export without a window, run by the
// picture helper program so that listings never load the drawing libraries.
#include <string>

namespace vellicor::picture {

// Draws `file` into `file` + ".jpg" at `dpi` dots per inch, as the window's button does.
// Creates a QGuiApplication on the "offscreen" platform when no application object exists.
// Exit status: 0 written; 1 no such file; 2 the picture cannot be made or written (the reason
// on stderr); 128 + the signal number (130 for Ctrl+C) when SIGINT or SIGTERM stopped it, in
// which case no new picture is left behind.
int RunPictureCommand(const std::string& file, double dpi);

}  // namespace vellicor::picture
