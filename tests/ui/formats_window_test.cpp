// SPDX-License-Identifier: GPL-3.0-or-later
// The structured formats in the window: the save dialog's filter chooses the format and its
// extension, Make writes the document in the chosen format, opens it, and the choice is stored.
#include <QComboBox>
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
    QComboBox* FormatBox() const { return form1->findChild<QComboBox*>("ComboBox4"); }
};

TEST_F(FormatsInTheWindow, TheChosenFilterDecidesTheFormatAndItsExtension) {
    ASSERT_NE(FormatBox(), nullptr);
    EXPECT_EQ(FormatBox()->currentIndex(), 0);
    modal.saveAnswers = {Path("out/page"), Path("out/any.lst"), Path("out/again.txt")};
    modal.saveFilterAnswers = {kHtml, kAll, kText};
    for (int i = 0; i < 3; ++i)
        Get<QPushButton>("BitBtn2")->click();
    ASSERT_EQ(modal.saveDialogs.size(), 3u);
    EXPECT_EQ(modal.saveDialogs[0].nameFilters,
              QStringList({kText, kHtml, kJson, QStringLiteral("Markdown file(*.md)"),
                           QStringLiteral("CSV file(*.csv)"), kAll}));
    EXPECT_EQ(modal.saveDialogs[0].selectedFilter, kText);
    EXPECT_EQ(modal.saveDialogs[0].defaultSuffix, QStringLiteral("txt"));
    // The HTML filter made the format HTML; "All files" left it so.
    EXPECT_EQ(modal.saveDialogs[1].selectedFilter, kHtml);
    EXPECT_EQ(modal.saveDialogs[1].defaultSuffix, QStringLiteral("html"));
    EXPECT_EQ(modal.saveDialogs[2].selectedFilter, kHtml);
    EXPECT_EQ(FormatBox()->currentIndex(), static_cast<int>(ListingFormat::Text));
    EXPECT_EQ(Get<QLineEdit>("Edit1")->text(), Path("out/again.txt"));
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
    EXPECT_TRUE(windows->form4->isVisible());
    QString shown;
    for (auto* edit : windows->form4->findChildren<QPlainTextEdit*>())
        shown += edit->toPlainText();
    EXPECT_TRUE(shown.contains(QStringLiteral("\"generator\": \"Vellicor"))) << shown.toStdString();
}

}  // namespace
}  // namespace vellicor::ui::testing
