// SPDX-License-Identifier: GPL-3.0-or-later
// The command-line form of the export: exit statuses, messages and Ctrl+C.
#include <gtest/gtest.h>

#include <QTimer>
#include <csignal>

#include "cli/picture_cli.h"
#include "cli/stop_signals.h"
#include "picture_test_support.h"

namespace vellicor::picture {
namespace {

using testing::DecodeJpeg;
using testing::FolderNames;
using testing::ReadFile;
using testing::WriteFile;

// Runs the picture command inside the test process on text files in a temporary folder and checks
// its exit status, its stderr text and the files left behind. Run() surrounds the command with the
// stderr capture and the signal object, then leaves the text in stderr_. The next Run() replaces
// that text, so a test has to check it first.
class PictureCliTest : public ::testing::Test {
  protected:
    std::string Path(const std::string& name) const {
        return dir_.filePath(QString::fromStdString(name)).toStdString();
    }
    std::string Folder() const { return dir_.path().toStdString(); }

    // Runs the command and keeps what it wrote to stderr.
    int Run(const std::string& file, double dpi) {
        ::testing::internal::CaptureStderr();
        // Has to exist before the command starts: the default action of SIGINT or SIGTERM would
        // end the whole test process.
        const cli::StopSignals stopSignals;
        const int status = cli::RunPictureCommand(file, dpi, &cli::StopSignals::Signal);
        stderr_ = ::testing::internal::GetCapturedStderr();
        return status;
    }

    QTemporaryDir dir_;
    std::string stderr_;
};

TEST_F(PictureCliTest, WritesThePictureAtTheGivenResolution) {
    // 40 characters at a line height of 33 give 40 * 33 * 0.5 = 660 pixels; at 96 dpi the width
    // would be 540.
    const std::string path = Path("list.txt");
    WriteFile(path, std::string(40, 'x') + "\r\n");
    EXPECT_EQ(Run(path, 120), 0);
    EXPECT_TRUE(stderr_.empty()) << stderr_;
    const auto jpeg = DecodeJpeg(path + ".jpg");
    ASSERT_TRUE(jpeg.ok) << jpeg.error;
    EXPECT_EQ(jpeg.width, 660);
    EXPECT_EQ(jpeg.height, 49);
}

TEST_F(PictureCliTest, MissingFileIsStatusOneWithAMessage) {
    const std::string path = Path("absent.txt");
    EXPECT_EQ(Run(path, 96), 1);
    EXPECT_NE(stderr_.find("No such file: " + path), std::string::npos) << stderr_;
    EXPECT_TRUE(FolderNames(Folder()).empty());
}

TEST_F(PictureCliTest, PictureThatCannotBeMadeIsStatusTwoWithTheReason) {
    const std::string path = Path("list.txt");
    std::string tall;
    // 2022 lines at 96 dpi need 10 + 2022 * 32.4 = 65522.8 pixels, cut to 65522.
    for (int i = 0; i < 2022; ++i)
        tall += "x\r\n";
    WriteFile(path, tall);
    EXPECT_EQ(Run(path, 96), 2);
    EXPECT_NE(stderr_.find("65522 pixels high"), std::string::npos) << stderr_;

    WriteFile(path, "x\r\n");
    EXPECT_EQ(Run(path, 0), 2);
    EXPECT_NE(stderr_.find("resolution"), std::string::npos) << stderr_;

    // mkdir fails if the name is taken, so this also shows that the two refused runs left no
    // picture.
    ASSERT_TRUE(QDir().mkdir(QString::fromStdString(path + ".jpg")));
    EXPECT_EQ(Run(path, 96), 2);
    EXPECT_NE(stderr_.find(path), std::string::npos) << stderr_;
}

// The signal arrives while the export serves events, as Ctrl+C would during a long export.
TEST_F(PictureCliTest, SignalStopsWithoutLeavingAPicture) {
    struct Case {
        int signal;
        int status;
    };
    // The statuses follow the shell convention of 128 plus the signal number: 128 + 2 and 128 +
    // 15.
    const Case cases[] = {{SIGINT, 130}, {SIGTERM, 143}};
    const std::string path = Path("list.txt");
    WriteFile(path, "before\r\n");
    ASSERT_EQ(Run(path, 96), 0);
    const std::string before = ReadFile(path + ".jpg");

    std::string lines;
    for (int i = 0; i < 400; ++i)
        lines += "  |- some file.txt  12KB\r\n";
    WriteFile(path, lines);
    for (const Case& c : cases) {
        // Queued before the run, so it fires when the export first serves events.
        QTimer::singleShot(0, [signal = c.signal] { std::raise(signal); });
        EXPECT_EQ(Run(path, 96), c.status) << c.signal;
        EXPECT_EQ(ReadFile(path + ".jpg"), before) << c.signal;
        EXPECT_EQ(FolderNames(Folder()), (std::vector<std::string>{"list.txt", "list.txt.jpg"}));
    }
    // The stop does not stick: the next run writes the picture.
    EXPECT_EQ(Run(path, 96), 0);
    EXPECT_EQ(DecodeJpeg(path + ".jpg").height, 12970);
}

}  // namespace
}  // namespace vellicor::picture
