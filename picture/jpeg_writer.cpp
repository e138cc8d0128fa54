// SPDX-License-Identifier: GPL-3.0-or-later
#include "picture/jpeg_writer.h"

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <QCoreApplication>
#include <array>
#include <csetjmp>

namespace vellicor::picture {

namespace {

// libjpeg reports fatal errors through error_exit, which must not return. It jumps back into
// the JpegWriter method that made the failing call; those methods hold no object with a
// destructor between their setjmp and their libjpeg calls.
struct ErrorManager {
    // Must stay the first member: libjpeg knows only this part, and ErrorExit casts its address
    // back to the whole ErrorManager.
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

void ErrorExit(j_common_ptr info) {
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    std::longjmp(errors->jump, 1);
}

// Keeps libjpeg's messages off stderr; Fail fetches the text of a fatal one itself.
void Silent(j_common_ptr) {}

// The libjpeg part comes first here too, since DestinationOf casts info->dest back to the whole
// struct.
struct Destination {
    jpeg_destination_mgr pub;
    QIODevice* device = nullptr;
    std::array<JOCTET, 1 << 16> buffer;
    std::string error;

    // A short write counts as a failure. The reason is stored here, because the callers then raise
    // a libjpeg error that jumps out to Fail, which reads it.
    bool Write(std::size_t size) {
        const auto wanted = static_cast<qint64>(size);
        if (device->write(reinterpret_cast<const char*>(buffer.data()), wanted) == wanted) {
            return true;
        }
        error = device->errorString().toStdString();
        if (error.empty())
            error =
                QCoreApplication::translate("PictureExport", "The picture file cannot be written")
                    .toStdString();
        return false;
    }
};

Destination* DestinationOf(j_compress_ptr info) {
    return reinterpret_cast<Destination*>(info->dest);
}

// libjpeg calls this from jpeg_start_compress, before any output.
void InitDestination(j_compress_ptr info) {
    Destination* dest = DestinationOf(info);
    dest->pub.next_output_byte = dest->buffer.data();
    dest->pub.free_in_buffer = dest->buffer.size();
}

boolean EmptyOutputBuffer(j_compress_ptr info) {
    Destination* dest = DestinationOf(info);
    // libjpeg expects the whole buffer written here, whatever free_in_buffer says.
    if (!dest->Write(dest->buffer.size()))
        ERREXIT(info, JERR_FILE_WRITE);
    dest->pub.next_output_byte = dest->buffer.data();
    dest->pub.free_in_buffer = dest->buffer.size();
    // TRUE says the buffer was emptied; FALSE would ask libjpeg to suspend.
    return TRUE;
}

void TermDestination(j_compress_ptr info) {
    Destination* dest = DestinationOf(info);
    // The last buffer is usually partly filled: with 65536 bytes in all and 65000 free, 536 are
    // written.
    const std::size_t used = dest->buffer.size() - dest->pub.free_in_buffer;
    if (used > 0 && !dest->Write(used))
        ERREXIT(info, JERR_FILE_WRITE);
}

}  // namespace

struct JpegWriter::State {
    jpeg_compress_struct info{};
    ErrorManager errors{};
    Destination dest;
    bool created = false;
};

// Only wires up the callbacks. Creating the compressor can itself fail and so waits for Begin,
// where a jump target exists.
JpegWriter::JpegWriter(QIODevice& device) : state_(std::make_unique<State>()) {
    State* s = state_.get();
    s->info.err = jpeg_std_error(&s->errors.pub);
    s->errors.pub.error_exit = ErrorExit;
    s->errors.pub.output_message = Silent;
    s->dest.device = &device;
    s->dest.pub.init_destination = InitDestination;
    s->dest.pub.empty_output_buffer = EmptyOutputBuffer;
    s->dest.pub.term_destination = TermDestination;
}

// Without a Begin that got past creation there is no libjpeg object to destroy.
JpegWriter::~JpegWriter() {
    if (state_->created)
        jpeg_destroy_compress(&state_->info);
}

// Makes the failure permanent, so later calls return false at once. Its own false result lets the
// callers return it directly.
bool JpegWriter::Fail() {
    failed_ = true;
    State* s = state_.get();
    // The device's own reason is preferred to libjpeg's general write error.
    if (!s->dest.error.empty()) {
        error_ = s->dest.error;
    } else {
        char text[JMSG_LENGTH_MAX] = {};
        (*s->errors.pub.format_message)(reinterpret_cast<j_common_ptr>(&s->info), text);
        error_ = text;
    }
    // Drops the unfinished image but keeps the compressor object for the destructor; the error
    // text has been taken by then.
    if (s->created)
        jpeg_abort_compress(&s->info);
    return false;
}

bool JpegWriter::Begin(int width, int height) {
    if (failed_)
        return false;
    State* s = state_.get();
    // setjmp gives 0 when armed and 1 when ErrorExit jumps back. Each method arms it anew, as a
    // jump into a method that has returned is undefined.
    if (setjmp(s->errors.jump))
        return Fail();
    jpeg_create_compress(&s->info);
    s->created = true;
    // Set after creation, which zeroes the struct apart from err and client_data.
    s->info.dest = &s->dest.pub;
    s->info.image_width = static_cast<JDIMENSION>(width);
    s->info.image_height = static_cast<JDIMENSION>(height);
    s->info.input_components = 3;
    s->info.in_color_space = JCS_RGB;
    // Needs in_color_space set beforehand, and resets the DCT method and quality, so those two
    // follow it.
    jpeg_set_defaults(&s->info);
    s->info.dct_method = JDCT_FLOAT;
    jpeg_set_quality(&s->info, 90, TRUE);
    jpeg_start_compress(&s->info, TRUE);
    return true;
}

bool JpegWriter::WriteRows(unsigned char** rows, int count) {
    if (failed_)
        return false;
    State* s = state_.get();
    if (setjmp(s->errors.jump))
        return Fail();
    int done = 0;
    while (done < count) {
        JDIMENSION written =
            jpeg_write_scanlines(&s->info, rows + done, static_cast<JDIMENSION>(count - done));
        if (written == 0)
            break;  // only a suspending destination returns short; ours never does
        done += static_cast<int>(written);
    }
    return true;
}

bool JpegWriter::End() {
    if (failed_)
        return false;
    State* s = state_.get();
    if (setjmp(s->errors.jump))
        return Fail();
    // Flushes the rest through TermDestination. libjpeg raises an error if fewer rows than
    // image_height were written, which ends in Fail.
    jpeg_finish_compress(&s->info);
    return true;
}

}  // namespace vellicor::picture
