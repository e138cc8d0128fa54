// SPDX-License-Identifier: GPL-3.0-or-later
#include "picture/replacing_file.h"

#include <QCoreApplication>
#include <string_view>

#include "platform/text.h"

namespace vellicor::picture {
namespace {

// The file's error, "What \"path\": reason", with the words in the window's language.
std::string ErrorOf(const platform::FileReplacement& file) {
    return platform::FillIn(
        //: What failed, the file's path, the system's reason.
        QCoreApplication::translate("PictureExport", "%1 \"%2\": %3").toStdString(),
        {QCoreApplication::translate("FileReplacement", file.What().c_str()).toStdString(),
         file.Path(), file.Reason()});
}

}  // namespace

ReplacingFile::ReplacingFile(std::string target) : file_(std::move(target)) {}

ReplacingFile::~ReplacingFile() = default;

bool ReplacingFile::Open() {
    if (!file_.Open()) {
        error_ = ErrorOf(file_);
        return false;
    }
    return QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

bool ReplacingFile::Commit() {
    if (!error_.empty())
        return false;
    close();
    if (!file_.Commit()) {
        error_ = ErrorOf(file_);
        return false;
    }
    return true;
}

qint64 ReplacingFile::readData(char*, qint64) {
    return -1;
}

qint64 ReplacingFile::writeData(const char* data, qint64 size) {
    if (!file_.Write(std::string_view(data, static_cast<std::size_t>(size)))) {
        error_ = ErrorOf(file_);
        setErrorString(QString::fromStdString(error_));
        return -1;
    }
    return size;
}

}  // namespace vellicor::picture
