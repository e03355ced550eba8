/*
 * Builds the "path: reason" detail lines of file failures and, when a file could not be read, asks
 * the system again why.
 */
#include "settings/file_detail.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace quillon {

std::string FileDetail(const std::filesystem::path& path, const std::string& reason) {
    return path.string() + ": " + reason;
}

std::string FileDetail(const std::filesystem::path& path, const std::error_code& reason) {
    return FileDetail(path, reason.message());
}

std::string ReadProblem(const std::filesystem::path& path) {
    // An empty path is reported as ENOENT without calling open.
    if (path.empty()) {
        return std::generic_category().message(ENOENT);
    }
    // Non-blocking, so that a FIFO without a writer opens at once instead of waiting.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return std::generic_category().message(errno);
    }
    struct stat status {};
    // The check is made on the open descriptor, so the file type describes the very file just
    // opened.
    const bool known = fstat(fd, &status) == 0;
    // errno is saved before close, which may change it.
    const int statError = errno;
    close(fd);
    if (!known) {
        return std::generic_category().message(statError);
    }
    if (S_ISDIR(status.st_mode)) {
        return std::generic_category().message(EISDIR);
    }
    if (!S_ISREG(status.st_mode)) {
        return "не обычный файл";
    }
    return {};
}

std::string RelativeNameNote(const std::filesystem::path& path) {
    if (path.empty() || path.is_absolute()) {
        return {};
    }
    std::error_code error;
    // The error_code form turns an unreadable current folder into the note without a folder name,
    // instead of throwing.
    const std::filesystem::path folder = std::filesystem::current_path(error);
    if (error) {
        return "относительное имя считается от папки, в которой запущен quillon";
    }
    return "относительное имя считается от папки, в которой запущен quillon: " + folder.string();
}

}  // namespace quillon
