// SPDX-License-Identifier: GPL-3.0-or-later
#include "picture/text_lines.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cerrno>
#include <cstring>

#include "platform/file_read.h"
#include "platform/text.h"

namespace vellicor::picture {

namespace {

// "What \"path\": reason", with the words in the window's language.
std::string FileProblem(const char* what, const std::string& path, const std::string& reason) {
    return platform::FillIn(
        //: What failed, the file's path, the system's reason.
        QCoreApplication::translate("PictureExport", "%1 \"%2\": %3").toStdString(),
        {QCoreApplication::translate("PictureExport", what).toStdString(), path,
         reason == platform::kNotRegularFile
             ? QCoreApplication::translate("FileRead", platform::kNotRegularFile).toStdString()
             : reason});
}

class LineSplitter {
  public:
    LineSplitter(std::int64_t keepLines, std::int64_t keepLength, bool cutAtLimit, TextLines& out)
        : keepLines_(keepLines), keepLength_(keepLength), cutAtLimit_(cutAtLimit), out_(out) {}

    // A limit was passed and the rest is not wanted.
    bool Done() const { return cutAtLimit_ && !out_.complete; }

    void Feed(const char* data, std::size_t size) {
        const char* end = data + size;
        const char* p = data;
        while (p < end && !(cutAtLimit_ && !out_.complete)) {
            if (afterCr_) {
                afterCr_ = false;
                if (*p == '\n') {
                    ++p;
                    continue;
                }
            }
            const char* stop = p;
            while (stop < end && *stop != '\r' && *stop != '\n')
                ++stop;
            Append(p, stop - p);
            if (stop == end)
                break;
            afterCr_ = *stop == '\r';
            EndLine();
            p = stop + 1;
        }
    }

    void Close() {
        // A line cut off at the length limit still counts for the width.
        if (length_ > out_.longest)
            out_.longest = length_;
        if (length_ > 0 && !Done())
            EndLine();
    }

  private:
    void Append(const char* data, std::ptrdiff_t size) {
        if (size == 0)
            return;
        length_ += size;
        if (out_.complete && length_ > keepLength_)
            Drop();
        if (out_.complete)
            current_.append(data, static_cast<std::size_t>(size));
    }

    void EndLine() {
        ++out_.count;
        if (length_ > out_.longest)
            out_.longest = length_;
        if (out_.complete && out_.count > keepLines_)
            Drop();
        if (out_.complete)
            out_.lines.push_back(std::move(current_));
        current_.clear();
        length_ = 0;
    }

    void Drop() {
        out_.complete = false;
        out_.lines.clear();
        out_.lines.shrink_to_fit();
        current_.clear();
        current_.shrink_to_fit();
    }

    std::int64_t keepLines_;
    std::int64_t keepLength_;
    bool cutAtLimit_;
    TextLines& out_;
    std::string current_;
    std::int64_t length_ = 0;
    bool afterCr_ = false;
};

}  // namespace

bool ReadTextLines(const std::string& path, std::int64_t keepLines, std::int64_t keepLength,
                   TextLines& out, std::string& error, bool cutAtLimit,
                   const std::function<bool()>& stop) {
    out = TextLines{};
    std::string reason;
    const int fd = platform::OpenRegularFile(path, reason);
    if (fd < 0) {
        error = FileProblem(QT_TRANSLATE_NOOP("PictureExport", "Cannot open file"), path, reason);
        return false;
    }

    LineSplitter splitter(keepLines, keepLength, cutAtLimit, out);
    std::vector<char> buffer(1 << 16);
    for (;;) {
        if (stop && stop()) {
            out.stopped = true;
            break;
        }
        ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            int code = errno;
            ::close(fd);
            out = TextLines{};
            error = FileProblem(QT_TRANSLATE_NOOP("PictureExport", "Cannot read file"), path,
                                std::strerror(code));
            return false;
        }
        splitter.Feed(buffer.data(), static_cast<std::size_t>(got));
        if (splitter.Done()) {
            out.cut = true;
            break;
        }
    }
    ::close(fd);
    splitter.Close();
    return true;
}

}  // namespace vellicor::picture
