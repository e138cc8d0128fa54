// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/terminal.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "listing/format_writers.h"

namespace vellicor::cli {

// Decides whether a progress line suits standard error, turns text into a form that a terminal
// shows without obeying it, and writes bytes out whole. The three functions share no state:
// AppendTerminalSafe works only on the caller's string, and WriteWhole only on the descriptor it
// is given.
bool ProgressWanted(bool quiet, bool stderrIsTerminal, const char* term) {
    if (quiet || !stderrIsTerminal)
        return false;
    // A dumb terminal prints "\r" and the erase sequence as they are.
    return term == nullptr || std::strcmp(term, "dumb") != 0;
}

void AppendTerminalSafe(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        if (c >= 0x80) {
            const std::size_t length = format_text::Utf8SequenceLength(text.substr(i));
            const bool c1Character =
                length == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F;
            if (c1Character) {
                const auto code = static_cast<unsigned char>(text[i + 1]);
                out += "\\u00";
                out += kHex[code >> 4];
                out += kHex[code & 15];
                i += 2;
                continue;
            }
            if (length != 0 || c >= 0xA0) {
                // A character, or a byte that no terminal reads as a command.
                const std::size_t take = length != 0 ? length : 1;
                out.append(text.substr(i, take));
                i += take;
                continue;
            }
        }
        // Left for the C0 controls, DEL and stray bytes 0x80-0x9F, a line feed included: 0x0A
        // becomes \x0A.
        out += "\\x";
        out += kHex[c >> 4];
        out += kHex[c & 15];
        ++i;
    }
}

int WriteWhole(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // errno means something only after a negative result; a zero ends the loop, which would
        // otherwise spin.
        if (n <= 0)
            return n < 0 ? errno : EIO;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

}  // namespace vellicor::cli
