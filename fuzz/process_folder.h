#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "fuzz_check.h"

// A folder of the process's own under $TMPDIR, named after the target, removed when it ends.
// A fuzz run and the corpus replay of ctest may run side by side: neither uses a fixed name.
class ProcessFolder {
public:
    explicit ProcessFolder(const std::string& prefix) {
        std::error_code error;
        std::string pattern =
            (std::filesystem::temp_directory_path(error) / (prefix + ".XXXXXX")).string();
        FUZZ_CHECK(!error && mkdtemp(pattern.data()) != nullptr);
        path_ = pattern;
    }
    ProcessFolder(const ProcessFolder&) = delete;
    ProcessFolder& operator=(const ProcessFolder&) = delete;
    ~ProcessFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }

    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};
