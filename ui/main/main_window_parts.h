// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the parts of the main window share (main_window*.cpp): the design's sizes and font (the
// conversion between the controls' texts and the engine's byte strings is ui/common's).
#include <QKeySequence>
#include <QList>
#include <QString>
#include <QStringList>

#include "ui/common/locale_bytes.h"

namespace vellicor::ui::main_window {

// The client area as designed (pixels at 120 pixels per inch).
inline constexpr int kClientWidth = 657;
inline constexpr int kClientHeight = 522;
// The progress bar's range during a walk; the bar wraps round, it shows activity.
inline constexpr int kProgressMax = 800;

inline QString SansSerif() {
    return QStringLiteral("MS Sans Serif");
}

// The commands of the flat buttons, which take no focus: each is run by its keys instead.
enum class KeyCommand {
    Make,
    ExportPicture,
    OpenFolder,
    Website,
    Exit,
    Compare,
    FindDuplicates,
    Catalogue,
};

inline QList<QKeySequence> CommandKeys(KeyCommand command) {
    switch (command) {
        case KeyCommand::Make:
            return {QKeySequence(Qt::ALT | Qt::Key_M), QKeySequence(Qt::CTRL | Qt::Key_Return),
                    QKeySequence(Qt::CTRL | Qt::Key_Enter)};
        case KeyCommand::ExportPicture:
            return {QKeySequence(Qt::ALT | Qt::Key_E)};
        case KeyCommand::OpenFolder:
            return {QKeySequence(Qt::ALT | Qt::Key_O)};
        case KeyCommand::Website:
            return {QKeySequence(Qt::ALT | Qt::Key_W)};
        case KeyCommand::Exit:
            return {QKeySequence(Qt::ALT | Qt::Key_X), QKeySequence(Qt::CTRL | Qt::Key_Q)};
        case KeyCommand::Compare:
            return {QKeySequence(Qt::ALT | Qt::Key_C)};
        case KeyCommand::FindDuplicates:
            return {QKeySequence(Qt::ALT | Qt::Key_D)};
        case KeyCommand::Catalogue:
            return {QKeySequence(Qt::ALT | Qt::Key_G)};
    }
    return {};
}

// The keys a hint names: all but the keypad's Enter, which goes with Return.
inline QString CommandKeysText(KeyCommand command) {
    QStringList names;
    for (const QKeySequence& keys : CommandKeys(command))
        if (!keys.toString().contains(QLatin1String("Enter")))
            names << keys.toString(QKeySequence::NativeText);
    return names.join(QStringLiteral(", "));
}

// A flat button's hint followed by its keys ("Run maker (Alt+M, Ctrl+Return)").
QString HintWithKeys(const QString& hint, KeyCommand command);

}  // namespace vellicor::ui::main_window
