// SPDX-License-Identifier: GPL-3.0-or-later
// Times "Export as pic" on a results file of realistic listing lines next to cjpeg encoding a
// PPM of the same picture with the same settings, and reports the process's peak memory.
//
//   picture_bench [--lines N] [--dpi D] [--repeat R]   speed against cjpeg (default 2000 lines)
//   picture_bench --largest                            peak memory for the largest picture
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <QGuiApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "picture/picture_export.h"

// Speed exports a made-up listing several times, decodes the picture to a PPM and times cjpeg on
// that, so both encode the same number of pixels. Largest exports a single listing built to reach
// the size limit and reads just the header of the result. Both take the peak memory right before
// and right after exporting, ahead of any decoding, because the peak belongs to the whole process
// and never falls. For the same reason main runs one of the two per process.
extern char** environ;

namespace {

using vellicor::picture::ExportPicture;
using vellicor::picture::ExportProgress;
using vellicor::picture::ExportStatus;

// Shows nothing and never asks for a stop, so the measured time holds no cost of displaying
// progress and each export runs to its end.
class QuietProgress : public ExportProgress {
  public:
    void Start(int) override {}
    void Step() override {}
    bool StopRequested() override { return false; }
    void ProcessEvents() override {}
    void Finish() override {}
};

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Linux gives ru_maxrss in KiB. It is the highest value so far, so a later reading shows growth
// only where it passes the earlier peak.
long PeakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A listing of `count` lines: header, folders and files at several depths, sizes, footer.
std::string Listing(int count) {
    std::string text = "The file was made by Vellicor 12/15/26 9:05:07 AM\r\n";
    text += "File type: No special types\r\n\r\n[/home/ann/Work]\r\n";
    const char* names[] = {"holiday photo",
                           "report-final",
                           "main",
                           "README",
                           "invoice 2026-03",
                           "a",
                           "very long file name with many words in it"};
    const char* exts[] = {".jpg", ".txt", ".cpp", ".md", ".pdf", ".h"};
    // Four lines are already in the text, counting the empty one, and the footer adds two. For a
    // count of 2000 the loop therefore writes 1994 entries; a count below 6 still gives 6 lines.
    int line = 4;
    for (int i = 0; line < count - 2; ++i, ++line) {
        // All parts of an entry derive from i, so the same count gives the same text on each run.
        // For i = 5 the depth is 2 and the line reads "  |    |- a.h  65.5KB".
        const int depth = 1 + i % 4;
        std::string prefix = "  ";
        for (int d = 1; d < depth; ++d)
            prefix += "|    ";
        if (i % 9 == 0) {
            text += prefix + "|- [folder " + std::to_string(i) + "]  (" + std::to_string(i % 17) +
                    " files, " + std::to_string(i * 37 % 9000) + "KB)\r\n";
        } else {
            text += prefix + (i % 5 == 4 ? "*- " : "|- ") + names[i % 7] + exts[i % 6] + "  " +
                    std::to_string(i * 13 % 999) + "." + std::to_string(i % 100) + "KB\r\n";
        }
    }
    text += "\r\n______  END  ______\r\n";
    return text;
}

void Write(const std::string& path, const std::string& bytes) {
    // Binary mode leaves the line ends as they are. The stream is a temporary, so the file is
    // flushed and closed when this statement ends, before anything reads it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Decodes a JPEG into a binary PPM of the same size.
bool JpegToPpm(const std::string& jpeg, const std::string& ppm, int& width, int& height) {
    FILE* in = std::fopen(jpeg.c_str(), "rb");
    if (in == nullptr)
        return false;
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    // info keeps a pointer to errors, so errors has to live as long as info does. The standard
    // handler prints a message and exits the process on a fatal decoding error.
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, in);
    jpeg_read_header(&info, TRUE);
    // Has to come after the header is read, which sets the default, and before decompression
    // starts. A P6 file needs three bytes for each pixel.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    width = static_cast<int>(info.output_width);
    height = static_cast<int>(info.output_height);
    std::ofstream out(ppm, std::ios::binary | std::ios::trunc);
    out << "P6\n" << width << " " << height << "\n255\n";
    // PPM rows have no padding, so one row is exactly three times the width: 2400 bytes for 800
    // pixels.
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * 3);
    while (info.output_scanline < info.output_height) {
        JSAMPROW p = row.data();
        jpeg_read_scanlines(&info, &p, 1);
        out.write(reinterpret_cast<const char*>(row.data()),
                  static_cast<std::streamsize>(row.size()));
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(in);
    return static_cast<bool>(out);
}

// Runs cjpeg with the export's settings; returns the wall time or a negative value on failure.
double TimeCjpeg(const std::string& ppm, const std::string& out) {
    std::vector<std::string> args = {"cjpeg",     "-dct",     "float", "-quality", "90",
                                     "-baseline", "-outfile", out,     ppm};
    // argv points into the strings of args, so args must stay unchanged until the process has been
    // started.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // The time includes starting cjpeg and its file reading and writing, not just the encoding.
    // The export is also timed with its reading and writing.
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, "cjpeg", nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    const double seconds = Seconds(std::chrono::steady_clock::now() - start);
    // An exit status other than 0 and an end by a signal both count as failure, so a broken run
    // cannot pass as a fast one.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

int Speed(int lines, double dpi, int repeat) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("list.txt").toStdString();
    Write(path, Listing(lines));
    const long before = PeakKiB();

    std::vector<double> exportTimes;
    for (int r = 0; r < repeat; ++r) {
        QuietProgress progress;
        const auto start = std::chrono::steady_clock::now();
        const auto result = ExportPicture(path, dpi, progress);
        exportTimes.push_back(Seconds(std::chrono::steady_clock::now() - start));
        if (result.status != ExportStatus::Written) {
            std::fprintf(stderr, "export failed: %s\n", result.error.c_str());
            return 1;
        }
    }
    const long after = PeakKiB();

    int width = 0;
    int height = 0;
    const std::string ppm = dir.filePath("same.ppm").toStdString();
    // The export's picture is found under the listing's full name with ".jpg" added, here
    // list.txt.jpg.
    if (!JpegToPpm(path + ".jpg", ppm, width, height)) {
        std::fprintf(stderr, "cannot decode the picture\n");
        return 1;
    }
    std::vector<double> cjpegTimes;
    for (int r = 0; r < repeat; ++r) {
        const double t = TimeCjpeg(ppm, dir.filePath("cjpeg.jpg").toStdString());
        if (t < 0) {
            std::fprintf(stderr, "cjpeg failed (Debian libjpeg-turbo-progs)\n");
            return 1;
        }
        cjpegTimes.push_back(t);
    }
    // The fastest run is the one least disturbed by other work, so best is compared with best.
    // Both vectors need at least one time, which main ensures by keeping repeat at 1 or more.
    const double ours = *std::min_element(exportTimes.begin(), exportTimes.end());
    const double theirs = *std::min_element(cjpegTimes.begin(), cjpegTimes.end());
    std::printf("picture: %d lines at %.0f dpi -> %d x %d pixels (%.1f Mpx)\n", lines, dpi, width,
                height, width * static_cast<double>(height) / 1e6);
    std::printf("export (read, draw, encode, write), best of %d: %.3f s\n", repeat, ours);
    std::printf("cjpeg -dct float -quality 90 -baseline on the same-size PPM, best of %d: %.3f s\n",
                repeat, theirs);
    // Times of 0.28 s and 0.20 s give a ratio of 1.40, which meets the target. A missed target is
    // only printed and leaves the exit status at 0.
    std::printf("ratio export / cjpeg: %.2f (target <= 1.50): %s\n", ours / theirs,
                ours <= 1.5 * theirs ? "met" : "NOT met");
    std::printf("peak memory: %.1f MB before the exports, %.1f MB after\n", before / 1024.0,
                after / 1024.0);
    return 0;
}

// The largest picture the limit allows at 96 dpi: 2021 lines, the longest 4851 characters.
int Largest() {
    QTemporaryDir dir;
    const std::string path = dir.filePath("largest.txt").toStdString();
    std::string text;
    // The lead-in and "e.txt" take 5 characters each, so 4841 spaces bring the line to 4851.
    const std::string line = "  |- " + std::string(4851 - 10, ' ') + "e.txt";
    for (int i = 0; i < 2021; ++i)
        text += line + "\r\n";
    Write(path, text);
    // clear alone keeps the memory, so shrink_to_fit asks for its release and the export need not
    // run beside some 9.8 MB of text. The peak read next still includes it.
    text.clear();
    text.shrink_to_fit();

    const long before = PeakKiB();
    QuietProgress progress;
    const auto start = std::chrono::steady_clock::now();
    const auto result = ExportPicture(path, 96, progress);
    const double seconds = Seconds(std::chrono::steady_clock::now() - start);
    const long after = PeakKiB();
    if (result.status != ExportStatus::Written) {
        std::fprintf(stderr, "export failed: %s\n", result.error.c_str());
        return 1;
    }
    int width = 0;
    int height = 0;
    {
        FILE* in = std::fopen((path + ".jpg").c_str(), "rb");
        jpeg_decompress_struct info{};
        jpeg_error_mgr errors{};
        info.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&info);
        jpeg_stdio_src(&info, in);
        // The header is enough for the size, so no pixels are decoded. image_width is known at
        // this point, while JpegToPpm's output_width is read after decompression has started.
        jpeg_read_header(&info, TRUE);
        width = static_cast<int>(info.image_width);
        height = static_cast<int>(info.image_height);
        jpeg_destroy_decompress(&info);
        std::fclose(in);
    }
    // 4853 is the 4851 characters of a line plus its two line-end bytes.
    std::printf("largest picture: %d x %d pixels (%.0f Mpx, %.1f MB of text) in %.1f s\n", width,
                height, width * static_cast<double>(height) / 1e6, 2021 * 4853 / 1e6, seconds);
    std::printf("peak memory: %.1f MB before the export, %.1f MB after (target < 64 MB)\n",
                before / 1024.0, after / 1024.0);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // QGuiApplication chooses its platform when constructed, so the variable has to be set before
    // that. A value already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    int lines = 2000;
    double dpi = 96;
    int repeat = 3;
    bool largest = false;
    for (int i = 1; i < argc; ++i) {
        // An option that comes last without its value matches no branch and ends in the usage
        // message.
        const std::string arg = argv[i];
        if (arg == "--largest") {
            largest = true;
        } else if (arg == "--lines" && i + 1 < argc) {
            lines = std::atoi(argv[++i]);
        } else if (arg == "--dpi" && i + 1 < argc) {
            dpi = std::atof(argv[++i]);
        } else if (arg == "--repeat" && i + 1 < argc) {
            // Zero, a negative number or text that is not a number becomes 1.
            repeat = std::max(1, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: %s [--lines N] [--dpi D] [--repeat R] | --largest\n",
                         argv[0]);
            return 2;
        }
    }
    return largest ? Largest() : Speed(lines, dpi, repeat);
}
