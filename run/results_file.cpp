#include "run/results_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "platform/paths.h"

namespace vellicor {
namespace {

std::string SystemError(int error) {
    return std::strerror(error);
}

// Creates a new file beside `path` with the permissions a new file gets (umask applied).
int CreateTempBeside(const std::string& path, std::string& tempPath, int& error) {
    std::string folder = platform::ExtractFilePath(path);
    std::string name = platform::ExtractFileName(path);
    static thread_local std::mt19937_64 random{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, ".%08llx.tmp",
                      static_cast<unsigned long long>(random() & 0xffffffffULL));
        tempPath = folder + "." + name + suffix;
        int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST)
            break;
    }
    error = errno;
    tempPath.clear();
    return -1;
}

bool WriteAll(int fd, const char* data, std::size_t size, int& error) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

SaveOutcome SaveLinesFile(const std::vector<std::string>& lines, const std::string& path) {
    StreamingResultsFile file(path);
    if (!file.Ok())
        return {false, file.Error()};
    for (const std::string& line : lines)
        file.WriteLine(line);
    return file.Commit();
}

SaveOutcome SaveResultsFile(const ResultList& list, const std::string& path) {
    StreamingResultsFile file(path);
    if (!file.Ok())
        return {false, file.Error()};
    for (std::size_t i = list.FlushedCount(); i < list.Count(); ++i) {
        if (!list.IsSlot(i))
            file.WriteLine(list.LineView(i));
    }
    return file.Commit();
}

StreamingResultsFile::StreamingResultsFile(const std::string& path) : path_(path) {
    if (path.empty()) {
        error_ = SystemError(ENOENT);
        return;
    }
    int error = 0;
    fd_ = CreateTempBeside(path, tempPath_, error);
    if (fd_ < 0)
        error_ = SystemError(error);
}

StreamingResultsFile::~StreamingResultsFile() {
    if (fd_ >= 0)
        ::close(fd_);
    if (!committed_ && !tempPath_.empty())
        ::unlink(tempPath_.c_str());
}

void StreamingResultsFile::Fail(const std::string& what) {
    if (error_.empty())
        error_ = what;
}

void StreamingResultsFile::Drain() {
    if (buffer_.empty() || fd_ < 0 || !error_.empty()) {
        buffer_.clear();
        return;
    }
    int error = 0;
    if (!WriteAll(fd_, buffer_.data(), buffer_.size(), error))
        Fail(SystemError(error));
    buffer_.clear();
}

void StreamingResultsFile::WriteLine(std::string_view line) {
    if (!error_.empty())
        return;
    buffer_.append(line);
    buffer_.append("\r\n");
    if (buffer_.size() >= (1u << 16))
        Drain();
}

SaveOutcome StreamingResultsFile::Commit() {
    Drain();
    if (error_.empty() && ::fsync(fd_) != 0)
        Fail(SystemError(errno));
    if (fd_ >= 0 && ::close(fd_) != 0)
        Fail(SystemError(errno));
    fd_ = -1;
    if (error_.empty() && ::rename(tempPath_.c_str(), path_.c_str()) != 0)
        Fail(SystemError(errno));
    if (!error_.empty()) {
        if (!tempPath_.empty())
            ::unlink(tempPath_.c_str());
        tempPath_.clear();
        return {false, error_};
    }
    committed_ = true;
    return {true, {}};
}

}  // namespace vellicor
