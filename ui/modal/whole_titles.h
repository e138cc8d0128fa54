// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Message boxes wide enough for their titles. A message box is as wide as its text and buttons
// need, and a window manager cuts a longer title short ("Stop C…mation"); every message box of
// the program, Qt's own among them (the file dialog's overwrite question), is made at least as
// wide as its title needs in a title bar.

class QMessageBox;

namespace vellicor::ui {

// The width a title bar needs for `box`'s title: the title in a bold face of the application's
// font, and room for the window manager's icon and buttons.
int TitleBarWidth(const QMessageBox& box);

// Makes every message box shown from now on at least TitleBarWidth wide; once per process.
void KeepMessageTitlesWhole();

}  // namespace vellicor::ui
