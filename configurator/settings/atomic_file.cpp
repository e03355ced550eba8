#include "settings/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <optional>
#include <string>
#include <system_error>

namespace quillon {
namespace {

namespace fs = std::filesystem;

// Distinguishes the temporary names of one process; the process id the ones of others.
std::atomic<unsigned> g_tempCounter{0};

// The file the bytes are meant for: a symbolic link stands for the file it names.
fs::path Destination(const fs::path& target) {
    std::error_code error;
    if (fs::is_symlink(fs::symlink_status(target, error))) {
        fs::path resolved = fs::weakly_canonical(target, error);
        if (!error) {
            return resolved;
        }
    }
    return target;
}

// Creates a new, empty file beside the destination; the descriptor and its name, or none.
std::optional<std::pair<int, fs::path>> CreateTemporary(const fs::path& destination) {
    const fs::path folder =
        destination.has_parent_path() ? destination.parent_path() : fs::path(".");
    // Appended piece by piece: GCC 12 at -O3 reports a false -Wrestrict for the chain of
    // operator+ on a temporary std::string.
    std::string stem = ".";
    stem += destination.filename().string();
    stem += ".tmp-";
    stem += std::to_string(static_cast<long>(getpid()));
    stem += '-';
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path name = folder / (stem + std::to_string(g_tempCounter++));
        // 0666 lets the umask decide, as for any new file the user creates.
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            return std::make_pair(fd, name);
        }
        if (errno != EEXIST) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

// A new file written beside its destination, complete and closed.
struct StagedFile {
    fs::path temporary;
    fs::path destination;
};

// Writes the bytes to a new file beside the file the target names, with the permission bits of
// an existing one; flushed to the disk when asked. None, with nothing left behind and the
// system's reason for the step that failed, when the target cannot be replaced or any step
// fails.
std::optional<StagedFile> StageFile(const fs::path& target, std::string_view bytes, bool flush,
                                    std::error_code& reason) {
    const auto fail = [&reason](int error) {
        reason = std::error_code(error, std::generic_category());
        return std::nullopt;
    };
    if (target.empty()) {
        return fail(ENOENT);
    }
    const fs::path destination = Destination(target);

    std::optional<mode_t> keptMode;
    struct stat existing {};
    if (stat(destination.c_str(), &existing) == 0) {
        // Renaming would replace a file the user may not write; opening it would fail, so the
        // new file does too.
        if (S_ISDIR(existing.st_mode)) {
            return fail(EISDIR);
        }
        if (access(destination.c_str(), W_OK) != 0) {
            return fail(errno);
        }
        keptMode = existing.st_mode & 07777;
    }

    const auto temporary = CreateTemporary(destination);
    if (!temporary) {
        return fail(errno);
    }
    const auto& [fd, name] = *temporary;
    int error = 0;
    const auto step = [&error](bool done) {
        if (!done && error == 0) {
            error = errno;
        }
        return done;
    };
    bool ok = step(WriteAll(fd, bytes));
    ok = ok && step(!keptMode || fchmod(fd, *keptMode) == 0);
    ok = ok && step(!flush || fdatasync(fd) == 0);
    ok = step(close(fd) == 0) && ok;
    if (!ok) {
        unlink(name.c_str());
        return fail(error != 0 ? error : EIO);
    }
    return StagedFile{name, destination};
}

// Flushes the whole file system that holds the folder: one flush for many new files costs
// about as much as one for a single file.
bool FlushFileSystem(const fs::path& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool ok = syncfs(fd) == 0;
    return (close(fd) == 0) && ok;
}

fs::path FolderOf(const fs::path& file) {
    return file.has_parent_path() ? file.parent_path() : fs::path(".");
}

}  // namespace

bool WriteFileAtomically(const fs::path& target, std::string_view bytes) {
    std::error_code ignored;
    return WriteFileAtomically(target, bytes, ignored);
}

bool WriteFileAtomically(const fs::path& target, std::string_view bytes, std::error_code& reason) {
    reason.clear();
    const std::optional<StagedFile> staged = StageFile(target, bytes, true, reason);
    if (!staged) {
        return false;
    }
    if (rename(staged->temporary.c_str(), staged->destination.c_str()) != 0) {
        reason = std::error_code(errno, std::generic_category());
        unlink(staged->temporary.c_str());
        return false;
    }
    return true;
}

FileReplacements::~FileReplacements() {
    for (const NewFile& file : m_files) {
        unlink(file.temporary.c_str());
    }
}

bool FileReplacements::Add(const fs::path& target, std::string_view bytes) {
    std::error_code ignored;
    const std::optional<StagedFile> staged = StageFile(target, bytes, false, ignored);
    if (!staged) {
        return false;
    }
    m_files.push_back({staged->temporary, staged->destination});
    return true;
}

size_t FileReplacements::Commit() {
    std::vector<fs::path> folders;
    for (const NewFile& file : m_files) {
        const fs::path folder = FolderOf(file.destination);
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
            folders.push_back(folder);
        }
    }
    const bool flushed = std::all_of(folders.begin(), folders.end(), FlushFileSystem);
    size_t renamed = 0;
    while (flushed && renamed < m_files.size()) {
        const NewFile& file = m_files[renamed];
        if (rename(file.temporary.c_str(), file.destination.c_str()) != 0) {
            break;
        }
        ++renamed;
    }
    // What was not renamed is removed now, as the destructor would.
    for (size_t i = renamed; i < m_files.size(); ++i) {
        unlink(m_files[i].temporary.c_str());
    }
    m_files.clear();
    return renamed;
}

}  // namespace quillon
