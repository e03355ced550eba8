#include "adapters/flash_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/cp1251.h"
#include "core/messages.h"
#include "core/replacing_file.h"

namespace brivel {

namespace {

constexpr auto kCannotOpen = W1251("Не удается открыть файл памяти имитатора ");
constexpr auto kCannotRead = W1251("Не удается прочитать файл памяти имитатора ");
constexpr auto kCannotSave = W1251("Не удается сохранить файл памяти имитатора ");
constexpr auto kCannotCreate = W1251("Не удается создать файл памяти имитатора ");
constexpr auto kWrongSize = W1251("Файл памяти имитатора должен иметь размер %zu байт: ");
constexpr auto kNotRegular = W1251("Файл памяти имитатора - не обычный файл: ");
// A file replaced by another run between our open and our lock is opened again; a few rounds
// are enough unless something replaces it without end.
constexpr int kOpenRounds = 16;

void Describe(std::string_view what, const std::string& path, int error, BackendError& out) {
    out.text = std::string(what);
    out.detail = "\"" + path + "\": " + std::strerror(error);
}

// Puts an erased flash file at path unless one appeared meanwhile: written whole under a
// temporary name, then linked, which never replaces a file that another run created first.
bool CreateErased(const std::string& path, std::size_t size, BackendError& error) {
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        Describe(kCannotCreate, path, errno, error);
        return false;
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const std::vector<uint8_t> erased(size, 0xFF);
    bool ok = ::fchmod(fd, 0666 & ~mask) == 0 && WriteAll(fd, erased.data(), erased.size()) &&
              ::fsync(fd) == 0;
    int reason = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        reason = errno;
    }
    if (ok && ::link(temp.c_str(), path.c_str()) != 0 && errno != EEXIST) {
        ok = false;
        reason = errno;
    }
    ::unlink(temp.c_str());
    if (!ok) {
        Describe(kCannotCreate, path, reason, error);
    }
    return ok;
}

bool SameInode(int fd, const std::string& path) {
    struct stat held;
    struct stat named;
    return ::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

}  // namespace

bool FlashFile::Open(const std::string& path, bool forWriting, std::vector<uint8_t>& memory,
                     bool& busy, BackendError& error) {
    Close();
    busy = false;
    const std::size_t size = memory.size();
    int fd = -1;
    for (int round = 0; round < kOpenRounds && fd < 0; ++round) {
        // Without O_NONBLOCK a FIFO opened for reading would wait for a writer for ever.
        fd = ::open(path.c_str(), (forWriting ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            if (errno != ENOENT) {
                Describe(kCannotOpen, path, errno, error);
                return false;
            }
            if (!CreateErased(path, size, error)) {
                return false;
            }
            continue;
        }
        struct stat info;
        if (::fstat(fd, &info) == 0 && !S_ISREG(info.st_mode)) {
            ::close(fd);
            error.text = std::string(kNotRegular);
            error.detail = "\"" + path + "\"";
            return false;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int reason = errno;
            ::close(fd);
            if (reason == EWOULDBLOCK) {
                busy = true;
                error.text = std::string(msg::kSimulatorBusy);
                error.detail = "\"" + path + "\"";
            } else {
                Describe(kCannotOpen, path, reason, error);
            }
            return false;
        }
        // The run that held the lock may have saved the flash by renaming a new file over this
        // one: this one is then no longer the target's.
        if (!SameInode(fd, path)) {
            ::close(fd);
            fd = -1;
        }
    }
    if (fd < 0) {
        Describe(kCannotOpen, path, EAGAIN, error);
        return false;
    }
    std::vector<uint8_t> contents(size + 1);
    std::size_t read = 0;
    while (read < contents.size()) {
        const ssize_t n = ::read(fd, contents.data() + read, contents.size() - read);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            // The reason of a failed read, e.g. EISDIR for a folder.
            Describe(kCannotRead, path, errno, error);
            ::close(fd);
            return false;
        }
        if (n == 0) {
            break;
        }
        read += static_cast<std::size_t>(n);
    }
    if (read != size) {
        char text[128];
        std::snprintf(text, sizeof text, kWrongSize.c_str(), size);
        error.text = text;
        error.detail = "\"" + path + "\"";
        ::close(fd);
        return false;
    }
    std::copy_n(contents.begin(), size, memory.begin());
    m_path = path;
    m_fd = fd;
    return true;
}

bool FlashFile::Save(const std::vector<uint8_t>& memory, BackendError& error) {
    ReplacingFile file;
    std::string reason;
    const std::string_view bytes(reinterpret_cast<const char*>(memory.data()), memory.size());
    if (!file.Create(m_path, reason) || !file.Commit(bytes, reason)) {
        error.text = std::string(kCannotSave);
        error.detail = "\"" + m_path + "\": " + reason;
        return false;
    }
    return true;
}

void FlashFile::Close() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

bool FlashFile::IsSameFile(const std::string& path) const {
    return m_fd >= 0 && SameInode(m_fd, path);
}

}  // namespace brivel
