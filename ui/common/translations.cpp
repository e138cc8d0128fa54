// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/common/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <string_view>

#include "platform/file_read.h"
#include "platform/file_replace.h"

namespace vellicor::ui {
namespace {

// Holds one translator for the program's texts and one for Qt's, both living as long as the
// process, and puts engine texts into the installed language. InstallTranslations first removes
// what was registered, then loads and registers again, so repeated calls replace and do not pile
// up. Translated looks a message up and then fills in its arguments; PlatformText works from a
// text already filled in, recovers its argument and goes through Translated.
QTranslator& Own() {
    static QTranslator translator;
    return translator;
}

QTranslator& QtBase() {
    static QTranslator translator;
    return translator;
}

}  // namespace

QString InstallTranslations(const QLocale& locale) {
    RemoveTranslations();
    for (QString name : locale.uiLanguages()) {
        name.replace(QLatin1Char('-'), QLatin1Char('_'));
        // The order of the list decides: with German before English, German is tried first; with
        // English first the search ends here, though German is available.
        if (QLocale(name).language() == QLocale::English)
            return {};
        // vellicor_de_DE.qm, then vellicor_de.qm.
        if (!Own().load(QStringLiteral("vellicor_") + name,
                        QString::fromLatin1(kTranslationsFolder)))
            continue;
        QCoreApplication::installTranslator(&Own());
        const QString found = Own().language();
        // Qt's own translation is optional: the buttons stay English where it is missing.
        if (QtBase().load(QStringLiteral("qtbase_") + name,
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(&QtBase());
        return found;
    }
    return {};
}

QString Translated(const platform::Message& message) {
    if (!message)
        return {};
    const QString text = QCoreApplication::translate(message.context, message.text);
    // The arguments are filled in after the lookup, in the locale's bytes they are kept in.
    const std::string filled = platform::FillIn(text.toLocal8Bit().toStdString(), message.args);
    return QString::fromLocal8Bit(filled.data(), qsizetype(filled.size()));
}

QString PlatformText(const std::string& text) {
    struct Known {
        const char* context;
        const char* text;  // with at most one %1
    };
    static constexpr Known kKnown[] = {
        {"FileRead", platform::kNotRegularFile},
        {"FileRead", platform::kFileTooLong},
        {"FileReplacement", platform::kCannotCreateFile},
        {"FileReplacement", platform::kCannotWriteFile},
        {"FileReplacement", platform::kNoFifoReader},
    };
    for (const Known& known : kKnown) {
        const std::string_view form(known.text);
        const std::size_t at = form.find("%1");
        if (at == std::string_view::npos) {
            if (text == form)
                return QCoreApplication::translate(known.context, known.text);
            continue;
        }
        const std::string_view before = form.substr(0, at);
        const std::string_view after = form.substr(at + 2);
        // A form "A %1 B" and the text "A x B" give the argument "x". The text must be longer than
        // both ends together, so the argument has at least one byte and the ends cannot overlap.
        if (text.size() > before.size() + after.size() && text.starts_with(before) &&
            text.ends_with(after)) {
            return Translated(
                {known.context,
                 known.text,
                 {text.substr(before.size(), text.size() - before.size() - after.size())}});
        }
    }
    return QString::fromLocal8Bit(text.data(), qsizetype(text.size()));
}

void RemoveTranslations() {
    QCoreApplication::removeTranslator(&Own());
    QCoreApplication::removeTranslator(&QtBase());
}

}  // namespace vellicor::ui
