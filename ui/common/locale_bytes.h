// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Names and paths between the windows and the engine: the engine works on the locale's bytes
// (names need not be valid UTF-8), the windows on QString.
#include <QString>
#include <string>

namespace vellicor::ui {

inline std::string ToBytes(const QString& text) {
    return text.toLocal8Bit().toStdString();
}
inline QString FromBytes(const std::string& text) {
    return QString::fromLocal8Bit(text.data(), qsizetype(text.size()));
}

}  // namespace vellicor::ui
