// SPDX-License-Identifier: GPL-3.0-or-later
// The structured formats in the window: the save dialog's filter chooses the format and its
// extension, Make writes the document in the chosen format, opens it, and the choice is stored.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include "tests/ui/ui_fixture.h"

namespace vellicor::ui::testing {
namespace {

const QString kText = QStringLiteral("Text file(*.txt)");
const QString kHtml = QStringLiteral("HTML page(*.html *.htm)");
const QString kJson = QStringLiteral("JSON file(*.json)");
const QString kAll = QStringLiteral("All files(*)");

class FormatsInTheWindow : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        MakeFolder("tree/alpha");
        MakeFile("tree/alpha/song.mp3", "12345");
        MakeFile("tree/read <me>.txt", "hello");
        MakeFolder("out");
    }
    QComboBox* FormatBox() const { return mainWindow->findChild<QComboBox*>("ComboBox4"); }
};

TEST_F(FormatsInTheWindow, TheChosenFilterDecidesTheFormatAndItsExtension) {
    ASSERT_NE(FormatBox(), nullptr);
    EXPECT_EQ(FormatBox()->currentIndex(), 0);
    modal.saveAnswers = {Path("out/page"), Path("out/any.lst"), Path("out/again.txt")};
    modal.saveFilterAnswers = {kHtml, kAll, kText};
    for (int i = 0; i < 3; ++i)
        Get<QPushButton>("BitBtn2")->click();
    ASSERT_EQ(modal.saveDialogs.size(), 3u);
    EXPECT_EQ(
        modal.saveDialogs[0].nameFilters,
        QStringList({kText, kHtml, kJson, QStringLiteral("Markdown file(*.md)"),
                     QStringLiteral("CSV file(*.csv)"), QStringLiteral("ncdu snapshot(*.json)"),
                     QStringLiteral("mtree manifest(*.mtree)"), kAll}));
    EXPECT_EQ(modal.saveDialogs[0].selectedFilter, kText);
    EXPECT_EQ(modal.saveDialogs[0].defaultSuffix, QStringLiteral("txt"));
    // The HTML filter made the format HTML; "All files" left it so.
    EXPECT_EQ(modal.saveDialogs[1].selectedFilter, kHtml);
    EXPECT_EQ(modal.saveDialogs[1].defaultSuffix, QStringLiteral("html"));
    EXPECT_EQ(modal.saveDialogs[2].selectedFilter, kHtml);
    EXPECT_EQ(FormatBox()->currentIndex(), static_cast<int>(ListingFormat::Text));
    EXPECT_EQ(Get<QLineEdit>("Edit1")->text(), Path("out/again.txt"));
}

// A typed extension of a format picks the format, whatever the filter; a name without one takes
// the filter's format.
TEST_F(FormatsInTheWindow, TheNamesExtensionDecidesTheFormat) {
    struct Case {
        const char* name;
        QString filter;
        ListingFormat format;
    };
    const Case cases[] = {
        {"list.csv", kAll, ListingFormat::Csv},
        {"x.json", kText, ListingFormat::Json},
        {"page.HTM", kJson, ListingFormat::Html},
        {"notes.md", kHtml, ListingFormat::Markdown},
        {"list.txt", kJson, ListingFormat::Text},
        {"list.log", kJson, ListingFormat::Json},
        {"list.json.bak", kHtml, ListingFormat::Html},
        {"dotted.dir/list", kJson, ListingFormat::Json},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FormatBox()->setCurrentIndex(static_cast<int>(ListingFormat::Text));
        modal.saveAnswers = {Path("out/") + QString::fromLatin1(c.name)};
        modal.saveFilterAnswers = {c.filter};
        Get<QPushButton>("BitBtn2")->click();
        EXPECT_EQ(Get<QLineEdit>("Edit1")->text(), Path("out/") + QString::fromLatin1(c.name));
        EXPECT_EQ(FormatBox()->currentIndex(), static_cast<int>(c.format));
    }
}

