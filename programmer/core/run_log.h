#pragma once

#include <string>
#include <string_view>

namespace brivel {

class Console;
struct RunOutcome;

// The run as one line of JSON, ending in LF:
// {"time":"2025-03-14T09:26:53.589Z","adapter":"FTDI_04036010_A1B2C3D4A","file":"unit01.s19",
//  "sha256":"...","bytes":2707,"passes":["erase","program","verify"],"result":"ok","status":0,
//  "duration_ms":1840}
// time: the run's start in UTC; adapter, file and sha256: null when the run had none; result:
// "ok" after a completed run, else what the run wrote to the error stream, in UTF-8, its lines
// joined by LF; status: the exit status as the shell sees it (255 for -1).
std::string FormatRunLogLine(const RunOutcome& outcome, const Console& console);

// A JSON string literal of the text: quotes, backslashes and control characters escaped, a
// byte that is not part of well-formed UTF-8 replaced by U+FFFD.
std::string JsonString(std::string_view text);

// Appends the line to the log in one write, under an exclusive flock(2) of the file, so that
// runs on several adapters can share a log; a last line left without its line end (a disk
// that was full) is ended first. The file is created when missing. False when the line was not
// written whole, with the system's reason, or with an empty reason for a path that is not a
// regular file (a FIFO, a device), which is not written to.
bool AppendToRunLog(const std::string& path, std::string_view line, std::string& reason);

}  // namespace brivel
