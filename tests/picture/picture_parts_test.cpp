// SPDX-License-Identifier: GPL-3.0-or-later
// The pieces of the export: geometry, line reading, banded drawing and the encoder's failures.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QIODevice>
#include <QImage>
#include <cmath>
#include <cstring>
#include <limits>

#include "picture/jpeg_writer.h"
#include "picture/line_painter.h"
#include "picture/picture_export.h"
#include "picture/text_lines.h"
#include "picture_test_support.h"

namespace vellicor::picture {
namespace {

using testing::WriteFile;

// Checks the stages that turn a text file into a JPEG, each on its own: sizes worked out from a
// resolution and a line count, bytes split into lines, lines painted into an RGB image, and pixel
// rows handed to the encoder. The reading tests share a fixture whose temporary folder holds the
// files they write, and the painting test takes its canvas height from the same geometry
// functions. The encoder tests write to a device that only counts bytes up to a set room, and call
// Begin, WriteRows and End in that order.
TEST(PictureGeometry, CharacterHeightIsTwentyPointsRoundedHalfUp) {
    struct Case {
        double dpi;
        int height;
    };
    // Twenty points are 20/72 inch, so the height is dpi * 20 / 72: 96 gives 26.67 and so 27, 99
    // gives 27.5 and so 28, 98.9 gives 27.47 and so 27. Zero, negative and NaN resolutions must
    // come out as 0.
    const Case cases[] = {
        {96, 27},   {120, 33}, {144, 40}, {72, 20}, {99, 28},  // 27.5 rounds up
        {98.9, 27}, {1, 0},    {0, 0},    {-96, 0}, {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CharacterHeight(c.dpi), c.height) << c.dpi;
    // An absurd resolution saturates past the picture limit instead of overflowing.
    EXPECT_GT(CharacterHeight(1e12), kMaxPictureSide);
}

TEST(PictureGeometry, HeightWidthAndLineTops) {
    struct Size {
        std::int64_t count;
        int h;
        double expected;
    };
    // The expected heights are 10 + count * 1.2 * h with the fraction dropped: 3 lines at 27 give
    // 10 + 97.2, so 107. The last four form pairs on either side of libjpeg's limit of 65500
    // pixels, such as 65490 for 2021 lines and 65522 for 2022.
    const Size heights[] = {
        {0, 27, 10},       {1, 27, 42},       {2, 27, 74},       {3, 27, 107},
        {2021, 27, 65490}, {2022, 27, 65522}, {1653, 33, 65468}, {1654, 33, 65508},
    };
    for (const Size& c : heights) {
        EXPECT_EQ(PictureHeight(c.count, c.h), c.expected) << c.count << " lines, h " << c.h;
    }
    // A character takes half its height in width, and the result is at least 500: 38 characters at
    // 27 give 38 * 13.5 = 513, and 4851 give 65488.5, cut to 65488.
    const Size widths[] = {
        {0, 27, 500},  {37, 27, 500},  // 499.5 is not greater than 500
        {38, 27, 513}, {40, 27, 540}, {40, 33, 660}, {4851, 27, 65488}, {4853, 27, 65515},
    };
    for (const Size& c : widths) {
        EXPECT_EQ(PictureWidth(c.count, c.h), c.expected) << c.count << " chars, h " << c.h;
    }
    EXPECT_EQ(LineTop(27, 0), 10);
    EXPECT_EQ(LineTop(27, 1), 42);
    EXPECT_EQ(LineTop(27, 2), 74);
    // The fraction must be dropped after multiplying, not before: 3 * 32.4 + 10 gives 107, while a
    // line pitch already cut to 32 would give 106 and drift further with each line.
    EXPECT_EQ(LineTop(27, 3), 107);
    EXPECT_EQ(LineTop(33, 1), 49);
}

// The suffix is added even to a name that ends in .jpg, so the picture's path differs from the
// text file's, and list.txt and list get separate pictures.
TEST(PicturePath, AppendsJpgAndKeepsTheExtension) {
    EXPECT_EQ(PicturePath("/tmp/list.txt"), "/tmp/list.txt.jpg");
    EXPECT_EQ(PicturePath("/tmp/list"), "/tmp/list.jpg");
    EXPECT_EQ(PicturePath("/tmp/a.jpg"), "/tmp/a.jpg.jpg");
}

class TextLinesTest : public ::testing::Test {
  protected:
    std::string Path(const char* name) const { return dir_.filePath(name).toStdString(); }
    // GoogleTest builds a new fixture for each test, so every test gets an empty folder, which
    // QTemporaryDir removes with its contents afterwards.
    QTemporaryDir dir_;
};

TEST_F(TextLinesTest, SplitsAtCrLfCrAndLf) {
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
    };
    // A break ends a line instead of starting one, so "a\r\n" is one line and an empty file has
    // none. Only CR directly followed by LF counts as one break: "\n\r" is two, and "\r\r\n" is a
    // CR and then a CRLF. Spaces, tabs and NUL bytes stay in the line, which is why the NUL case
    // gives its length of 5.
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},
        {"a\r\nb", {"a", "b"}},
        {"a\rb\nc\r\n", {"a", "b", "c"}},
        {"\r\n", {""}},
        {"\n\n", {"", ""}},
        {"a\n\rb", {"a", "", "b"}},
        {"a\r\r\nb", {"a", "", "b"}},
        {"  |- x.txt\t1KB \r\n\r\n", {"  |- x.txt\t1KB ", ""}},
        {std::string("n\0l\r\n", 5), {std::string("n\0l", 3)}},
    };
    const std::string path = Path("lines.txt");
    for (const Case& c : cases) {
        WriteFile(path, c.bytes);
        TextLines text;
        std::string error;
        ASSERT_TRUE(ReadTextLines(path, 100, 100, text, error)) << error;
        EXPECT_EQ(text.lines, c.lines) << ::testing::PrintToString(c.bytes);
        EXPECT_EQ(text.count, static_cast<std::int64_t>(c.lines.size()));
        EXPECT_TRUE(text.complete);
    }
}

