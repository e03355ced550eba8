/*
 * Wraps another UserDialogs so that file questions open in the folder last used for their kind of
 * file. InTheLastFolder rewrites the proposed path before the wrapped dialog asks. AskSavePath and
 * AskOpenPath then store the chosen file's folder through RememberFolderOf. The other calls pass
 * straight through. Without a memory, questions pass unchanged and nothing is stored.
 */
#include "shell/remembering_dialogs.h"

#include <system_error>

#include "shell/window_memory.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

// Compared as the file system sees them, so that "/work/./a" is "/work/a".
bool SameFolder(const fs::path& a, const fs::path& b) {
    std::error_code error;
    // With the error_code overload, a path that is missing or cannot be compared gives false
    // instead of throwing, so the question is left as it was.
    return fs::equivalent(a, b, error);
}

}  // namespace

FileQuestion RememberingDialogs::InTheLastFolder(const FileQuestion& question) const {
    if (m_memory == nullptr || question.kind == FileKind::kAny) {
        return question;
    }
    const fs::path last = m_memory->LastFolder(question.kind);
    std::error_code error;
    const fs::path current = fs::current_path(error);
    const fs::path proposed = question.initialPath;
    const fs::path folder = proposed.empty() ? fs::path() : proposed.parent_path();
    // Example: with "/cwd" current and last folder "/data", "/cwd/out.ini" becomes
    // "/data/out.ini". A proposal in any other folder, or a bare "out.ini" whose empty parent
    // cannot be compared, is kept.
    if (last.empty() || error || !(proposed.empty() || SameFolder(folder, current))) {
        return question;
    }
    FileQuestion moved = question;
    moved.initialPath = last / proposed.filename();
    return moved;
}

std::optional<fs::path> RememberingDialogs::AskSavePath(const FileQuestion& question) {
    std::optional<fs::path> path = m_dialogs->AskSavePath(InTheLastFolder(question));
    if (path) {
        RememberFolderOf(question.kind, *path);
    }
    return path;
}

std::optional<fs::path> RememberingDialogs::AskOpenPath(const FileQuestion& question) {
    std::optional<fs::path> path = m_dialogs->AskOpenPath(InTheLastFolder(question));
    if (path) {
        RememberFolderOf(question.kind, *path);
    }
    return path;
}

void RememberingDialogs::RememberFolderOf(FileKind kind, const fs::path& file) {
    if (m_memory == nullptr) {
        return;
    }
    std::error_code error;
    // A relative path is resolved against the current folder at this moment, before that folder
    // can change.
    const fs::path absolute = fs::absolute(file, error);
    if (!error) {
        m_memory->SetLastFolder(kind, absolute.parent_path());
    }
}

}  // namespace quillon
