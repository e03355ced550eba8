/*
 * Supports tests with a private temporary folder and a few file and shell helpers. The constructor
 * builds a name pattern under TMPDIR, or /tmp, and lets mkdtemp create the unique folder that
 * every later call builds paths on; the destructor gives the owner full permissions again and
 * removes the whole tree. Writes, reads and listings use C stdio, iostreams and std::filesystem,
 * and RunCommand runs a command line through the shell and collects what it prints.
 */
#include "core/testing/temp_folder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace brivel::testing {

TempFolder::TempFolder() {
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset, which also keeps pattern non-empty for the back() check
    // below.
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp");
    if (pattern.back() != '/') {
        pattern += '/';
    }
    pattern += "brivel_XXXXXX";
    // mkdtemp replaces the six X characters in place, so pattern then holds the created folder's
    // path.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary folder from " + pattern);
    }
    m_path = pattern;
}

TempFolder::~TempFolder() {
    // The error_code overloads keep the destructor from throwing; a folder that cannot be removed
    // is left behind silently.
    std::error_code ignored;
    // A test may have taken the write permission away.
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(m_path, ignored);
}

std::string TempFolder::File(std::string_view name) const {
    return m_path + "/" + std::string(name);
}

std::string TempFolder::Write(std::string_view name, std::string_view bytes) const {
    const std::string path = File(name);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        throw std::runtime_error("cannot create " + path);
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose is checked too, since buffered bytes are only flushed, and may fail, on close.
    if (std::fclose(file) != 0 || !written) {
        throw std::runtime_error("cannot write " + path);
    }
    return path;
}

std::string TempFolder::Write(std::string_view name, const std::vector<uint8_t>& bytes) const {
    return Write(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::vector<std::string> TempFolder::Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_path)) {
        names.push_back(entry.path().filename().string());
    }
    // directory_iterator yields entries in no set order, hence the sort.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened leaves the stream failed, and the iterators then read nothing,
    // giving an empty vector.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string ShellQuote(std::string_view text) {
    std::string quoted = "'";
    for (const char c : text) {
        // Inside single quotes only the quote itself is special: it closes the quote, adds an
        // escaped quote and reopens, so it's becomes 'it'\''s'.
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

CommandResult RunCommand(const std::string& command) {
    CommandResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        // ok stays false, so a caller sees the failure and this text in place of any output.
        result.output = "popen failed";
        return result;
    }
    char chunk[4096];
    std::size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) {
        result.output.append(chunk, n);
    }
    // pclose returns the shell's wait status, which is 0 only when the command exited with status
    // 0.
    result.ok = pclose(pipe) == 0;
    return result;
}

}  // namespace brivel::testing