TEST_F(TextLinesTest, CrLfAcrossTheReadBufferIsOneBreak) {
    // The reader works in 64 KiB pieces: put the CR at the end of the first piece.
    const std::string first(65535, 'x');
    // The CR is byte 65536 of the file and the LF is the first byte of the next piece. A reader
    // that forgot the CR between pieces would report an empty line in the middle, so three lines
    // instead of two.
    const std::string path = Path("long.txt");
    WriteFile(path, first + "\r\ny");
    TextLines text;
    std::string error;
    ASSERT_TRUE(ReadTextLines(path, 10, 100000, text, error)) << error;
    ASSERT_EQ(text.lines.size(), 2u);
    EXPECT_EQ(text.lines[0], first);
    EXPECT_EQ(text.lines[1], "y");
    EXPECT_EQ(text.longest, 65535);
}

TEST_F(TextLinesTest, PastTheKeepLimitsCountsAndMeasuresWithoutKeeping) {
    const std::string path = Path("big.txt");
    WriteFile(path, "a\r\nbb\r\nccc\r\nd\r\ne\r\n");
    TextLines text;
    std::string error;
    // Five lines against a limit of three: the lines already read are dropped too, so a caller
    // sees either the whole text or no lines, while the count and the longest length still cover
    // the whole file.
    ASSERT_TRUE(ReadTextLines(path, 3, 100, text, error));
    EXPECT_FALSE(text.complete);
    EXPECT_TRUE(text.lines.empty());
    EXPECT_EQ(text.count, 5);
    EXPECT_EQ(text.longest, 3);

    // Here the length limit is passed, 50 against 10, with few lines. The result object is used
    // again, so a count of 3, not 8, also shows that each call starts afresh.
    WriteFile(path, "a\n" + std::string(50, 'z') + "\nb");
    ASSERT_TRUE(ReadTextLines(path, 100, 10, text, error));
    EXPECT_FALSE(text.complete);
    EXPECT_TRUE(text.lines.empty());
    EXPECT_EQ(text.count, 3);
    EXPECT_EQ(text.longest, 50);
}

