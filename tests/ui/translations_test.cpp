// SPDX-License-Identifier: GPL-3.0-or-later
// The windows in the user's language: the translation the program installs from the
// environment (this suite runs once per language, see CMakeLists.txt), captions and messages
// from every layer in that language, and the designed layout kept with no caption cut off.
#include <sys/stat.h>
#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolButton>

#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/file_read.h"
#include "platform/file_replace.h"
#include "tests/ui/translated_windows.h"
#include "tests/ui/ui_fixture.h"
#include "ui/common/form_scale.h"
#include "ui/common/translations.h"
#include "ui/main/more_options_dialog.h"

namespace vellicor::ui::testing {
namespace {

struct Language {
    const char* code;  // as VELLICOR_TEST_LANGUAGE names it; empty: English
    std::vector<std::pair<const char*, const char*>> captions;  // main window control, caption
    const char* information;     // the caption of the input checks' message box
    const char* folderVoid;      // the run layer's input check
    const char* badPattern;      // the run layer's pattern check, for "[ab"
    const char* folderTitle;     // the folder chooser's title
    const char* textFilter;      // the results-file dialog's first filter
    const char* viewerFileMenu;  // the Results viewer's menu
    const char* aboutClose;      // the About window's button
    const char* helpFirstLine;   // the Help window's text
    const char* yesButton;       // Qt's own text for a message box's Yes button
    const char* notRegularFile;  // the viewer's error with the platform layer's reason
};

const Language kLanguages[] = {
    {"",
     {{"SpeedButton1", "Make"},
      {"SpeedButton2", "Exit"},
      {"CheckBox8", "Include all subfolders"},
      {"GroupBox1", "Only extract special file"},
      {"CheckBox10", "Exclude a folder if no wanted file"},
      {"CheckBox18", "Case sensitive"},
      {"Button3", "More options..."}},
     "Information",
     "The target folder is void!",
     "The exclusion pattern \"[ab\" is not valid: \"[\" is not closed by \"]\".",
     "Add a folder",
     "Text file(*.txt)",
     "File",
     "Close",
     "Vellicor Help",
     "&Yes",
     "Cannot open file \"%1\": It is not a regular file."},
    {"de",
     {{"SpeedButton1", "Erstellen"},
      {"SpeedButton2", "Beenden"},
      {"CheckBox8", "Mit allen Unterordnern"},
      {"GroupBox1", "Nur bestimmte Dateien"},
      {"CheckBox10", "Ordner ohne Treffer auslassen"},
      {"CheckBox18", "Groß/klein"},
      {"Button3", "Weitere Optionen..."}},
     "Information",
     "Es ist kein Zielordner angegeben!",
     "Das Ausschlussmuster „[ab“ ist ungültig: „[“ wird nicht mit „]“ geschlossen.",
     "Ordner wählen",
     "Textdatei (*.txt)",
     "Datei",
     "Schließen",
     "Vellicor-Hilfe",
     "&Ja",
     "Datei kann nicht geöffnet werden „%1“: Es ist keine reguläre Datei."},
    {"fr",
     {{"SpeedButton1", "Créer"},
      {"SpeedButton2", "Quitter"},
      {"CheckBox8", "Inclure les sous-dossiers"},
      {"GroupBox1", "Seulement certains fichiers"},
      {"CheckBox10", "Exclure les dossiers sans résultat"},
      {"CheckBox18", "Respecter la casse"},
      {"Button3", "Plus d’options..."}},
     "Information",
     "Aucun dossier cible n’est indiqué !",
     "Le motif d’exclusion « [ab » n’est pas valide : « [ » n’est pas fermé par « ] ».",
     "Choisir un dossier",
     "Fichier texte (*.txt)",
     "Fichier",
     "Fermer",
     "Aide de Vellicor",
     "&Oui",
     "Impossible d’ouvrir le fichier « %1 » : Ce n’est pas un fichier ordinaire."},
};

// The language this run of the suite is for.
const Language& Expected() {
    const QString code = qEnvironmentVariable("VELLICOR_TEST_LANGUAGE");
    for (const Language& language : kLanguages)
        if (code == QString::fromUtf8(language.code))
            return language;
    ADD_FAILURE() << "no expected texts for VELLICOR_TEST_LANGUAGE=" << code.toStdString();
    return kLanguages[0];
}

QString Caption(QWidget* w) {
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return b->text();
    if (auto* l = qobject_cast<QLabel*>(w))
        return l->text();
    if (auto* g = qobject_cast<QGroupBox*>(w))
        return g->title();
    return {};
}

using Translations = WindowTest;

TEST_F(Translations, TheLanguageIsTakenFromTheEnvironment) {
    const QString expected = QString::fromUtf8(Expected().code);
    if (expected.isEmpty())
        EXPECT_TRUE(g_installedLanguage.isEmpty()) << g_installedLanguage.toStdString();
    else
        EXPECT_TRUE(g_installedLanguage.startsWith(expected)) << g_installedLanguage.toStdString();
}

TEST_F(Translations, CaptionsOfEveryWindowAreInTheLanguage) {
    const Language& language = Expected();
    for (const auto& [name, caption] : language.captions)
        EXPECT_EQ(Caption(Get<QWidget>(name)), QString::fromUtf8(caption)) << name;
    auto* fileMenu = windows->resultsViewer->findChild<QMenu*>(QStringLiteral("File1"));
    ASSERT_NE(fileMenu, nullptr);
    EXPECT_EQ(fileMenu->title(), QString::fromUtf8(language.viewerFileMenu));
    auto* close = windows->aboutWindow->findChild<QPushButton*>(QStringLiteral("Button1"));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->text(), QString::fromUtf8(language.aboutClose));
    auto* help = windows->helpWindow->findChild<QPlainTextEdit*>(QStringLiteral("Memo1"));
    ASSERT_NE(help, nullptr);
    const QStringList helpLines = help->toPlainText().split(QLatin1Char('\n'));
    EXPECT_EQ(helpLines.first(), QString::fromUtf8(language.helpFirstLine));
    // The address stays as it is, last.
    EXPECT_EQ(helpLines.last(), QStringLiteral(VELLICOR_WEBSITE));
    // Qt's own translation of the standard buttons, where Qt's translations are installed.
    const QString qtTranslations = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (QFile::exists(qtTranslations + QStringLiteral("/qtbase_de.qm"))) {
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"),
                  QString::fromUtf8(language.yesButton));
    }
}

