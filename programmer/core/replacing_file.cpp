/*
 * Writes a file through a temporary one in the same folder. Create makes it with mkstemp and marks
 * it for removal on interruption; Commit sets its mode, writes, syncs, closes and renames it over
 * the target. Discard closes and unlinks whatever is left, and the destructor calls it, so an
 * uncommitted file goes away.
 */
#include "core/replacing_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace brivel {

namespace {

// The mode the target ends with: that of the file it replaces, else what a new file gets.
mode_t TargetMode(const std::string& path) {
    struct stat existing;
    if (::stat(path.c_str(), &existing) == 0) {
        return existing.st_mode & 0777;
    }
    // The umask can only be read by setting it, so it is set to 0 and restored at once; a mask of
    // 022 gives 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

bool WriteAll(int fd, const void* data, std::size_t length) {
    const auto* bytes = static_cast<const char*>(data);
    while (length > 0) {
        const ssize_t n = ::write(fd, bytes, length);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

ReplacingFile::~ReplacingFile() {
    Discard();
}

bool ReplacingFile::Create(const std::string& path, std::string& reason) {
    Discard();
    m_path = path;
    m_temp = path + ".XXXXXX";
    m_fd = ::mkstemp(m_temp.data());
    if (m_fd < 0) {
        reason = std::strerror(errno);
        m_temp.clear();
        return false;
    }
    m_mark.Set(m_temp);
    return true;
}

bool ReplacingFile::Commit(std::string_view bytes, std::string& reason) {
    if (m_fd < 0) {
        reason = std::strerror(EBADF);
        return false;
    }
    // The mode is set before writing so that the renamed file keeps the replaced file's mode. The
    // && chain stops at the first failing step, leaving that step's errno.
    const bool written = ::fchmod(m_fd, TargetMode(m_path)) == 0 &&
                         WriteAll(m_fd, bytes.data(), bytes.size()) && ::fsync(m_fd) == 0;
    // Saved before close, which may overwrite errno.
    int error = errno;
    const bool closed = ::close(m_fd) == 0;
    if (written && !closed) {
        error = errno;
    }
    m_fd = -1;
    if (!written || !closed || ::rename(m_temp.c_str(), m_path.c_str()) != 0) {
        // Only the rename failed, so its errno is the reason.
        if (written && closed) {
            error = errno;
        }
        reason = std::strerror(error);
        Discard();
        return false;
    }
    m_temp.clear();
    m_mark.Clear();
    return true;
}

void ReplacingFile::Discard() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temp.empty()) {
        ::unlink(m_temp.c_str());
        m_temp.clear();
    }
    m_mark.Clear();
}

}  // namespace brivel