TEST_F(TextLinesTest, ReportsTheSystemTextWhenTheFileCannotBeRead) {
    TextLines text;
    std::string error;
    EXPECT_FALSE(ReadTextLines(Path("absent.txt"), 10, 10, text, error));
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
    EXPECT_NE(error.find("absent.txt"), std::string::npos) << error;

    error.clear();
    EXPECT_FALSE(ReadTextLines(dir_.path().toStdString(), 10, 10, text, error));
    EXPECT_NE(error.find("Is a directory"), std::string::npos) << error;
}

// Only a regular file is read: a FIFO (with or without a writer) or a device could go on for
// ever. The refusal comes at once, without waiting for a writer.
TEST_F(TextLinesTest, FifoAndDevicesAreRefusedWithoutWaiting) {
    const std::string fifo = Path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The regular files above are read to their end unless the flag passed last here is set, and
    // even with it a FIFO or device must be turned down by its type, before the limits come into
    // play.
    for (const std::string& path : {fifo, std::string("/dev/zero"), std::string("/dev/urandom")}) {
        TextLines text;
        std::string error;
        EXPECT_FALSE(ReadTextLines(path, 10, 10, text, error, true)) << path;
        EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
        EXPECT_NE(error.find(path), std::string::npos) << error;
    }
}

TEST_F(TextLinesTest, CutAtTheLimitReadsNoFurther) {
    const std::string path = Path("long.txt");
    std::string many;
    for (int i = 0; i < 100000; ++i)
        many += "line\r\n";
    WriteFile(path, many);
    TextLines text;
    std::string error;
    // With the flag set, passing a limit ends the reading: 11 is the limit of 10 plus the line
    // that went past it, out of 100000. The call still returns true, because a cut text is a
    // result and not an error.
    ASSERT_TRUE(ReadTextLines(path, 10, 100, text, error, true)) << error;
    EXPECT_TRUE(text.cut);
    EXPECT_FALSE(text.complete);
    EXPECT_EQ(text.count, 11) << "reading must end at the first line past the limit";

    // One endless line: the length limit ends the reading, and the width still sees it.
    WriteFile(path, "short\n" + std::string(1 << 20, 'w'));
    ASSERT_TRUE(ReadTextLines(path, 10, 100, text, error, true)) << error;
    EXPECT_TRUE(text.cut);
    // The exact length seen depends on how much was read before the limit was noticed, so the test
    // only bounds it: past the limit, yet short of the full 1 MiB.
    EXPECT_GT(text.longest, 100);
    EXPECT_LT(text.longest, 1 << 20);

    // A stop request ends the reading too.
    ASSERT_TRUE(ReadTextLines(path, 10, 100, text, error, true, [] { return true; }));
    EXPECT_TRUE(text.stopped);
}

// Every band of the picture, drawn on its own, equals the same rows of the picture drawn whole:
// lines that straddle a band's edges are drawn in both bands.
TEST(LinePainter, BandsMatchTheWholeCanvas) {
    const std::vector<std::string> lines = {"The file was made by Vellicor",
                                            "",
                                            "[/home/ann/Work]",
                                            "  |- [Photos]",
                                            "  |    |- a.jpg  2.38MB",
                                            "  |    *- gjpqy_ÄÖÜ.jpg",
                                            "  *- tasks.txt  100Bytes",
                                            "______  END  ______"};
    // The eight lines give canvases 269, 326 and 115 rows high. Bands of 256 rows therefore split
    // the first two and are taller than the whole third one.
    for (int h : {27, 33, 11}) {
        const int width = 500;
        const int height =
            static_cast<int>(PictureHeight(static_cast<std::int64_t>(lines.size()), h));
        LinePainter painter(lines, h, Qt::black);
        // QImage leaves its pixels uninitialised, so Render has to paint the background as well as
        // the text. The band image below is also used again for each position and would otherwise
        // show the rows of the band before.
        QImage whole(width, height, QImage::Format_RGB888);
        painter.Render(0, whole);
        // Without this check a painter that drew nothing would pass, because blank bands equal a
        // blank canvas.
        bool anyInk = false;
        for (int y = 0; y < height && !anyInk; ++y) {
            for (int x = 0; x < width && !anyInk; ++x)
                anyInk = qGray(whole.pixel(x, y)) < 100;
        }
        ASSERT_TRUE(anyInk) << "nothing drawn at h " << h;

        for (int rows : {1, 7, 16, 33, 256}) {
            QImage band(width, rows, QImage::Format_RGB888);
            for (int top = 0; top < height; top += rows) {
                painter.Render(top, band);
                // The last band may reach below the picture: at 269 rows in bands of 16 it starts
                // at 256 and only 13 of its rows have a counterpart to compare.
                const int count = std::min(rows, height - top);
                for (int r = 0; r < count; ++r) {
                    ASSERT_EQ(0, std::memcmp(band.constScanLine(r), whole.constScanLine(top + r),
                                             static_cast<std::size_t>(width) * 3))
                        << "h " << h << ", bands of " << rows << ", row " << top + r;
                }
            }
        }
    }
}

