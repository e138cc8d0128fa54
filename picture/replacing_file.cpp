#include "picture/replacing_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "platform/paths.h"

namespace vellicor::picture {

namespace {

// The process's umask without changing it (changing it would race with other threads).
mode_t CurrentUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    }
    return 022;
}

}  // namespace

ReplacingFile::ReplacingFile(std::string target) : target_(std::move(target)) {}

ReplacingFile::~ReplacingFile() {
    if (file_.isOpen())
        file_.close();
    if (fd_ >= 0)
        ::close(fd_);
    if (!committed_ && !temporary_.empty())
        ::unlink(temporary_.c_str());
}

bool ReplacingFile::Fail(const std::string& what, const std::string& path, int code) {
    error_ = what + " \"" + path + "\": " + std::strerror(code);
    return false;
}

bool ReplacingFile::Open() {
    std::string folder = platform::ExtractFilePath(target_);
    std::string pattern = folder + ".vellicor-picture-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ < 0)
        return Fail("Cannot create file", target_, errno);
    temporary_ = name.data();

    struct stat existing {};
    mode_t mode = 0666 & ~CurrentUmask();
    if (::stat(target_.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        mode = existing.st_mode & 07777;
    }
    if (::fchmod(fd_, mode) != 0)
        return Fail("Cannot create file", target_, errno);

    if (!file_.open(fd_, QIODevice::WriteOnly, QFileDevice::DontCloseHandle)) {
        error_ = file_.errorString().toStdString();
        return false;
    }
    return true;
}

bool ReplacingFile::Commit() {
    if (!file_.flush()) {
        error_ = file_.errorString().toStdString();
        return false;
    }
    file_.close();
    if (::fsync(fd_) != 0)
        return Fail("Cannot write file", target_, errno);
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0)
        return Fail("Cannot write file", target_, errno);
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        return Fail("Cannot create file", target_, errno);
    }
    committed_ = true;
    return true;
}

}  // namespace vellicor::picture
