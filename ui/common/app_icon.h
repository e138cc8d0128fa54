// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's icon, drawn in code so every window has it without image plugins; the
// installed icon files are made from the same drawing.
#include <QIcon>
#include <QImage>

namespace vellicor::ui {

QImage DrawAppIcon(int size);
QIcon AppIcon();
// The Results viewer's own icon: a page of text with the tree's colours.
QImage DrawViewerIcon(int size);
QIcon ViewerIcon();

}  // namespace vellicor::ui
