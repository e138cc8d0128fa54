// SPDX-License-Identifier: GPL-3.0-or-later
// The export end to end: the written JPEG decoded and checked.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QPalette>

// clang-format off
#include <cstdio>
#include <jpeglib.h>
#include <cstdlib>
// clang-format on

#include "picture/line_painter.h"
#include "picture/picture_export.h"
#include "picture_test_support.h"

namespace vellicor::picture {
namespace {

using testing::Darkest;
using testing::DecodedJpeg;
using testing::DecodeJpeg;
using testing::FolderNames;
using testing::ReadFile;
using testing::RecordingProgress;
using testing::WriteFile;

// Exports text files to JPEG and checks the result from outside: status and error text, the
// decoded picture, the names in the folder and the calls the progress object received. A test
// writes a file, exports it and decodes the picture written beside it under the same name plus
// ".jpg". Expected sizes at 96 dpi come from a line height of 27: half of that per character for
// the width, and 10 plus 1.2 times that per line for the height, both cut to whole pixels.
// RecordingProgress both counts calls and injects stops, so tests that export several times mostly
// use a new one per run.
constexpr int kWhite = 235;  // lighter than this after JPEG counts as white
// The gap between the two limits is deliberate slack: a value from 100 to 234 passes neither the
// white check nor the ink check, so compression noise cannot count as text.
constexpr int kInk = 100;    // darker than this counts as text

// The last line gets a line break too. It does not add an empty line to the picture: three
// terminated lines and "a\rb\nc" both come out 107 pixels high.
std::string Lines(int count, const std::string& line) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += line + "\r\n";
    return text;
}

// GoogleTest builds a new fixture for each test, so the folder starts empty and the counts start
// at zero. Within one test, progress_ keeps adding up over repeated Export() calls; a test that
// checks counts after several exports needs its own RecordingProgress.
class PictureExportTest : public ::testing::Test {
  protected:
    std::string Path(const std::string& name) const {
        return dir_.filePath(QString::fromStdString(name)).toStdString();
    }
    std::string Folder() const { return dir_.path().toStdString(); }

    ExportResult Export(const std::string& path, double dpi = 96) {
        return ExportPicture(path, dpi, progress_);
    }

