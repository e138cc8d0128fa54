#include "picture/replacing_file.h"

#include <string_view>

namespace vellicor::picture {

ReplacingFile::ReplacingFile(std::string target) : file_(std::move(target)) {}

ReplacingFile::~ReplacingFile() = default;

bool ReplacingFile::Open() {
    if (!file_.Open()) {
        error_ = file_.Error();
        return false;
    }
    return QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

bool ReplacingFile::Commit() {
    if (!error_.empty())
        return false;
    close();
    if (!file_.Commit()) {
        error_ = file_.Error();
        return false;
    }
    return true;
}

qint64 ReplacingFile::readData(char*, qint64) {
    return -1;
}

qint64 ReplacingFile::writeData(const char* data, qint64 size) {
    if (!file_.Write(std::string_view(data, static_cast<std::size_t>(size)))) {
        error_ = file_.Error();
        setErrorString(QString::fromStdString(error_));
        return -1;
    }
    return size;
}

}  // namespace vellicor::picture
