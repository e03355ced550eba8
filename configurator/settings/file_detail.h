// The line a failure about a file adds after its message: which file, and why.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace quillon {

// "<path>: <reason>", in the file system's character set like the path itself.
std::string FileDetail(const std::filesystem::path& path, const std::string& reason);
// The same with the system's text for the error (in the language of LC_MESSAGES).
std::string FileDetail(const std::filesystem::path& path, const std::error_code& reason);

// Why the path cannot be read as a regular file: the system's reason when it cannot be opened,
// or that it is a folder or no regular file (a FIFO is never waited on). Empty when it opens
// now, and the trouble lay elsewhere or has passed.
std::string ReadProblem(const std::filesystem::path& path);

// For a relative name, that it is taken from the current folder, naming it: what a user who
// started the program elsewhere needs to know. Empty for an absolute path.
std::string RelativeNameNote(const std::filesystem::path& path);

}  // namespace quillon
