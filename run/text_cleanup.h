// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The tidying of the "Other types" and "File name" texts before a run.
#include <functional>
#include <string>

namespace vellicor {

enum class CleanupTarget { OtherTypes, FileName };

// Runs the tidying steps on a text held by a box: `read` gives the box's current text and
// `write` puts a text back; after every replacement pass the result is written back and the next
// look is made on the box's text.
void TextCleanup(CleanupTarget target, const std::function<std::string()>& read,
                 const std::function<void(const std::string&)>& write);

// The same on a plain text; gives the tidied text.
std::string TextCleanup(CleanupTarget target, std::string text);

}  // namespace vellicor