// The Help reads in the language as whole paragraphs: wrapped at the window's width, with no
// line (but a paragraph's last) holding a single word, and it names the program's parts.
TEST_F(Translations, HelpWrapsWithoutSingleWordLinesAndNamesEveryPart) {
    TForm3* help = windows->helpWindow.get();
    auto* memo = help->findChild<QPlainTextEdit*>(QStringLiteral("Memo1"));
    ASSERT_NE(memo, nullptr);
    help->show();
    QCoreApplication::processEvents();
    int lines = 0;
    for (QTextBlock block = memo->document()->begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        ASSERT_NE(layout, nullptr);
        for (int i = 0; i + 1 < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const QString text = block.text().mid(line.textStart(), line.textLength()).trimmed();
            EXPECT_TRUE(text.contains(QLatin1Char(' '))) << "a word alone: " << text.toStdString();
            ++lines;
        }
    }
    EXPECT_GT(lines, 0) << "no paragraph was wrapped: the check saw nothing";
    // The parts the Help explains, in this language's captions.
    const QString text = memo->toPlainText();
    for (const char* name :
         {"Button3", "SpeedButton4", "SpeedButton3", "SpeedButton1", "SpeedButton6"}) {
        QString caption =
            mainWindow->findChild<QAbstractButton*>(QString::fromLatin1(name))->text();
        EXPECT_TRUE(text.contains(caption)) << name << ": " << caption.toStdString();
    }
    EXPECT_TRUE(text.contains(windows->resultsViewer->windowTitle(), Qt::CaseInsensitive));
    for (const char* format : {"HTML", "JSON", "Markdown", "CSV", "Alt+M", "Alt+E", "Alt+C", "F1"})
        EXPECT_TRUE(text.contains(QLatin1String(format))) << format;
}

TEST_F(Translations, MessagesFromTheWindowAndTheLayersBelowAreInTheLanguage) {
    const Language& language = Expected();
    mainWindow->show();
    QApplication::setActiveWindow(mainWindow);
    // The run layer's input check, in the window's message box.
    Get<QToolButton>("SpeedButton1")->click();
    ASSERT_EQ(modal.messages.size(), 1u);
    EXPECT_EQ(modal.messages[0].caption, QString::fromUtf8(language.information));
    EXPECT_EQ(modal.messages[0].text, QString::fromUtf8(language.folderVoid));

    // The run layer's check of the exclusion patterns, with the pattern filled in.
    MakeFolder("tree");
    Get<QLineEdit>("Edit2")->setText(Path("tree"));
    Get<QLineEdit>("Edit1")->setText(Path("list.txt"));
    modal.dialogAnswers.push_back([](QDialog& dialog) {
        dialog.findChild<QLineEdit*>(QStringLiteral("Edit5"))->setText(QStringLiteral("[ab"));
        return true;
    });
    Get<QPushButton>("Button3")->click();
    Get<QToolButton>("SpeedButton1")->click();
    ASSERT_EQ(modal.messages.size(), 2u);
    EXPECT_EQ(modal.messages[1].text, QString::fromUtf8(language.badPattern));

    // The dialogs' titles and filters.
    modal.folderAnswers.push_back(QString());
    Get<QPushButton>("BitBtn1")->click();
    ASSERT_EQ(modal.folderTitles.size(), 1u);
    EXPECT_EQ(modal.folderTitles[0], QString::fromUtf8(language.folderTitle));
    modal.saveAnswers.push_back(std::nullopt);
    Get<QPushButton>("BitBtn2")->click();
    ASSERT_EQ(modal.saveDialogs.size(), 1u);
    ASSERT_FALSE(modal.saveDialogs[0].nameFilters.isEmpty());
    EXPECT_EQ(modal.saveDialogs[0].nameFilters[0], QString::fromUtf8(language.textFilter));

    // The Results viewer's error, with the platform layer's reason for a FIFO it will not read.
    ASSERT_EQ(::mkfifo(PathBytes("pipe").c_str(), 0600), 0);
    modal.openAnswers.push_back(Path("pipe"));
    windows->resultsViewer->findChild<QAction*>(QStringLiteral("Open1"))->trigger();
    ASSERT_EQ(modal.errors.size(), 1u);
    EXPECT_EQ(modal.errors[0], QString::fromUtf8(language.notRegularFile).arg(Path("pipe")));
    EXPECT_TRUE(modal.unexpected.empty());
}

