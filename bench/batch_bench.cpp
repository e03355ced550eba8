// quillon --batch over a table of 1,000 units, as a user runs it: the template loaded, every row
// checked and compiled, then every file written (and flushed) into a fresh folder.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "settings/testing/temp_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr int kUnits = 1000;

// The table a spreadsheet of a site's units gives: a file name, the GID, the main channel's
// address and the first meter's second password, different in every row.
std::string UnitTable() {
    std::string table = "NAME;LOC_GID;LOC_MAIN_CHAN_IP;CH0_M230_1_PASS2\r\n";
    char row[128];
    for (int i = 0; i < kUnits; ++i) {
        std::snprintf(row, sizeof row, "unit%04d;0x%04X;10.1.%d.%d;%d,%d,%d,%d,%d,%d\r\n", i,
                      0x1000 + i, i / 250, i % 250 + 1, i % 10, i % 7, i % 5, i % 3, 1, 2);
        table += row;
    }
    return table;
}

void Batch(benchmark::State& state) {
    const bool withIni = state.range(0) != 0;
    const fs::path before = fs::current_path();
    // The example names its schedule file relative to the repository's root.
    fs::current_path(QB_SOURCE_DIR);
    const quillon::testing::TempFolder folder;
    const std::string table = (folder / "units.csv").string();
    std::ofstream(table, std::ios::binary) << UnitTable();

    std::vector<std::string_view> args = {"--load-ini", "examples/site.ini", "--batch", table,
                                          "--out-dir"};
    int round = 0;
    for (auto _ : state) {
        // A new folder each round, as for a new site: every file is created, none replaced.
        const std::string out = (folder / ("out" + std::to_string(round++))).string();
        std::vector<std::string_view> run = args;
        run.push_back(out);
        if (withIni) {
            run.push_back("--batch-ini");
        }
        std::ostringstream text, errors;
        if (quillon::RunCommandLine(run, text, errors) != 0) {
            state.SkipWithError(errors.str().c_str());
            break;
        }
    }
    state.counters["rows"] = kUnits;
    state.counters["files"] = withIni ? 2 * kUnits : kUnits;
    fs::current_path(before);
}

BENCHMARK(Batch)
    ->ArgName("ini")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