    QTemporaryDir dir_;
    RecordingProgress progress_;
};

// With no lines, the size falls back to the minimum width of 500 and the bare 10 pixels of height,
// so this pins the smallest picture as well as the encoder settings.
TEST_F(PictureExportTest, EmptyFileGivesAWhiteBaselineJfifOfQuality90) {
    const std::string path = Path("empty.txt");
    WriteFile(path, "");
    const ExportResult result = Export(path);
    ASSERT_EQ(result.status, ExportStatus::Written) << result.error;

    const DecodedJpeg jpeg = DecodeJpeg(path + ".jpg");
    ASSERT_TRUE(jpeg.ok) << jpeg.error;
    EXPECT_EQ(jpeg.width, 500);
    EXPECT_EQ(jpeg.height, 10);
    EXPECT_EQ(jpeg.components, 3);
    EXPECT_EQ(jpeg.colorSpace, JCS_YCbCr);
    EXPECT_TRUE(jpeg.jfif);
    EXPECT_FALSE(jpeg.progressive);
    EXPECT_TRUE(jpeg.baselineMarker);
    EXPECT_EQ(jpeg.quantTables, testing::Quality90Tables());
    // Luminance uses table 0 and both chroma components share table 1.
    EXPECT_EQ(jpeg.quantTableOfComponent, (std::vector<int>{0, 1, 1}));
    // Two by two for luminance against one by one for chroma is 4:2:0: colour is stored at half
    // resolution in both directions.
    EXPECT_EQ(jpeg.hSampling, (std::vector<int>{2, 1, 1}));
    EXPECT_EQ(jpeg.vSampling, (std::vector<int>{2, 1, 1}));
    EXPECT_GE(Darkest(jpeg, 0, 0, jpeg.width, jpeg.height), kWhite);

    EXPECT_EQ(progress_.starts, 1);
    // The maximum is the line count plus 30, so it is above zero even for an empty file; 12 lines
    // give 42.
    EXPECT_EQ(progress_.maximum, 30);
    EXPECT_EQ(progress_.steps, 0);
    EXPECT_EQ(progress_.finishes, 1);
}

// Width is the larger of 500 and longest line * line height * 0.5. At 96 dpi, 37 characters need
// 499.5 and stay at 500, while 40 need 540. At 120 dpi the line height is 33, so the same 37
// characters need 610.5 and give 610. Height for three lines is 10 + 3 * 32.4 = 107.2, cut to 107,
// or 10 + 3 * 39.6 = 128.8, cut to 128.
TEST_F(PictureExportTest, SizeFollowsLineCountLongestLineAndResolution) {
    struct Case {
        const char* name;
        std::string text;
        double dpi;
        int width;
        int height;
    };
    const Case cases[] = {
        {"one short line", "a\r\n", 96, 500, 42},
        {"three lines of 37", Lines(3, std::string(37, 'x')), 96, 500, 107},
        {"one line of 40", std::string(40, 'x'), 96, 540, 42},
        {"40 among short lines", "ab\r\n" + std::string(40, 'x') + "\r\nc\r\n", 96, 540, 107},
        {"one line of 40 at 120 dpi", std::string(40, 'x'), 120, 660, 49},
        {"three lines of 37 at 120 dpi", Lines(3, std::string(37, 'x')), 120, 610, 128},
        {"empty lines count", "\r\n\r\n\r\n", 96, 500, 107},
        {"bare CR and LF", "a\rb\nc", 96, 500, 107},
    };
    for (const Case& c : cases) {
        // The same name serves all cases, so from the second case on the export also replaces the
        // previous picture. A stale one would show up as a wrong size.
        const std::string path = Path("size.txt");
        WriteFile(path, c.text);
        const ExportResult result = Export(path, c.dpi);
        ASSERT_EQ(result.status, ExportStatus::Written) << c.name << ": " << result.error;
        const DecodedJpeg jpeg = DecodeJpeg(path + ".jpg");
        ASSERT_TRUE(jpeg.ok) << c.name << ": " << jpeg.error;
        EXPECT_EQ(jpeg.width, c.width) << c.name;
        EXPECT_EQ(jpeg.height, c.height) << c.name;
    }
}

TEST_F(PictureExportTest, EachLineIsDrawnInItsBandAndTheRestStaysWhite) {
    // Lines 1 and 2 are empty; line 4 is long so the picture widens.
    const std::vector<std::string> lines = {"HHHH", "", "", "The file was made by Vellicor",
                                            std::string(45, 'M')};
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    const std::string path = Path("ink.txt");
    WriteFile(path, text);
    ASSERT_EQ(Export(path).status, ExportStatus::Written);
    const DecodedJpeg jpeg = DecodeJpeg(path + ".jpg");
    ASSERT_TRUE(jpeg.ok) << jpeg.error;
    ASSERT_EQ(jpeg.width, 607);  // 45 * 27 * 0.5
    // Five lines, the empty ones included: 10 + 5 * 32.4 = 172.
    ASSERT_EQ(jpeg.height, 172);

    // The line height at 96 dpi, which LineTop needs to find the bands.
    const int h = 27;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Empty lines have no ink to find; their band is checked for white after the loop.
        if (lines[i].empty())
            continue;
        const int top = LineTop(h, static_cast<std::int64_t>(i));
        // A band ends where the next line starts. For the last line this asks for the top of a
        // line that does not exist, which still marks the end of its band.
        const int bottom = LineTop(h, static_cast<std::int64_t>(i + 1));
        EXPECT_LT(Darkest(jpeg, 10, top, jpeg.width, bottom), kInk) << "line " << i;
    }
    // The two empty lines' band, a JPEG block away from the neighbouring text.
    EXPECT_GE(Darkest(jpeg, 0, LineTop(h, 1) + 8, jpeg.width, LineTop(h, 3)), kWhite);
    // The top margin and the left margin.
    EXPECT_GE(Darkest(jpeg, 0, 0, jpeg.width, 6), kWhite);
    EXPECT_GE(Darkest(jpeg, 0, 0, 6, jpeg.height), kWhite);
    // Right of the short first line.
    EXPECT_GE(Darkest(jpeg, 10 + 4 * h + 16, 0, jpeg.width, LineTop(h, 3)), kWhite);
}

