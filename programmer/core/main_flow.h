#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/backend.h"
#include "core/run_outcome.h"

namespace brivel {

class Console;

// Makes the backend for the device named after -P ("" when none was named).
using BackendFactory =
    std::function<std::unique_ptr<ProgrammerBackend>(const std::string& deviceName)>;

// The whole program after start-up: options, banner, discovery, opening, file check and the
// programming run, with Ctrl-C and the termination signals ending the run through its failure
// path. Returns the exit status: 0 after a completed run or the usage text, -1 after any
// failure or a signal. With --log the run's line is appended after it, and a log that cannot
// be written makes the status -1. outcome, when given, receives what the run did.
int RunProgrammer(const std::vector<std::string>& args, const BackendFactory& makeBackend,
                  Console& console, RunOutcome* outcome = nullptr);

}  // namespace brivel
