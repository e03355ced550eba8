#include "core/run_log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>

#include "core/console.h"
#include "core/run_outcome.h"

namespace brivel {

namespace {

// Another run holds the lock for one write; a lock held longer than this is not one of ours
// and is reported rather than waited for.
constexpr auto kLockBound = std::chrono::seconds(10);
constexpr auto kLockStep = std::chrono::milliseconds(5);

// The length of the well-formed UTF-8 sequence at the start of text, 0 when there is none
// (a stray continuation byte, an overlong form, a surrogate, past U+10FFFF, cut short).
std::size_t Utf8SequenceLength(std::string_view text) {
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (text.size() < length || byte(1) < low || byte(1) > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) {
            return 0;
        }
    }
    return length;
}

std::string JsonOrNull(const std::string& text) {
    return text.empty() ? "null" : JsonString(text);
}

// "2025-03-14T09:26:53.589Z"
std::string UtcTime(std::chrono::system_clock::time_point time) {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                  static_cast<int>(ms % 1000));
    return text;
}

// The error stream's text as one message: CR LF line ends as LF, no empty lines at its ends
// (the abort path's bare line ends).
std::string MessageText(const std::string& errors) {
    std::string text;
    for (std::size_t i = 0; i < errors.size(); ++i) {
        if (errors[i] == '\r' && i + 1 < errors.size() && errors[i + 1] == '\n') {
            continue;
        }
        text += errors[i];
    }
    const std::size_t first = text.find_first_not_of("\r\n");
    if (first == std::string::npos) {
        return {};
    }
    const std::size_t last = text.find_last_not_of("\r\n");
    return text.substr(first, last - first + 1);
}

bool LockWithin(int fd, std::string& reason) {
    const auto deadline = std::chrono::steady_clock::now() + kLockBound;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            return true;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            reason = std::strerror(errno);
            return false;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            reason = std::strerror(EWOULDBLOCK);
            return false;
        }
        std::this_thread::sleep_for(kLockStep);
    }
}

// Whether the file holds bytes and the last of them is not LF.
bool EndsWithoutLineEnd(int fd) {
    struct stat info;
    if (::fstat(fd, &info) != 0 || info.st_size == 0) {
        return false;
    }
    char last = '\n';
    return ::pread(fd, &last, 1, info.st_size - 1) == 1 && last != '\n';
}

}  // namespace

std::string JsonString(std::string_view text) {
    std::string json = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t length = Utf8SequenceLength(text.substr(i));
        if (length == 0) {
            json += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        if (length > 1) {
            json.append(text.substr(i, length));
        } else if (c == '"') {
            json += "\\\"";
        } else if (c == '\\') {
            json += "\\\\";
        } else if (c == '\n') {
            json += "\\n";
        } else if (c == '\r') {
            json += "\\r";
        } else if (c == '\t') {
            json += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            json += escaped;
        } else {
            json += static_cast<char>(c);
        }
        i += length;
    }
    return json + "\"";
}

std::string FormatRunLogLine(const RunOutcome& outcome, const Console& console) {
    std::string passes;
    for (const std::string& pass : outcome.passes) {
        passes += (passes.empty() ? "" : ",") + JsonString(pass);
    }
    std::string result = "ok";
    if (outcome.status != 0) {
        result = MessageText(outcome.messageUtf8);
        if (result.empty()) {
            result = "error";
        }
    }
    return "{\"time\":" + JsonString(UtcTime(outcome.startTime)) +
           ",\"adapter\":" + JsonOrNull(console.NativeToUtf8(outcome.adapterName)) +
           ",\"file\":" + JsonOrNull(console.NativeToUtf8(outcome.fileName)) +
           ",\"sha256\":" + JsonOrNull(outcome.fileSha256) +
           ",\"bytes\":" + std::to_string(outcome.dataBytes) + ",\"passes\":[" + passes +
           "],\"result\":" + JsonString(result) +
           ",\"status\":" + std::to_string(outcome.status & 0xFF) +
           ",\"duration_ms\":" + std::to_string(outcome.durationMs) + "}\n";
}

bool AppendToRunLog(const std::string& path, std::string_view line, std::string& reason) {
    // O_NONBLOCK: a FIFO without a reader must not hold the program; what is not a regular
    // file is refused below anyway. Read access is only for the last byte (see below); a log
    // the user may only write to is written without that look.
    const int flags = O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    int fd = ::open(path.c_str(), O_RDWR | flags, 0666);
    if (fd < 0 && errno == EACCES) {
        fd = ::open(path.c_str(), O_WRONLY | flags, 0666);
    }
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    struct stat info;
    if (::fstat(fd, &info) != 0) {
        reason = std::strerror(errno);
        ::close(fd);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        reason.clear();
        ::close(fd);
        return false;
    }
    bool written = LockWithin(fd, reason);
    if (written) {
        std::string text;
        if (EndsWithoutLineEnd(fd)) {
            text = "\n";
        }
        text.append(line);
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0) {
            reason = std::strerror(errno);
            written = false;
        } else if (static_cast<std::size_t>(n) != text.size()) {
            reason = std::strerror(ENOSPC);
            written = false;
        } else if (::fdatasync(fd) != 0) {
            reason = std::strerror(errno);
            written = false;
        }
    }
    // Closing drops the lock; a failed close may mean the data never reached the disk.
    if (::close(fd) != 0 && written) {
        reason = std::strerror(errno);
        written = false;
    }
    return written;
}

}  // namespace brivel
