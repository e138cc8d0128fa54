#pragma once
// Writes a file through a temporary file beside it that is renamed over the target only when
// everything was written, so an existing file survives every failure and every stop. Paths are
// byte strings and are used exactly as given.
#include <QFile>
#include <string>

namespace vellicor::picture {

class ReplacingFile {
  public:
    explicit ReplacingFile(std::string target);
    // Removes the temporary file unless Commit succeeded.
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Creates the temporary file in the target's folder. The finished file gets the mode of the
    // file it replaces, or the usual mode of a new file (0666 less the umask).
    bool Open();
    QIODevice& Device() { return file_; }
    // Flushes and syncs the temporary file and renames it over the target.
    bool Commit();

    const std::string& Error() const { return error_; }

  private:
    bool Fail(const std::string& what, const std::string& path, int code);

    std::string target_;
    std::string temporary_;
    QFile file_;
    int fd_ = -1;
    bool committed_ = false;
    std::string error_;
};

}  // namespace vellicor::picture
