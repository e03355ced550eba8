// Whole-file replacement for the files the configurator writes.
#pragma once

#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

namespace quillon {

// Replaces the file at target with the bytes: they go to a new file in the target's folder,
// which is flushed to the disk and then renamed over the target, so the target is either the
// old file or the complete new one. An existing target keeps its permission bits; a symbolic
// link is followed and its target replaced. Returns false, with the target untouched and no
// temporary file left behind, when any step fails, an existing target is not writable, or the
// target is a folder.
bool WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes);
// The same, and on failure the system's reason for the step that failed.
bool WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                         std::error_code& reason);

// Several files replaced together, as a batch of outputs: every new file is written in its
// target's folder first, and only when all of them are complete are they flushed to the disk
// and renamed over their targets, so a failure before the renames leaves every target as it
// was. The file system is flushed once per folder, not once per file.
class FileReplacements {
public:
    FileReplacements() = default;
    FileReplacements(const FileReplacements&) = delete;
    FileReplacements& operator=(const FileReplacements&) = delete;
    // Removes the new files that were not renamed.
    ~FileReplacements();

    // Writes the bytes to a new file beside the target, on the terms of WriteFileAtomically.
    // False when that fails; nothing of this file is then left behind.
    bool Add(const std::filesystem::path& target, std::string_view bytes);

    // Flushes the new files, then renames each over its target in the order they were added.
    // Returns how many targets were replaced: all of them, or, when the flush fails, none and
    // every new file removed; a rename that fails stops there and removes the files after it.
    size_t Commit();

    size_t Count() const { return m_files.size(); }

private:
    struct NewFile {
        std::filesystem::path temporary;
        std::filesystem::path destination;
    };
    std::vector<NewFile> m_files;
};

}  // namespace quillon
