#include "core/file_check.h"

#include <iterator>
#include <map>

#include "core/interruption.h"
#include "core/sha256.h"

namespace brivel {

namespace {

// The address ranges given so far, as start -> end (exclusive); touching ranges are merged,
// so an image of consecutive records stays one entry.
class GivenRanges {
public:
    // The first address of [start, end) that an earlier range gave, if any.
    bool Overlap(uint64_t start, uint64_t end, uint64_t& first) const {
        auto next = m_ranges.upper_bound(start);
        if (next != m_ranges.begin() && std::prev(next)->second > start) {
            first = start;
            return true;
        }
        if (next != m_ranges.end() && next->first < end) {
            first = next->first;
            return true;
        }
        return false;
    }

    // Adds a range that overlaps none of the others.
    void Add(uint64_t start, uint64_t end) {
        auto next = m_ranges.lower_bound(start);
        if (next != m_ranges.begin() && std::prev(next)->second == start) {
            --next;
            start = next->first;
            next = m_ranges.erase(next);
        }
        if (next != m_ranges.end() && next->first == end) {
            end = next->second;
            m_ranges.erase(next);
        }
        m_ranges.emplace(start, end);
    }

private:
    std::map<uint64_t, uint64_t> m_ranges;
};

}  // namespace

FileCheckResult CheckRecordFile(const std::string& path, uint64_t flashBytes, RecordImage& image,
                                bool withDigest) {
    image.Clear();
    FileCheckResult result;
    SRecordReader reader;
    if (reader.Open(path) != 0) {
        result.check = FileCheck::kCannotOpen;
        result.openError = reader.OpenError();
        return result;
    }
    Sha256 digest;
    if (withDigest) {
        reader.DigestInto(&digest);
    }
    const auto finishDigest = [&] {
        if (withDigest && reader.DigestRest()) {
            result.sha256 = digest.FinishHex();
        }
    };
    bool s1s2Data = false;
    bool outside = false;
    bool duplicate = false;
    GivenRanges given;
    SRecordLine record;
    for (uint32_t n = 1;; ++n) {
        // A file of hundreds of megabytes takes seconds to read.
        if (n % 4096 == 0 && Interrupted()) {
            image.Clear();
            result.check = FileCheck::kInterrupted;
            return result;
        }
        const int read = reader.NextRecord(record);
        if (read == kReaderSkip) {
            continue;
        }
        if (read == kReaderEnd) {
            break;
        }
        if (read != kReaderRecord) {
            image.Clear();
            result.check = FileCheck::kMalformed;
            result.line = reader.LineNumber();
            result.problem = reader.Problem();
            if (result.problem.kind != LineProblem::kUnreadable) {
                finishDigest();
            }
            return result;
        }
        // Once an address was given twice the file is refused: nothing more is kept, so a
        // file that repeats an image many times costs no more memory than the flash.
        if (!duplicate) {
            image.Add(record, reader.LineNumber());
        }
        if (record.length <= 0) {
            continue;
        }
        if (record.type == 1 || record.type == 2) {
            s1s2Data = true;
        } else if (record.type == 3) {
            result.total += static_cast<uint32_t>(record.length);
            const uint64_t start = record.address;
            const uint64_t end = start + static_cast<uint64_t>(record.length);
            if (end > flashBytes && !outside) {
                outside = true;
                result.address = record.address;
            }
            uint64_t first = 0;
            if (!duplicate && given.Overlap(start, end, first)) {
                duplicate = true;
                result.line = image.LineOf(static_cast<uint32_t>(first));
                result.laterLine = reader.LineNumber();
                image.Clear();
                if (!outside) {
                    result.address = static_cast<uint32_t>(first);
                }
            } else if (!duplicate) {
                given.Add(start, end);
            }
        }
    }
    if (s1s2Data) {
        result.check = FileCheck::kS1S2Data;
    } else if (result.total == 0) {
        result.check = FileCheck::kNoData;
    } else if (outside) {
        result.check = FileCheck::kOutsideFlash;
    } else if (duplicate) {
        result.check = FileCheck::kDuplicate;
    }
    if (result.check != FileCheck::kOk) {
        image.Clear();
    }
    finishDigest();
    return result;
}

}  // namespace brivel
