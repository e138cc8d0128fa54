// SPDX-License-Identifier: GPL-3.0-or-later
// How the viewer turns file bytes into its text and back: every file whose lines end in CR LF
// comes back byte for byte, whatever its bytes.
#include <QPlainTextEdit>
#include <QTextCursor>
#include <cctype>
#include <ostream>
#include <string>

#include "tests/viewer/viewer_fixture.h"

namespace vellicor::ui::testing {
namespace {

// Sends byte strings through DecodeText and EncodeText directly, and through a whole viewer form
// by way of scripted Open, Save and close, then compares what comes out with literal bytes. A
// table of inputs and expected outputs drives the parameterised round trip; the tests after it
// look at the choice of encoding, single characters, edits and long listings. The helper here
// builds its QByteArray from pointer and length, so a case with a NUL inside keeps its full size.
QByteArray Bytes(const std::string& text) {
    return QByteArray(text.data(), qsizetype(text.size()));
}

struct RoundTripCase {
    const char* name;
    std::string input;
    std::string saved;  // what Save writes when the text is not changed
};

// The 254 byte values other than CR and LF in ascending order, NUL first, then one CR LF. A lone
// CR or LF would be written back as CR LF, so the input and the saved bytes could not be equal.
std::string EveryByteLine() {
    std::string line;
    for (int b = 0; b < 256; ++b)
        if (b != '\r' && b != '\n')
            line += char(b);
    return line + "\r\n";
}

// Some literals are split because a hex escape takes in the hex digits that follow it: "\x9F"
// directly before "e" would be read as one escape. The NUL case gives its length, 10, since a
// std::string made from the bare literal would end after "a".
const RoundTripCase kRoundTrips[] = {
    {"listing", "Header\r\n\r\n[/home/ann]\r\n  |- a.txt  1KB\r\n\r\n___ END ___\r\n",
     "Header\r\n\r\n[/home/ann]\r\n  |- a.txt  1KB\r\n\r\n___ END ___\r\n"},
    {"empty file", "", ""},
    {"one empty line", "\r\n", "\r\n"},
    {"two empty lines", "\r\n\r\n", "\r\n\r\n"},
    {"trailing empty lines", "a\r\n\r\n\r\n", "a\r\n\r\n\r\n"},
    {"no final line break gains one", "a\r\nb", "a\r\nb\r\n"},
    {"bare LF becomes CR LF", "a\nb\n", "a\r\nb\r\n"},
    {"bare CR becomes CR LF", "a\rb\r", "a\r\nb\r\n"},
    {"LF CR is two breaks", "a\n\rb\r\n", "a\r\n\r\nb\r\n"},
    {"UTF-8",
     "Gr\xC3\xBC\xC3\x9F"
     "e \xE2\x9C\x93 \xE6\x97\xA5\r\n\xF0\x9D\x84\x9E\r\n",
     "Gr\xC3\xBC\xC3\x9F"
     "e \xE2\x9C\x93 \xE6\x97\xA5\r\n\xF0\x9D\x84\x9E\r\n"},
    {"byte-order mark kept",
     "\xEF\xBB\xBF"
     "bom\r\n",
     "\xEF\xBB\xBF"
     "bom\r\n"},
    {"Latin-1 bytes", "caf\xE9 na\xEFve\r\n", "caf\xE9 na\xEFve\r\n"},
    {"UTF-8 with one stray byte", "ok \xC3\xA9 bad \xFF\r\n", "ok \xC3\xA9 bad \xFF\r\n"},
    {"no-break space in UTF-8",
     "a\xC2\xA0"
     "b\r\n",
     "a\xC2\xA0"
     "b\r\n"},
    {"no-break space as one byte",
     "a\xA0"
     "b\xFF\r\n",
     "a\xA0"
     "b\xFF\r\n"},
    {"line and paragraph separators",
     "a\xE2\x80\xA8"
     "b\xE2\x80\xA9"
     "c\r\n",
     "a\xE2\x80\xA8"
     "b\xE2\x80\xA9"
     "c\r\n"},
    {"editor frame marks", "\xEF\xB7\x90 \xEF\xB7\x91\r\n", "\xEF\xB7\x90 \xEF\xB7\x91\r\n"},
    {"encoded surrogate", "\xED\xA0\x80\r\n", "\xED\xA0\x80\r\n"},
    {"overlong slash", "\xC0\xAF\r\n", "\xC0\xAF\r\n"},
    {"truncated sequence at end", "abc\r\n\xE2\x9C", "abc\r\n\xE2\x9C\r\n"},
    {"noncharacters", "\xEF\xBF\xBE \xEF\xBF\xBF\r\n", "\xEF\xBF\xBE \xEF\xBF\xBF\r\n"},
    {"NUL and control bytes", std::string("a\0b\t\x01\x0C\x1F\x7F\r\n", 10),
     std::string("a\0b\t\x01\x0C\x1F\x7F\r\n", 10)},
    {"every byte value", EveryByteLine(), EveryByteLine()},
    {"long line", std::string(200000, 'x') + "\r\n", std::string(200000, 'x') + "\r\n"},
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its
// contents, which run to 200,000 bytes for the long line.
void PrintTo(const RoundTripCase& c, std::ostream* os) {
    *os << c.name;
}

// ViewerTest already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring a second Test base.
class RoundTripTest : public ViewerTest, public ::testing::WithParamInterface<RoundTripCase> {};

// Checks one expected result along three ways out: the bytes the form reports, a save under
// another name, and the write on closing. "a\r\nb" goes in as 4 bytes and has to come out as 6
// each time.
TEST_P(RoundTripTest, OpenedAndSavedUnchanged) {
    const RoundTripCase& c = GetParam();
    const QString source = Path("in.csv");
    WriteFile(source, Bytes(c.input));
    Open(source);
    ASSERT_TRUE(modal_.errors.empty());
    EXPECT_EQ(form_.TextBytes(), Bytes(c.saved));

    // The scripted answer is queued first because the dialog is asked for inside the Save call.
    modal_.saveAnswers.push_back(Path("out.txt"));
    form_.Save1Click();
    EXPECT_EQ(ReadFile(Path("out.txt")), Bytes(c.saved));

    // The close request's direct write gives the same bytes.
    form_.show();
    Open(source);
    // As if the user changed the text and changed it back.
    form_.Editor()->document()->setModified(true);
    modal_.messageAnswers.push_back(MessageAnswer::Yes);
    EXPECT_TRUE(form_.close());
    EXPECT_EQ(ReadFile(source), Bytes(c.saved));
}

INSTANTIATE_TEST_SUITE_P(Files, RoundTripTest, ::testing::ValuesIn(kRoundTrips),
                         [](const auto& info) {
                             // GoogleTest takes only letters, digits and underscores in a test
                             // name: "no-break space in UTF-8" becomes no_break_space_in_UTF_8.
                             // Names that differ in punctuation alone would collide.
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

// The second and third cases give the same text from different bytes, so the encoding has to be
// kept beside the text for saving. U+2029 and U+2028 are valid UTF-8 but expected as Latin-1,
// three characters for three bytes, because a QTextDocument treats them as breaks and hands back
// "\n".
TEST(DecodeText, ChoosesUtf8OnlyWhenTheBytesComeBackExactly) {
    struct Case {
        std::string bytes;
        TextEncoding encoding;
        QString text;
    };
    const Case cases[] = {
        {"plain ASCII", TextEncoding::Utf8, QStringLiteral("plain ASCII")},
        {"\xC3\xA9t\xC3\xA9", TextEncoding::Utf8, QStringLiteral("\u00E9t\u00E9")},
        {"\xE9t\xE9", TextEncoding::Latin1, QStringLiteral("\u00E9t\u00E9")},
        {"\xEF\xBB\xBFx", TextEncoding::Utf8, QStringLiteral("\uFEFFx")},
        {"a\xE2\x80\xA9"
         "b",
         TextEncoding::Latin1, QStringLiteral("a\u00E2\u0080\u00A9b")},
        {"a\xE2\x80\xA8"
         "b",
         TextEncoding::Latin1, QStringLiteral("a\u00E2\u0080\u00A8b")},
        {"a\r\nb\rc\nd", TextEncoding::Utf8, QStringLiteral("a\nb\nc\nd")},
    };
    for (const Case& c : cases) {
        const DecodedText decoded = DecodeText(Bytes(c.bytes));
        EXPECT_EQ(decoded.encoding, c.encoding) << c.bytes;
        EXPECT_EQ(decoded.text, c.text) << c.bytes;
    }
}

// The input already holds CR LF and gains none. U+1D11E is two UTF-16 units in the QString but
// must leave as one four-byte sequence, so the pair has to be encoded together.
TEST(EncodeText, KeepsLineBreaksAndWritesBeyondLatin1AsUtf8) {
    const struct Case {
        QString text;
        TextEncoding encoding;
        QByteArray bytes;
    } cases[] = {
        {QString(), TextEncoding::Utf8, QByteArray()},
        {QStringLiteral("\r\n"), TextEncoding::Utf8, QByteArray("\r\n")},
        {QStringLiteral("a\r\n\u00E9\r\n"), TextEncoding::Utf8, QByteArray("a\r\n\xC3\xA9\r\n")},
        {QStringLiteral("\u00E9\r\n"), TextEncoding::Latin1, QByteArray("\xE9\r\n")},
        // Beyond Latin-1 a character goes out as UTF-8, the Latin-1 bytes stay single bytes.
        {QStringLiteral("\u00E9\u20AC\r\n") + QString::fromUtf8("\xF0\x9D\x84\x9E") +
             QStringLiteral("\r\n"),
         TextEncoding::Latin1, QByteArray("\xE9\xE2\x82\xAC\r\n\xF0\x9D\x84\x9E\r\n")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EncodeText(c.text, c.encoding), c.bytes) << c.text.toStdString();
}

// Every character that decoding keeps as UTF-8 must survive the editor unchanged; otherwise a
// file holding it would not come back byte for byte.
TEST_F(ViewerTest, EveryCharacterKeptAsUtf8SurvivesTheEditor) {
    QByteArray file;
    int inLine = 0;
    for (char32_t cp = 1; cp <= 0x10FFFF; ++cp) {
        // The two break characters would change the line structure, and a surrogate alone has no
        // valid UTF-8 form.
        if (cp == '\r' || cp == '\n' || (cp >= 0xD800 && cp <= 0xDFFF))
            continue;
        // One code point in each 256 is taken, U+10041, U+10141 and so on: 4096 characters over
        // the sixteen upper planes.
        if (cp > 0xFFFF && (cp & 0xFF) != 0x41)
            continue;  // a sample of the other planes
        const QByteArray one = QString::fromUcs4(&cp, 1).toUtf8();
        // The file is decoded as a whole, so one character that forces Latin-1, such as U+2029,
        // would switch all the others to Latin-1 too and the editor would no longer be tested with
        // them.
        if (DecodeText(one).encoding != TextEncoding::Utf8)
            continue;
        file += one;
        if (++inLine == 64) {
            file += "\r\n";
            inLine = 0;
        }
    }
    file += "\r\n";
    // Guards against an empty proof: if DecodeText refused nearly everything, the comparison below
    // would pass on almost no characters.
    ASSERT_GT(file.size(), 150000);
    WriteFile(Path("all.txt"), file);
    Open(Path("all.txt"));
    EXPECT_EQ(form_.TextBytes(), file);
}

// Typing starts after the file's last break, so on a new line. The old byte E9 stays single while
// the euro sign becomes three bytes.
TEST_F(ViewerTest, EditsOfAnAnyByteTextKeepItsBytes) {
    WriteFile(Path("latin.txt"), QByteArray("caf\xE9\r\n"));
    Open(Path("latin.txt"));
    Type(QStringLiteral("\u20AC!"));
    EXPECT_EQ(form_.TextBytes(), QByteArray("caf\xE9\r\n\xE2\x82\xAC!\r\n"));
}

// The second piece ends in a line break of its own, and the expected bytes show that no further
// one is added.
TEST_F(ViewerTest, TypedTextEndsEveryLineWithCrLf) {
    form_.show();
    Type(QStringLiteral("first"));
    EXPECT_EQ(form_.TextBytes(), QByteArray("first\r\n"));
    Type(QStringLiteral("\nsecond \u00E9\n"));
    EXPECT_EQ(form_.TextBytes(), QByteArray("first\r\nsecond \xC3\xA9\r\n"));
}

// Long texts go into the editor in groups of lines; the lines, their order and an edit inside a
// group come back exactly, across the group boundaries.
TEST_F(ViewerTest, LongListingKeepsEveryLineAcrossGroups) {
    std::vector<std::string> lines;
    QByteArray expected;
    for (int i = 0; i < 300; ++i) {
        lines.push_back("  |- line " + std::to_string(i));
        expected += QByteArray::fromStdString(lines.back()) + "\r\n";
    }
    ResultList list;
    for (const std::string& line : lines)
        list.Add(line);
    form_.ShowResultsInViewer(list);
    EXPECT_EQ(form_.TextBytes(), expected);
    EXPECT_EQ(form_.Text().count(u'\n'), 300);
    QTextCursor cursor(form_.findChild<QPlainTextEdit*>(QStringLiteral("RichEdit1"))->document());
    cursor.movePosition(QTextCursor::Down, QTextCursor::MoveAnchor, 100);
    cursor.movePosition(QTextCursor::EndOfLine);
    cursor.insertText(QStringLiteral("!"));
    QByteArray edited = expected;
    // The number 100 occurs in one line only, so the replacement touches just the line edited
    // above.
    edited.replace("  |- line 100\r\n", "  |- line 100!\r\n");
    EXPECT_EQ(form_.TextBytes(), edited);
}

// The byte E9 before ".txt" is not valid UTF-8, so it shows as U+00E9 and is saved as the same
// single byte.
TEST_F(ViewerTest, ListingIsSavedExactlyAsItsLines) {
    ShowListing({"The file was made by Vellicor", "", "[/tmp]", "  *- b\xE9.txt", "", "END"});
    EXPECT_EQ(form_.Text(),
              QStringLiteral("The file was made by Vellicor\n\n[/tmp]\n  *- b\u00E9.txt\n\nEND\n"));
    modal_.saveAnswers.push_back(Path("listing.txt"));
    form_.Save1Click();
    EXPECT_EQ(
        ReadFile(Path("listing.txt")),
        QByteArray("The file was made by Vellicor\r\n\r\n[/tmp]\r\n  *- b\xE9.txt\r\n\r\nEND\r\n"));
}

}  // namespace
}  // namespace vellicor::ui::testing
