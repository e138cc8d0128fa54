// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/terminal.h"

#include <cstring>

namespace vellicor::cli {

bool ProgressWanted(bool quiet, bool stderrIsTerminal, const char* term) {
    if (quiet || !stderrIsTerminal)
        return false;
    // A dumb terminal prints "\r" and the erase sequence as they are.
    return term == nullptr || std::strcmp(term, "dumb") != 0;
}

}  // namespace vellicor::cli
