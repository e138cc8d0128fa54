// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Drop-down lists announced by their label. Qt's own accessible drop-down list on Linux gives
// its current item as its name, so a screen reader says "Last Write Time" and never what the
// list is for; a list that has an accessible name of its own is announced by it here, with its
// current item as its value.

namespace vellicor::ui {

// Makes every drop-down list with an accessible name announce that name; once per process,
// before the first list is made.
void InstallLabelledListAccessibility();

}  // namespace vellicor::ui