// A device that accepts `room` bytes and then fails like a full disk.
class FullDevice : public QIODevice {
  public:
    // QIODevice::write turns data away on a device that is not open, before it reaches writeData,
    // so the constructor opens it.
    explicit FullDevice(qint64 room) : room_(room) { open(QIODevice::WriteOnly); }
    qint64 written = 0;

  protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 size) override {
        // A write is taken whole or not at all, and a refused one leaves the count unchanged, so
        // written is the sum of the accepted writes.
        if (written + size > room_) {
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        written += size;
        return size;
    }

  private:
    qint64 room_;
};

TEST(JpegWriter, ReportsTheDeviceTextWhenWritingFails) {
    const int width = 300;
    const int height = 600;
    // Pseudo-random pixels compress badly, so the picture spans many output buffers.
    std::vector<unsigned char> noise(static_cast<std::size_t>(width) * height * 3);
    std::uint32_t state = 12345;
    for (unsigned char& byte : noise) {
        // The unsigned product wraps modulo 2^32, which makes the same bytes on every run. Bits 16
        // to 23 are taken because the low bits of such a generator repeat quickly; the first byte
        // comes out as 220.
        state = state * 1103515245u + 12345u;
        byte = static_cast<unsigned char>(state >> 16);
    }
    // The rows are pointers into noise, 900 bytes apart, so noise must outlive every encode call.
    std::vector<unsigned char*> rows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        rows[y] = noise.data() + static_cast<std::size_t>(y) * width * 3;

    auto encode = [&](JpegWriter& writer) {
        bool ok = writer.Begin(width, height);
        if (ok)
            ok = writer.WriteRows(rows.data(), height);
        if (ok)
            ok = writer.End();
        return ok;
    };
    // The first run has ample room and measures the encoded size. The same pixels give the same
    // bytes again, which lets full - 1 below fail on the very last write.
    FullDevice roomy(qint64{1} << 30);
    JpegWriter fits(roomy);
    ASSERT_TRUE(encode(fits)) << fits.Error();
    const qint64 full = roomy.written;
    ASSERT_GT(full, 2 * (1 << 16));  // several buffers' worth, so a write fails mid-picture

    // Nothing fits; a write fails in the middle; only the last flush fails.
    for (qint64 room : {qint64{0}, full / 2, full - 1}) {
        FullDevice device(room);
        JpegWriter writer(device);
        EXPECT_FALSE(encode(writer)) << "room " << room;
        EXPECT_EQ(writer.Error(), "No space left on device") << "room " << room;
        // Once failed, it stays failed.
        EXPECT_FALSE(writer.WriteRows(rows.data(), 1));
        EXPECT_FALSE(writer.End());
    }
}

TEST(JpegWriter, ReportsTheLibraryTextForAPictureItRefuses) {
    FullDevice device(1 << 20);
    JpegWriter writer(device);
    EXPECT_FALSE(writer.Begin(0, 10));
    EXPECT_NE(writer.Error().find("Empty JPEG image"), std::string::npos) << writer.Error();

    // A new writer is needed, since a failed one stays failed. 70000 is above the 65500 pixels
    // libjpeg allows for a side, and its message names that number.
    JpegWriter tooWide(device);
    EXPECT_FALSE(tooWide.Begin(70000, 10));
    EXPECT_NE(tooWide.Error().find("65500"), std::string::npos) << tooWide.Error();
}

}  // namespace
}  // namespace vellicor::picture