// The platform layer's texts about a file come back in the language with the number they hold;
// the system's own words as they are.
TEST_F(Translations, PlatformTextsAreTranslatedWithTheirNumber) {
    const bool english = QString::fromUtf8(Expected().code).isEmpty();
    const QString tooLong = PlatformText(platform::FillIn(platform::kFileTooLong, {"1024"}));
    EXPECT_EQ(tooLong, QCoreApplication::translate("FileRead", platform::kFileTooLong).arg(1024));
    EXPECT_TRUE(tooLong.contains(QStringLiteral("1024")));
    EXPECT_EQ(tooLong == QStringLiteral("The file is longer than 1024 MB."), english);
    EXPECT_EQ(PlatformText(platform::kCannotWriteFile) == QStringLiteral("Cannot write file"),
              english);
    EXPECT_EQ(PlatformText("No space left on device"), QStringLiteral("No space left on device"));
    EXPECT_EQ(PlatformText("The file is longer than"), QStringLiteral("The file is longer than"));
}

// The translated window keeps the English layout: no caption cut off, no two controls
// overlapping, every control inside its box, and all that without enlarging the window beyond
// the English one (a caption too long for its place would enlarge the whole design evenly; a
// translation shorter than the English captions that decide the size may leave it smaller).
TEST_F(Translations, TheEnglishLayoutHoldsEveryCaption) {
    RemoveTranslations();
    std::unique_ptr<Windows> english = CreateWindows();
    EXPECT_EQ(InstallTranslations(), g_installedLanguage);
    TForm1* designed = english->mainWindow.get();
    EXPECT_LE(mainWindow->LayoutScale(), designed->LayoutScale());
    EXPECT_LE(mainWindow->width(), designed->width());
    EXPECT_LE(mainWindow->height(), designed->height());

    for (const char* parentName : {"Panel1", "GroupBox1", "GroupBox2"}) {
        QWidget* parent = Get<QWidget>(parentName);
        const QList<QWidget*> children =
            parent->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        for (qsizetype i = 0; i < children.size(); ++i) {
            QWidget* w = children[i];
            if (w->objectName().isEmpty())
                continue;
            SCOPED_TRACE(w->objectName().toStdString() + ": " + Caption(w).toStdString());
            QWidget* inEnglish = designed->findChild<QWidget*>(w->objectName());
            ASSERT_NE(inEnglish, nullptr);
            EXPECT_TRUE(parent->rect().contains(w->geometry())) << "outside its parent";
            if (auto* push = qobject_cast<QPushButton*>(w)) {
                EXPECT_GE(w->width(), push->fontMetrics().horizontalAdvance(push->text()) + 8);
            } else if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLabel*>(w)) {
                // The caption's whole width and its line's height (the style's focus margins
                // around a check box may go; see LeastSize).
                EXPECT_GE(w->width(), w->sizeHint().width());
                EXPECT_GE(w->height(), w->fontMetrics().height());
            }
            for (qsizetype j = i + 1; j < children.size(); ++j) {
                if (children[j]->objectName().isEmpty())
                    continue;
                EXPECT_FALSE(w->geometry().intersects(children[j]->geometry()))
                    << "overlaps " << children[j]->objectName().toStdString();
            }
        }
    }
    // The group boxes' titles fit above their contents.
    for (const char* name : {"GroupBox1", "GroupBox2"}) {
        auto* box = Get<QGroupBox>(name);
        EXPECT_GE(box->width(), box->fontMetrics().horizontalAdvance(box->title()) + 16) << name;
    }
}

}  // namespace
}  // namespace vellicor::ui::testing
