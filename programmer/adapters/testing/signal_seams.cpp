/*
 * SignalPlan raises its signal at most once per Arm, the first time its predicate holds when a
 * seam calls Check. The seam destructors snapshot the emulated target into the caller's
 * TargetState. DescribedFlash rebuilds the flash the run's message claims: it erases what the
 * message names, then ANDs in the first N record bytes.
 */
#include "adapters/testing/signal_seams.h"

#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace brivel::testing {

void SignalPlan::Check() {
    // The predicate stops being evaluated after it fires. Setting m_raised before raise keeps a
    // handler that reaches Check again from raising twice.
    if (!m_raised && m_when && m_when()) {
        m_raised = true;
        ::raise(m_signal);
    }
}

SignallingD2xx::~SignallingD2xx() {
    m_state.seen = true;
    m_state.inEzPortMode = m_emulator.Flash().InEzPortMode();
    m_state.adapterOpen = m_emulator.IsOpen();
}

SignallingPipes::~SignallingPipes() {
    m_state.seen = true;
    m_state.inEzPortMode = m_emulator.Flash().InEzPortMode();
    m_state.driversOn = m_emulator.DriversOn();
}

namespace {

// The text of the line that begins with head, without the head and the line end; nullopt
// when there is none.
std::optional<std::string> LineAfter(const std::string& output, const std::string& head) {
    const std::size_t at = output.find(head);
    if (at == std::string::npos) {
        return std::nullopt;
    }
    const std::size_t from = at + head.size();
    // With no '\r' after the head, npos minus from makes substr take the rest of the output. Only
    // the first occurrence is used.
    return output.substr(from, output.find('\r', from) - from);
}

}  // namespace

std::optional<std::vector<uint8_t>> DescribedFlash(const std::vector<uint8_t>& before,
                                                   const FileRecords& records,
                                                   const std::string& output,
                                                   std::string& problem) {
    std::vector<uint8_t> flash = before;
    const bool unchanged = output.find("Флэш-память не изменена.") != std::string::npos;
    // A bulk erase takes precedence over any sector list.
    if (output.find("Стерта вся флэш-память.\r\n") != std::string::npos) {
        std::fill(flash.begin(), flash.end(), 0xFF);
    } else if (const auto sectors = LineAfter(output, "Стерты сектора: ")) {
        // "0x00001000-0x000017FF, 0x0003F800-0x0003FFFF."
        const char* at = sectors->c_str();
        for (;;) {
            unsigned first = 0;
            unsigned last = 0;
            int used = 0;
            // For "0x00001000-0x000017FF, ...", first is 0x1000, last is 0x17FF and used is 21,
            // which leaves at on the ','. Skipping two characters passes ", ". A range outside the
            // flash, or reversed, is refused.
            if (std::sscanf(at, "0x%8X-0x%8X%n", &first, &last, &used) != 2 ||
                last >= flash.size() || first > last) {
                problem = "cannot read the erased sectors: " + *sectors;
                return std::nullopt;
            }
            std::fill(flash.begin() + first, flash.begin() + last + 1, 0xFF);
            at += used;
            if (*at != ',') {
                break;
            }
            at += 2;
        }
    } else if (!unchanged && output.find("Запрограммировано") == std::string::npos) {
        problem = "the message says nothing about the flash";
        return std::nullopt;
    }
    uint32_t programmed = 0;
    if (const auto count = LineAfter(output, "Запрограммировано ")) {
        programmed = static_cast<uint32_t>(std::strtoul(count->c_str(), nullptr, 10));
    } else if (!unchanged) {
        problem = "the message does not say how many bytes were programmed";
        return std::nullopt;
    }
    // The first N bytes across the records, in file order, are applied with AND, because
    // programming only clears bits.
    for (const auto& [address, data] : records) {
        for (std::size_t i = 0; i < data.size() && programmed > 0; ++i, --programmed) {
            flash[address + i] &= data[i];
        }
    }
    return flash;
}

}  // namespace brivel::testing
