/*
 * Checks the identifiers of a section table or of a directory against what the format lists for
 * the area. Each identifier given more than once yields one text, then each required identifier
 * that is absent yields one more, so duplicates always come before gaps. In the meter area's
 * password section, the required set depends on which identifiers are present rather than on a
 * fixed directory.
 */
#include "inspect/area_checks.h"

#include <algorithm>

#include "format/area_schema.h"
#include "inspect/text_format.h"

namespace quillon::inspect {
namespace {

using format::AreaKind;
using format::DirectoryEntry;

bool Holds(std::span<const uint16_t> identifiers, uint16_t identifier) {
    return std::find(identifiers.begin(), identifiers.end(), identifier) != identifiers.end();
}

template <size_t N>
bool HoldsAny(std::span<const uint16_t> identifiers, const std::array<DirectoryEntry, N>& entries) {
    return std::any_of(entries.begin(), entries.end(), [&](const DirectoryEntry& entry) {
        return Holds(identifiers, entry.identifier);
    });
}

template <size_t N>
void Require(std::vector<uint16_t>& required, const std::array<DirectoryEntry, N>& entries) {
    for (const DirectoryEntry& entry : entries) {
        required.push_back(entry.identifier);
    }
}

// An identifier is reported only where exactly one copy precedes it, so each repeated identifier
// yields one text however often it recurs. For 5, 7, 5, 5 the count before index 2 is 1 and before
// index 3 is 2, giving a single text for 5.
void AddTwice(std::span<const uint16_t> identifiers, std::vector<std::string>& gaps) {
    for (size_t i = 0; i < identifiers.size(); ++i) {
        if (std::count(identifiers.begin(), identifiers.begin() + static_cast<std::ptrdiff_t>(i),
                       identifiers[i]) == 1) {
            gaps.push_back("идентификатор " + Hex4(identifiers[i]) + " указан дважды");
        }
    }
}

void AddMissing(std::span<const uint16_t> identifiers, std::span<const uint16_t> required,
                std::vector<std::string>& gaps, const char* what) {
    // Texts follow the order of required, not of the given list.
    for (uint16_t identifier : required) {
        if (!Holds(identifiers, identifier)) {
            gaps.push_back(std::string("нет ") + what + " " + Hex4(identifier));
        }
    }
}

}  // namespace

std::vector<std::string> DirectoryGaps(AreaKind area, uint16_t section,
                                       std::span<const uint16_t> identifiers) {
    std::vector<std::string> gaps;
    AddTwice(identifiers, gaps);
    std::vector<uint16_t> required;
    // Here the required set follows what is present. A lone time-server identifier makes every
    // password and time-server entry required. A directory with neither requires nothing and is
    // only reported as empty.
    if (area == AreaKind::kMeter && section == format::kPasswordSection) {
        // The password entries come as a pair, the time-server entries as a triple, and a
        // time server always has passwords.
        const bool timeServer = HoldsAny(identifiers, format::kTimeServerEntries);
        if (timeServer || HoldsAny(identifiers, format::kPasswordEntries)) {
            Require(required, format::kPasswordEntries);
        }
        if (timeServer) {
            Require(required, format::kTimeServerEntries);
        }
        if (identifiers.empty()) {
            gaps.push_back("каталог секции 0x0000 пуст");
        }
    } else {
        for (const DirectoryEntry& entry : format::DirectoryOf(area, section)) {
            required.push_back(entry.identifier);
        }
    }
    AddMissing(identifiers, required, gaps, "элемента");
    return gaps;
}

std::vector<std::string> SectionTableGaps(AreaKind area, std::span<const uint16_t> sections) {
    std::vector<std::string> gaps;
    AddTwice(sections, gaps);
    AddMissing(sections, format::RequiredSections(area), gaps, "секции");
    return gaps;
}

}  // namespace quillon::inspect
