// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What vellicor-cli writes to a terminal, apart from what it writes to a file or a pipe.
#include <string>
#include <string_view>

namespace vellicor::cli {

// Whether the progress line is shown: standard error is a terminal that can move its cursor
// back (TERM is not "dumb"), and the user did not ask for quiet.
bool ProgressWanted(bool quiet, bool stderrIsTerminal, const char* term);

// Appends `text` as a terminal may show it: the bytes a terminal would take as commands (the C0
// controls, DEL, a C1 control byte 0x80-0x9F outside a UTF-8 character, and the C1 characters
// U+0080-U+009F) are written as "\xHH" (the character as "\u00HH"); everything else, other
// UTF-8 and other bytes, as it is.
void AppendTerminalSafe(std::string& out, std::string_view text);

// Writes all of `bytes` to the descriptor, again after EINTR and after a short write: 0 when
// written, else the system's error number (EIO for a write that wrote nothing).
int WriteWhole(int fd, std::string_view bytes);

}  // namespace vellicor::cli
