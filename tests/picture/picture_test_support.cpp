// SPDX-License-Identifier: GPL-3.0-or-later
#include "picture_test_support.h"

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <QFile>
#include <algorithm>
#include <csetjmp>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vellicor::picture::testing {

// Gives the picture tests a progress object that counts calls and can ask for a stop, and a way to
// look inside a finished JPEG. DecodeJpeg reads the file, lets libjpeg fill in the header facts
// and the RGB pixels, and checks the frame marker from the raw bytes; Darkest and Lightest then
// search those pixels through Gray. Quality90Tables supplies the quantisation tables to compare a
// file with.
void RecordingProgress::Start(int max) {
    ++starts;
    maximum = max;
    steps = 0;
    stop = false;
}

void RecordingProgress::Step() {
    ++steps;
    // Steps count from 1 after Start, so the default of -1 matches none. The stop flag stays set
    // until the next Start.
    if (steps == stopAtStep)
        stop = true;
}

void RecordingProgress::ProcessEvents() {
    // Counted before the hook runs, so the hook sees the number of the current call and can set
    // stop through the reference.
    ++processed;
    if (onProcessEvents)
        onProcessEvents(*this);
}

int DecodedJpeg::Gray(int x, int y) const {
    // Rows are packed without padding: in a picture 500 wide, (2, 1) starts at (500 + 2) * 3 =
    // 1506. The coordinates are not checked; Darkest and Lightest clip theirs first.
    const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 3;
    return std::min({rgb[at], rgb[at + 1], rgb[at + 2]});
}

namespace {

struct Errors {
    // Must stay the first member: JumpOut turns libjpeg's pointer to it back into a pointer to the
    // whole struct.
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

void JumpOut(j_common_ptr info) {
    // libjpeg requires that error_exit does not return, and its default ends the process. The jump
    // goes back to the setjmp in DecodeInto.
    std::longjmp(reinterpret_cast<Errors*>(info->err)->jump, 1);
}

// True when the first frame marker of the file is SOF0 (baseline DCT).
bool FirstFrameIsBaseline(const std::string& bytes) {
    std::size_t at = 2;  // after SOI
    while (at + 4 <= bytes.size()) {
        if (static_cast<unsigned char>(bytes[at]) != 0xFF)
            return false;
        const auto marker = static_cast<unsigned char>(bytes[at + 1]);
        // C4, C8 and CC lie in the range of frame markers but do not start a frame, so they are
        // skipped like any other segment.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
            marker != 0xCC) {
            return marker == 0xC0;
        }
        const std::size_t length = (static_cast<unsigned char>(bytes[at + 2]) << 8) |
                                   static_cast<unsigned char>(bytes[at + 3]);
        // The stored length counts its own two bytes but not the marker's: a 16-byte segment at 2
        // puts the next marker at 20.
        at += 2 + length;
    }
    return false;
}

void DecodeInto(const std::string& bytes, DecodedJpeg& out, std::vector<unsigned char>& rgb) {
    jpeg_decompress_struct info{};
    Errors errors{};
    info.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = JumpOut;
    // Set before the first libjpeg call that can fail. After an error, fields already filled stay
    // in out, and ok stays false.
    if (setjmp(errors.jump)) {
        char text[JMSG_LENGTH_MAX] = {};
        (*errors.pub.format_message)(reinterpret_cast<j_common_ptr>(&info), text);
        out.error = text;
        jpeg_destroy_decompress(&info);
        return;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    out.width = static_cast<int>(info.image_width);
    out.height = static_cast<int>(info.image_height);
    out.components = info.num_components;
    out.jfif = info.saw_JFIF_marker;
    out.progressive = info.progressive_mode;
    out.colorSpace = info.jpeg_color_space;
    for (int c = 0; c < info.num_components; ++c) {
        out.quantTableOfComponent.push_back(info.comp_info[c].quant_tbl_no);
        out.hSampling.push_back(info.comp_info[c].h_samp_factor);
        out.vSampling.push_back(info.comp_info[c].v_samp_factor);
    }
    for (int t = 0; t < 2; ++t) {
        std::vector<int> table;
        // A file may define only one table; an empty entry keeps the index equal to the table
        // number.
        if (info.quant_tbl_ptrs[t] != nullptr) {
            for (int k = 0; k < DCTSIZE2; ++k)
                table.push_back(info.quant_tbl_ptrs[t]->quantval[k]);
        }
        out.quantTables.push_back(table);
    }
    // Has to come after the header is read, which sets a default, and before decompression starts.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    rgb.resize(static_cast<std::size_t>(out.width) * out.height * 3);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = rgb.data() + static_cast<std::size_t>(info.output_scanline) * out.width * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    // Reached only when no error jumped out; damage that libjpeg merely warns about still ends
    // here.
    out.ok = true;
}

}  // namespace

DecodedJpeg DecodeJpeg(const std::string& path) {
    DecodedJpeg out;
    const std::string bytes = ReadFile(path);
    if (bytes.size() < 4) {
        out.error = "no picture at " + path;
        return out;
    }
    std::vector<unsigned char> rgb;
    DecodeInto(bytes, out, rgb);
    out.rgb = std::move(rgb);
    out.baselineMarker = FirstFrameIsBaseline(bytes);
    return out;
}

std::vector<std::vector<int>> Quality90Tables() {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    info.in_color_space = JCS_RGB;
    info.input_components = 3;
    jpeg_set_defaults(&info);
    // TRUE caps the entries at 255, as baseline requires. Quality 90 scales the standard tables to
    // 20 percent, so 16 becomes 3.
    jpeg_set_quality(&info, 90, TRUE);
    std::vector<std::vector<int>> tables;
    for (int t = 0; t < 2; ++t) {
        std::vector<int> table;
        for (int k = 0; k < DCTSIZE2; ++k)
            table.push_back(info.quant_tbl_ptrs[t]->quantval[k]);
        tables.push_back(table);
    }
    jpeg_destroy_compress(&info);
    return tables;
}

int Darkest(const DecodedJpeg& jpeg, int x0, int y0, int x1, int y1) {
    // An empty or fully clipped rectangle gives 255, while Lightest gives 0.
    int darkest = 255;
    for (int y = std::max(0, y0); y < std::min(jpeg.height, y1); ++y) {
        for (int x = std::max(0, x0); x < std::min(jpeg.width, x1); ++x) {
            darkest = std::min(darkest, jpeg.Gray(x, y));
        }
    }
    return darkest;
}

int Lightest(const DecodedJpeg& jpeg, int x0, int y0, int x1, int y1) {
    int lightest = 0;
    for (int y = std::max(0, y0); y < std::min(jpeg.height, y1); ++y) {
        for (int x = std::max(0, x0); x < std::min(jpeg.width, x1); ++x) {
            lightest = std::max(lightest, jpeg.Gray(x, y));
        }
    }
    return lightest;
}

}  // namespace vellicor::picture::testing