// Each of the 12 lines brings one step and one serving of events. The extra serving after the loop
// is a last chance to stop, which StopAtAnyPointLeavesNoPicture relies on.
TEST_F(PictureExportTest, ProgressIsStartedSteppedPerLineAndFinished) {
    const std::string path = Path("steps.txt");
    WriteFile(path, Lines(12, "line"));
    ASSERT_EQ(Export(path).status, ExportStatus::Written);
    EXPECT_EQ(progress_.starts, 1);
    EXPECT_EQ(progress_.maximum, 42);
    EXPECT_EQ(progress_.steps, 12);
    EXPECT_EQ(progress_.processed, 13);  // after every line and once more
    EXPECT_EQ(progress_.finishes, 1);
}

// The height tells which export made the picture: 42 for one line, 107 for three. The exact folder
// listing also catches a leftover temporary file.
TEST_F(PictureExportTest, NameKeepsTheExtensionAndASecondExportReplacesTheFirst) {
    const std::string path = Path("list.txt");
    WriteFile(path, "one\r\n");
    ASSERT_EQ(Export(path).status, ExportStatus::Written);
    EXPECT_EQ(FolderNames(Folder()), (std::vector<std::string>{"list.txt", "list.txt.jpg"}));
    EXPECT_EQ(DecodeJpeg(Path("list.txt.jpg")).height, 42);

    WriteFile(path, "one\r\ntwo\r\nthree\r\n");
    ASSERT_EQ(Export(path).status, ExportStatus::Written);
    EXPECT_EQ(FolderNames(Folder()), (std::vector<std::string>{"list.txt", "list.txt.jpg"}));
    EXPECT_EQ(DecodeJpeg(Path("list.txt.jpg")).height, 107);
}

TEST_F(PictureExportTest, NameIsTheExactBytesOfTheResultsPathPlusJpg) {
    // Not valid UTF-8: the picture must land beside it under the same bytes.
    const std::string path = Folder() + "/b\xff\xfe list.txt";
    WriteFile(path, "one\r\n");
    ASSERT_EQ(Export(path).status, ExportStatus::Written);
    EXPECT_EQ(FolderNames(Folder()),
              (std::vector<std::string>{"b\xff\xfe list.txt", "b\xff\xfe list.txt.jpg"}));
    EXPECT_TRUE(DecodeJpeg(path + ".jpg").ok);
}