// Every row of the format table is offered and taken, with no format named in the window's
// code: the save dialog lists each row's filter in order, a name with the row's extension
// confirmed under the row's own filter gives that row's format (also where two formats share
// an extension), and the More options list has each row's caption at its index.
TEST_F(FormatsInTheWindow, EveryFormatOfTheTableIsOfferedAndTaken) {
    QStringList filters;
    for (const ListingFormatInfo& info : kListingFormats)
        filters.append(QString::fromLatin1(info.filter));
    for (const ListingFormatInfo& info : kListingFormats) {
        SCOPED_TRACE(info.word);
        FormatBox()->setCurrentIndex(static_cast<int>(ListingFormat::Text));
        const QString name = Path("out/list.") + QString::fromLatin1(info.extension);
        modal.saveAnswers = {name};
        modal.saveFilterAnswers = {QString::fromLatin1(info.filter)};
        Get<QPushButton>("BitBtn2")->click();
        ASSERT_FALSE(modal.saveDialogs.empty());
        EXPECT_EQ(modal.saveDialogs.back().nameFilters, filters + QStringList{kAll});
        EXPECT_EQ(FormatBox()->currentIndex(), static_cast<int>(info.format));
        EXPECT_EQ(Get<QLineEdit>("Edit1")->text(), name);
        EXPECT_EQ(FormatBox()->itemText(static_cast<int>(info.format)),
                  QString::fromLatin1(info.caption));
    }
    EXPECT_EQ(FormatBox()->count(), static_cast<int>(kListingFormatCount));
}

