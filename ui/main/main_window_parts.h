// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the parts of the main window share (main_window*.cpp): the design's sizes and font, and
// the conversion between the controls' texts and the engine's byte strings.
#include <QString>
#include <string>

namespace vellicor::ui::main_window {

// The client area as designed (pixels at 120 pixels per inch).
inline constexpr int kClientWidth = 657;
inline constexpr int kClientHeight = 522;
// The progress bar's range during a walk; the bar wraps round, it shows activity.
inline constexpr int kProgressMax = 800;

inline QString SansSerif() {
    return QStringLiteral("MS Sans Serif");
}

// The engine works on the locale's bytes (names need not be valid UTF-8).
inline std::string ToBytes(const QString& text) {
    return text.toLocal8Bit().toStdString();
}
inline QString FromBytes(const std::string& text) {
    return QString::fromLocal8Bit(text.data(), qsizetype(text.size()));
}

}  // namespace vellicor::ui::main_window
