#pragma once

#include <cstdint>

namespace brivel {

class Console;
struct LineProblem;
struct Options;
struct RunOutcome;

// "Строка N: ..." after the malformed-file message: where the file is wrong and how.
void PrintLineProblem(uint32_t line, const LineProblem& problem, Console& console);

// After a signal ended the run: which signal, and what the flash now holds as far as the
// passes saw their operations complete (which sectors were erased, how many bytes were
// programmed, whether it holds the file).
void ReportInterruption(const Options& options, const RunOutcome& outcome, Console& console);

}  // namespace brivel
