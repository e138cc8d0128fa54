// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window program's language: its own translation and Qt's (standard dialog buttons), chosen
// from the user's preferred languages. vellicor-cli installs none and stays English.
#include <QLocale>
#include <QString>
#include <string>

#include "platform/text.h"

namespace vellicor::ui {

// Where the compiled translations are, as resources of the window library.
inline constexpr char kTranslationsFolder[] = ":/translations";

// Installs the translation of the first of `locale`'s UI languages that the program has,
// and Qt's own translation of that language where it is installed. English, the language the
// texts are written in, ends the search: a user who prefers it before a translated language
// gets it. Replaces what an earlier call installed. Returns the language installed (such as
// "de_DE"), empty when the program stays English.
QString InstallTranslations(const QLocale& locale = QLocale::system());

// Removes what InstallTranslations installed; new texts are English again.
void RemoveTranslations();

// A message of the engine (which has no translations) in the installed language; its arguments,
// names the user gave, go in as they are.
QString Translated(const platform::Message& message);

// A text of the platform layer about a file (what failed, or why) in the installed language:
// the layer's own texts are translated, with the number or name they hold; other texts (the
// system's own words) come back as they are.
QString PlatformText(const std::string& text);

}  // namespace vellicor::ui
