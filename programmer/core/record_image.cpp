/*
 * Keeps a file's records in memory and replays them in file order as a RecordSource. Add appends
 * each record's data to one shared byte buffer and stores its offset; NextRecord hands out
 * pointers into that buffer, which a later Add or Clear may move or free.
 */
#include "core/record_image.h"

namespace brivel {

void RecordImage::Add(const SRecordLine& record, uint32_t line) {
    // A negative length is kept as 0, so no bytes are copied and LineOf never matches that record.
    const int32_t length = record.length > 0 ? record.length : 0;
    m_records.push_back({record.type, record.address, m_bytes.size(), length, line});
    m_bytes.insert(m_bytes.end(), record.data, record.data + length);
}

void RecordImage::Clear() {
    m_records.clear();
    m_bytes.clear();
    m_next = 0;
}

uint32_t RecordImage::LineOf(uint32_t address) const {
    for (const Kept& kept : m_records) {
        if (kept.type == 3 && address >= kept.address &&
            uint64_t{address} < uint64_t{kept.address} + static_cast<uint64_t>(kept.length)) {
            return kept.line;
        }
    }
    return 0;
}

int RecordImage::Rewind() {
    m_next = 0;
    return 0;
}

int RecordImage::NextRecord(SRecordLine& line) {
    // Past the last record it reports type -1 and length 0, so a caller's record looks empty.
    if (m_next == m_records.size()) {
        line.type = -1;
        line.length = 0;
        return kReaderEnd;
    }
    const Kept& kept = m_records[m_next++];
    line.type = kept.type;
    line.address = kept.address;
    line.length = kept.length;
    line.data = m_bytes.data() + kept.offset;
    return kReaderRecord;
}

}  // namespace brivel