TEST_F(PictureExportTest, NewPictureGetsTheUsualModeAndAReplacedOneKeepsItsMode) {
    // Pins the umask so the expected mode does not depend on the environment: 0666 without the
    // bits of 022 is 0644. The umask belongs to the whole process, hence the saved value.
    const mode_t old = ::umask(022);
    const std::string path = Path("list.txt");
    WriteFile(path, "one\r\n");
    ASSERT_EQ(Export(path).status, ExportStatus::Written);
    struct stat info {};
    ASSERT_EQ(::stat((path + ".jpg").c_str(), &info), 0);
    // The mask drops the file type bits and keeps the permission, set-id and sticky bits.
    EXPECT_EQ(info.st_mode & 07777, 0644u);

    // 0600 differs from what the umask would give, so finding it again after the export shows that
    // the mode came from the replaced file.
    ASSERT_EQ(::chmod((path + ".jpg").c_str(), 0600), 0);
    ASSERT_EQ(Export(path).status, ExportStatus::Written);
    ASSERT_EQ(::stat((path + ".jpg").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    ::umask(old);
}

// The text takes the palette's window-text colour, except a light one (a dark theme's) that
// would vanish on the white background.
TEST_F(PictureExportTest, TextColourFollowsThePaletteUnlessItWouldNotShow) {
    struct Case {
        QColor windowText;
        bool blue;  // expect blue ink rather than black
    };
    // The grey case shows that the fallback to black covers light colours in general, not just
    // pure white.
    const Case cases[] = {
        {QColor(0, 0, 160), true}, {QColor(Qt::white), false}, {QColor(230, 230, 230), false}};
    // The palette is shared by the whole application, so a change left in place would reach later
    // tests.
    const QPalette saved = QGuiApplication::palette();
    const std::string path = Path("colour.txt");
    WriteFile(path, "HHHHHHHH\r\n");
    for (const Case& c : cases) {
        QPalette palette = saved;
        palette.setColor(QPalette::WindowText, c.windowText);
        QGuiApplication::setPalette(palette);
        const ExportResult result = Export(path);
        // Put back before the first assertion, since a failing ASSERT returns from the test at
        // once.
        QGuiApplication::setPalette(saved);
        ASSERT_EQ(result.status, ExportStatus::Written) << result.error;
        const DecodedJpeg jpeg = DecodeJpeg(path + ".jpg");
        ASSERT_TRUE(jpeg.ok) << jpeg.error;
        // The darkest pixel of the text: its blue channel against its red one.
        int darkX = 0;
        // The search starts from the corner pixel, which lies in the white margin, so a text pixel
        // replaces it as soon as one is met.
        int darkY = 0;
        for (int y = 0; y < jpeg.height; ++y) {
            for (int x = 0; x < jpeg.width; ++x) {
                if (jpeg.Gray(x, y) < jpeg.Gray(darkX, darkY)) {
                    darkX = x;
                    darkY = y;
                }
            }
        }
        // Guards the colour check: without real ink, a white pixel would have equal red and blue
        // and pass as black text.
        ASSERT_LT(jpeg.Gray(darkX, darkY), kInk) << c.windowText.name().toStdString();
        // Pixels are stored row by row with three bytes each, red first. In a picture 500 wide,
        // pixel (2, 1) starts at (500 + 2) * 3 = 1506.
        const std::size_t at = (static_cast<std::size_t>(darkY) * jpeg.width + darkX) * 3;
        const int red = jpeg.rgb[at];
        const int blue = jpeg.rgb[at + 2];
        // The blue case starts with a difference of 160 between the channels and black with 0. The
        // limits of 80 and 30 leave room for what JPEG and its halved colour resolution blur away.
        if (c.blue) {
            EXPECT_GT(blue - red, 80) << c.windowText.name().toStdString();
        } else {
            EXPECT_LT(std::abs(blue - red), 30) << c.windowText.name().toStdString();
        }
    }
}

TEST_F(PictureExportTest, MissingFileGivesNothing) {
    // An absent name, an empty path and a folder all count as no file. The status comes without
    // error text, so the caller has to word the message itself.
    for (const std::string& path : {Path("absent.txt"), std::string(), Folder()}) {
        RecordingProgress progress;
        const ExportResult result = ExportPicture(path, 96, progress);
        EXPECT_EQ(result.status, ExportStatus::NoFile) << path;
        EXPECT_TRUE(result.error.empty());
        // Progress is not started for a missing file, so there is nothing to finish either.
        EXPECT_EQ(progress.starts, 0);
        EXPECT_EQ(progress.finishes, 0);
    }
    EXPECT_TRUE(FolderNames(Folder()).empty());
}

// Differs from a missing file in status: the export reports Failed and passes on the system's
// reason. Opening the file comes before the progress starts, so no finish is due.
TEST_F(PictureExportTest, UnreadableFileFailsWithTheSystemTextBeforeStarting) {
    // A dangling symbolic link exists as a file but cannot be opened.
    const std::string path = Path("dangling.txt");
    ASSERT_EQ(::symlink(Path("nowhere").c_str(), path.c_str()), 0);
    const ExportResult result = Export(path);
    EXPECT_EQ(result.status, ExportStatus::Failed);
    EXPECT_NE(result.error.find("No such file or directory"), std::string::npos) << result.error;
    EXPECT_EQ(progress_.starts, 0);
    EXPECT_EQ(progress_.finishes, 0);
}

// A stop at any point leaves no picture (an existing one untouched, no temporary file behind)
// and nothing that keeps a later export of the same file from writing its picture. That the next
// export clears the window's stop request is the window's part (WindowCommands tests).
TEST_F(PictureExportTest, StopAtAnyPointLeavesNoPicture) {
    struct Case {
        const char* name;
        int lines;
        int stopAtStep;         // -1: none
        bool stopInLastEvents;  // stop from the final serving of events after the loop
        bool pictureBefore;
    };
    // The stops cover the first, a middle and the last line, plus the serving of events after the
    // loop, when all lines have been drawn but the picture must still not appear.
    const Case cases[] = {
        {"first line", 5, 1, false, false},
        {"middle line, picture kept", 300, 150, false, true},
        {"last line", 300, 300, false, true},
        {"after the loop, every band encoded", 300, -1, true, true},
        {"after the loop, no earlier picture", 300, -1, true, false},
    };
    for (const Case& c : cases) {
        // A folder per case keeps the listing exact and makes sure that a case without an earlier
        // picture really has none.
        QTemporaryDir dir;
        const std::string path = dir.filePath("list.txt").toStdString();
        const std::string picture = path + ".jpg";
        std::string before;
        if (c.pictureBefore) {
            WriteFile(path, "earlier\r\n");
            RecordingProgress first;
            ASSERT_EQ(ExportPicture(path, 96, first).status, ExportStatus::Written) << c.name;
            before = ReadFile(picture);
        }
        // Written after the earlier picture was made, so the file now describes a different
        // picture and any overwrite would change the bytes compared below.
        WriteFile(path, Lines(c.lines, "  |- some file.txt  12KB"));
        RecordingProgress progress;
        progress.stopAtStep = c.stopAtStep;
        if (c.stopInLastEvents) {
            progress.onProcessEvents = [&c](RecordingProgress& p) {
                // Events are served once per line and once more after the loop, so for 300 lines
                // the 301st call is the final one.
                if (p.processed == c.lines + 1)
                    p.stop = true;
            };
        }
        const ExportResult result = ExportPicture(path, 96, progress);
        EXPECT_EQ(result.status, ExportStatus::Stopped) << c.name << ": " << result.error;
        // A stopped export still finishes its progress, exactly once.
        EXPECT_EQ(progress.finishes, 1) << c.name;
        if (c.stopAtStep > 0) {
            // The step that asks for the stop is counted and is the last: a stop at 150 leaves 150
            // steps, not 151.
            EXPECT_EQ(progress.steps, c.stopAtStep) << c.name;
        }
        const std::vector<std::string> expected =
            c.pictureBefore ? std::vector<std::string>{"list.txt", "list.txt.jpg"}
                            : std::vector<std::string>{"list.txt"};
        EXPECT_EQ(FolderNames(dir.path().toStdString()), expected) << c.name;
        if (c.pictureBefore) {
            EXPECT_EQ(ReadFile(picture), before) << c.name;
        }

        // A new object without a stop request, so a failure here would mean the stopped export
        // itself left something in the way.
        RecordingProgress again;
        ASSERT_EQ(ExportPicture(path, 96, again).status, ExportStatus::Written) << c.name;
        EXPECT_EQ(DecodeJpeg(picture).height, static_cast<int>(PictureHeight(c.lines, 27)))
            << c.name;
    }
}

// A file far beyond the limit is read only up to the first line past it.
TEST_F(PictureExportTest, FileFarOverTheLimitIsRefusedWithoutReadingItAll) {
    const std::string path = Path("huge.txt");
    WriteFile(path, Lines(200000, "x"));
    RecordingProgress progress;
    const ExportResult result = ExportPicture(path, 96, progress);
    EXPECT_EQ(result.status, ExportStatus::Failed);
    // Reading ends early, so the full height is unknown and the message can give just a lower
    // bound.
    EXPECT_NE(result.error.find("at least"), std::string::npos) << result.error;
    EXPECT_NE(result.error.find("pixels high"), std::string::npos) << result.error;
    EXPECT_EQ(progress.starts, 0);
    EXPECT_EQ(FolderNames(Folder()), (std::vector<std::string>{"huge.txt"}));
}

TEST_F(PictureExportTest, PictureOverTheLimitFailsUpFrontAndKeepsTheOldPicture) {
    struct Case {
        const char* name;
        std::string text;
        double dpi;
        std::string size;
        const char* direction;
    };
    // Each size is the formula's result cut to whole pixels: 10 + 2022 * 32.4 = 65522.8, 10 + 1654
    // * 39.6 = 65508.4 and 4853 * 13.5 = 65515.5. In both height cases one line fewer would fit
    // within 65500.
    const Case cases[] = {
        {"2022 lines at 96 dpi", Lines(2022, "x"), 96, "65522", "high"},
        {"1654 lines at 120 dpi", Lines(1654, "x"), 120, "65508", "high"},
        {"a line of 4853 at 96 dpi", std::string(4853, 'x'), 96, "65515", "wide"},
    };
    const std::string path = Path("big.txt");
    const std::string picture = path + ".jpg";
    // A picture has to exist first, so that the loop can show that a refused export leaves it byte
    // for byte as it was.
    WriteFile(path, "small\r\n");
    ASSERT_EQ(Export(path).status, ExportStatus::Written);
    const std::string before = ReadFile(picture);
    for (const Case& c : cases) {
        WriteFile(path, c.text);
        RecordingProgress progress;
        const ExportResult result = ExportPicture(path, c.dpi, progress);
        EXPECT_EQ(result.status, ExportStatus::Failed) << c.name;
        EXPECT_NE(result.error.find(c.size + " pixels " + c.direction), std::string::npos)
            << c.name << ": " << result.error;
        EXPECT_NE(result.error.find("65500"), std::string::npos) << c.name << ": " << result.error;
        // The size is checked before the progress starts, so a refusal causes neither a start nor
        // a finish.
        EXPECT_EQ(progress.starts, 0) << c.name;
        EXPECT_EQ(ReadFile(picture), before) << c.name;
        EXPECT_EQ(FolderNames(Folder()), (std::vector<std::string>{"big.txt", "big.txt.jpg"}));
    }
}

// 2021 lines give 10 + 2021 * 32.4 = 65490.4, cut to 65490. One more line would give 65522 and
// pass the limit of 65500, the case refused in the test above.
TEST_F(PictureExportTest, LargestHeightWithinTheLimitIsWritten) {
    const std::string path = Path("tall.txt");
    WriteFile(path, Lines(2021, "  |- x"));
    const ExportResult result = Export(path);
    ASSERT_EQ(result.status, ExportStatus::Written) << result.error;
    const DecodedJpeg jpeg = DecodeJpeg(path + ".jpg");
    ASSERT_TRUE(jpeg.ok) << jpeg.error;
    EXPECT_EQ(jpeg.width, 500);
    EXPECT_EQ(jpeg.height, 65490);
    // The last line is drawn at the bottom.
    EXPECT_LT(Darkest(jpeg, 10, LineTop(27, 2020), 200, jpeg.height), kInk);
}

TEST_F(PictureExportTest, PictureThatCannotBeWrittenFailsWithTheReason) {
    // A folder stands where the picture would go.
    const std::string path = Path("list.txt");
    WriteFile(path, "one\r\n");
    ASSERT_TRUE(QDir().mkdir(QString::fromStdString(path + ".jpg")));
    const ExportResult result = Export(path);
    EXPECT_EQ(result.status, ExportStatus::Failed);
    EXPECT_FALSE(result.error.empty());
    // Unlike a refused size or an unreadable file, this failure comes after the progress has
    // started, so the finish must follow.
    EXPECT_EQ(progress_.starts, 1);
    EXPECT_EQ(progress_.finishes, 1);
    // The second name is the folder made above, still in place; a temporary file would appear as a
    // third.
    EXPECT_EQ(FolderNames(Folder()), (std::vector<std::string>{"list.txt", "list.txt.jpg"}));
}

TEST_F(PictureExportTest, UnusableResolutionFails) {
    const std::string path = Path("list.txt");
    WriteFile(path, "one\r\n");
    // Zero and negative values are refused, and so is 1 dpi, which is positive but too small to
    // use.
    for (double dpi : {0.0, -96.0, 1.0}) {
        RecordingProgress progress;
        const ExportResult result = ExportPicture(path, dpi, progress);
        EXPECT_EQ(result.status, ExportStatus::Failed) << dpi;
        EXPECT_NE(result.error.find("resolution"), std::string::npos) << result.error;
    }
    EXPECT_EQ(FolderNames(Folder()), (std::vector<std::string>{"list.txt"}));
}

}  // namespace
}  // namespace vellicor::picture