// A format chosen in More options puts its extension on the results file's name when the name
// has another format's; a cancel puts the name back with the format.
TEST_F(FormatsInTheWindow, ChangedFormatChangesTheNamesExtension) {
    struct Case {
        const char* before;
        ListingFormat format;
        const char* after;
    };
    const Case cases[] = {
        {"list.txt", ListingFormat::Json, "list.json"},
        {"list.TXT", ListingFormat::Csv, "list.csv"},
        {"page.htm", ListingFormat::Markdown, "page.md"},
        {"list.json", ListingFormat::Html, "list.html"},
        {"list.txt", ListingFormat::Text, "list.txt"},
        {"notes.log", ListingFormat::Json, "notes.log"},  // no format's extension: kept
        {"a.b/list", ListingFormat::Csv, "a.b/list"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        FormatBox()->setCurrentIndex(static_cast<int>(ListingFormat::Text));
        Get<QLineEdit>("Edit1")->setText(Path("out/") + QString::fromLatin1(c.before));
        FormatBox()->setCurrentIndex(static_cast<int>(c.format));
        EXPECT_EQ(Get<QLineEdit>("Edit1")->text(), Path("out/") + QString::fromLatin1(c.after));
    }

    // Through the dialog: OK keeps the new name, Cancel puts the old one back; Make then
    // writes JSON under the JSON name.
    FormatBox()->setCurrentIndex(static_cast<int>(ListingFormat::Text));
    Get<QLineEdit>("Edit1")->setText(Path("out/list.txt"));
    Get<QLineEdit>("Edit2")->setText(Path("tree"));
    auto choose = [this](bool accept) {
        modal.dialogAnswers.push_back([accept](QDialog& dialog) {
            dialog.findChild<QComboBox*>(QStringLiteral("ComboBox4"))
                ->setCurrentIndex(static_cast<int>(ListingFormat::Json));
            return accept;
        });
        Get<QPushButton>("Button3")->click();
    };
    choose(false);
    EXPECT_EQ(Get<QLineEdit>("Edit1")->text(), Path("out/list.txt"));
    EXPECT_EQ(FormatBox()->currentIndex(), static_cast<int>(ListingFormat::Text));
    choose(true);
    EXPECT_EQ(Get<QLineEdit>("Edit1")->text(), Path("out/list.json"));
    Get<QCheckBox>("CheckBox9")->setChecked(false);
    Get<QToolButton>("SpeedButton1")->click();
    EXPECT_TRUE(QJsonDocument::fromJson(ReadAll(Path("out/list.json"))).isObject());
    EXPECT_FALSE(QFile::exists(Path("out/list.txt")));
}

// The window saves an mtree manifest with LF line ends, as mtree reads a CR as part of a word.
TEST_F(FormatsInTheWindow, MakeWritesAnMtreeManifestWithLfLines) {
    FormatBox()->setCurrentIndex(static_cast<int>(ListingFormat::Mtree));
    Get<QLineEdit>("Edit2")->setText(Path("tree"));
    Get<QLineEdit>("Edit1")->setText(Path("out/list.mtree"));
    Get<QToolButton>("SpeedButton1")->click();
    const QByteArray written = ReadAll(Path("out/list.mtree"));
    EXPECT_TRUE(written.startsWith("#mtree")) << written.toStdString();
    EXPECT_TRUE(written.contains("\n/set type=file\n")) << written.toStdString();
    EXPECT_TRUE(written.endsWith("\n..\n")) << written.toStdString();
    EXPECT_FALSE(written.contains('\r'));
    EXPECT_TRUE(modal.messages.empty());
}

TEST_F(FormatsInTheWindow, MakeWritesOpensAndStoresEachFormat) {
    struct Case {
        ListingFormat format;
        const char* file;
        const char* contains;
        const char* last;
    };
    const Case cases[] = {
        {ListingFormat::Html, "out/list.html", "<span class=\"name\">read &lt;me&gt;.txt</span>",
         "</html>"},
        {ListingFormat::Json, "out/list.json", "\"name\": \"read <me>.txt\"", "}"},
        {ListingFormat::Markdown, "out/list.md", "- `read <me>.txt`", "**END**"},
        {ListingFormat::Csv, "out/list.csv", "alpha/song.mp3,file", "read <me>.txt,file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        modal.openedPaths.clear();
        FormatBox()->setCurrentIndex(static_cast<int>(c.format));
        Get<QLineEdit>("Edit2")->setText(Path("tree"));
        Get<QLineEdit>("Edit1")->setText(Path(c.file));
        Get<QToolButton>("SpeedButton1")->click();
        const QByteArray written = ReadAll(Path(c.file));
        EXPECT_TRUE(written.contains(c.contains)) << written.toStdString();
        EXPECT_TRUE(written.endsWith(QByteArray(c.last) + "\r\n")) << written.toStdString();
        ASSERT_EQ(modal.openedPaths.size(), 1u);
        EXPECT_EQ(modal.openedPaths[0], Path(c.file));
        EXPECT_TRUE(StoredSettings().contains(QByteArray("\"Format\"=dword:0000000") +
                                              QByteArray::number(static_cast<int>(c.format))))
            << StoredSettings().toStdString();
        if (c.format == ListingFormat::Json) {
            QJsonParseError error{};
            const QJsonDocument document = QJsonDocument::fromJson(written, &error);
            EXPECT_EQ(error.error, QJsonParseError::NoError);
            EXPECT_EQ(document.object()["tree"].toObject()["children"].toArray().size(), 2);
        }
    }
    EXPECT_TRUE(modal.messages.empty());
}

TEST_F(FormatsInTheWindow, TheViewerShowsADocumentThatCannotBeOpened) {
    modal.openLocalPathResult = false;
    FormatBox()->setCurrentIndex(static_cast<int>(ListingFormat::Json));
    Get<QLineEdit>("Edit2")->setText(Path("tree"));
    Get<QLineEdit>("Edit1")->setText(Path("out/list.json"));
    Get<QToolButton>("SpeedButton1")->click();
    EXPECT_TRUE(windows->resultsViewer->isVisible());
    QString shown;
    for (auto* edit : windows->resultsViewer->findChildren<QPlainTextEdit*>())
        shown += edit->toPlainText();
    EXPECT_TRUE(shown.contains(QStringLiteral("\"generator\": \"Vellicor"))) << shown.toStdString();
}

}  // namespace
}  // namespace vellicor::ui::testing
