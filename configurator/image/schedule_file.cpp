/*
 * Measures and reads the schedule table file with two separate opens. Every problem becomes a
 * SetupFailure tied to the TIME_TABLE key, whose detail is built from the path and the reason.
 * OpenSchedule checks the path with ReadProblem before opening it. MeasureScheduleFile seeks to
 * the end to get the length. ReadScheduleFile must then find exactly that many bytes, and it
 * treats a short read or an extra byte as a file that changed between the calls.
 */
#include "image/schedule_file.h"

#include <cerrno>
#include <fstream>
#include <limits>
#include <system_error>

#include "settings/file_detail.h"

namespace quillon {
namespace {

std::string ScheduleDetail(const std::filesystem::path& path, const std::string& reason) {
    // An empty name has no file to describe, so the detail is the reason alone.
    if (path.empty()) {
        return reason;
    }
    // A non-empty note goes in parentheses after the file detail.
    const std::string note = RelativeNameNote(path);
    return FileDetail(path, reason) + (note.empty() ? "" : " (" + note + ")");
}

std::string ErrnoText() {
    // This reads errno as it stands, so it is called straight after the failing stream operation.
    return std::generic_category().message(errno);
}

}  // namespace

SetupFailure ScheduleOpenFailure(const std::filesystem::path& path, const std::string& reason) {
    return SetupFailure::FromUtf8("Не удается открыть файл с таблицей расписания.")
        .WithDetail(ScheduleDetail(path, reason))
        .WithKey("TIME_TABLE");
}

SetupFailure ScheduleReadFailure(const std::filesystem::path& path, const std::string& reason) {
    return SetupFailure::FromUtf8("Не удается прочитать файл с таблицей расписания.")
        .WithDetail(ScheduleDetail(path, reason))
        .WithKey("TIME_TABLE");
}

namespace {

constexpr std::string_view kChangedSize = "размер файла изменился во время сборки";

// A directory opens for reading on Linux and only its reads fail, so the kind is checked
// first (without waiting on a FIFO).
std::ifstream OpenSchedule(const std::filesystem::path& path) {
    if (const std::string problem = ReadProblem(path); !problem.empty()) {
        throw ScheduleOpenFailure(path, problem);
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw ScheduleOpenFailure(path, ErrnoText());
    }
    return in;
}

}  // namespace

size_t MeasureScheduleFile(const std::filesystem::path& path) {
    std::ifstream in = OpenSchedule(path);
    // tellg after seeking to the end gives the length, or -1 when the seek failed.
    in.seekg(0, std::ios::end);
    const std::streamoff end = in.tellg();
    if (!in || end < 0) {
        throw ScheduleOpenFailure(path, ErrnoText());
    }
    return static_cast<size_t>(end);
}

std::vector<uint8_t> ReadScheduleFile(const std::filesystem::path& path, size_t length) {
    std::ifstream in = OpenSchedule(path);
    // A length too large for one read is reported as a changed size instead of being narrowed.
    if (length > static_cast<size_t>(std::numeric_limits<std::streamsize>::max())) {
        throw ScheduleReadFailure(path, std::string(kChangedSize));
    }
    std::vector<uint8_t> bytes(length);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(length));
    // bad() separates an I/O error from the fail and eof flags that a short read sets.
    if (in.bad()) {
        throw ScheduleReadFailure(path, ErrnoText());
    }
    // Measured 4 and asked for 5: only 4 arrive, so gcount is 4 and the read fails.
    if (static_cast<size_t>(in.gcount()) != length) {
        throw ScheduleReadFailure(path, std::string(kChangedSize));
    }
    // A byte beyond the measured length means the file grew: what was read is not the table.
    if (in.peek() != std::ifstream::traits_type::eof()) {
        throw ScheduleReadFailure(path, std::string(kChangedSize));
    }
    // peek can itself hit an I/O error, which is checked apart from the eof case.
    if (in.bad()) {
        throw ScheduleReadFailure(path, ErrnoText());
    }
    return bytes;
}

}  // namespace quillon
