// The structural walk of one area: frame, section table, directories, every offset and what it
// leads to, every record's frame, and the bytes that nothing reaches.
#include <algorithm>
#include <deque>
#include <map>

#include "format/area_frame.h"
#include "format/area_schema.h"
#include "format/code_tables.h"
#include "inspect/area_report.h"
#include "inspect/record_decoders.h"
#include "inspect/text_format.h"

namespace quillon::inspect {
namespace {

using format::kAreaFrameSize;
using format::kFirstRecord;
using format::kTotalField;
using format::ReadChecksum;
using format::ReadU16;

// The MS744 speed record's entry, which the walk looks for where no offset leads to it.
constexpr format::DirectoryEntry kMs744BaudEntry = format::kMs744Directory[1];
static_assert(kMs744BaudEntry.kind == ItemKind::kMs744Baud);

// Walks one area once. Run checks the frame, then claims records breadth-first from the section
// table, following the offsets that each decoded record yields. It then discards records entered
// through a bad offset, cross-checks meter records and reports bytes that nothing claimed. A start
// position is claimed at most once. Problems stay with the record that found them until Finish, so
// a discarded record takes its own findings with it.
class Walker {
public:
    // base only shifts the flash addresses printed in messages. Every position kept is relative to
    // the area's first byte.
    Walker(std::span<const uint8_t> bytes, AreaKind kind, uint32_t base)
        : m_bytes(bytes), m_base(base) {
        m_report.kind = kind;
        m_report.size = bytes.size();
    }

    // The order matters. The MS744 speed record must be claimed before overlaps are judged.
    // Overlaps must be settled before cross-checks, so that discarded records are ignored.
    // Unreached bytes come last, so a discarded record's bytes count as unreached. A bad frame
    // leaves only the frame problems.
    AreaReport Run() {
        if (Frame()) {
            // The section table is the root. It has no offset field, and its field position is its
            // own start, so its problems point there.
            Walk({kFirstRecord, kFirstRecord, ItemKind::kSectionTable, 0, 0}, false, std::nullopt);
            if (m_report.kind == AreaKind::kMeter) {
                PlaceMs744Speed();
            }
            RejectOverlaps();
            if (m_report.kind == AreaKind::kMeter) {
                CrossCheck();
            }
            ReportUnreached();
        }
        return Finish();
    }

private:
    // A claimed record, the problems found in it, and the index in m_claimed of the record whose
    // offset led to it. A parent index is always smaller than the record's own, because a record's
    // references are claimed after it. With no parent, the record is the root or the unreferenced
    // MS744 speed record.
    struct Claimed {
        AreaItem item;
        std::vector<AreaProblem> problems;
        std::optional<size_t> parent;
        bool rejected = false;
    };

    std::string Where(uint64_t position) const { return FlashAddress(m_base + position); }

    // Problems of the area as a whole rather than of one record. They reach the report even when
    // records are discarded.
    void Problem(size_t offset, std::string text) {
        m_problems.push_back({offset, std::move(text)});
    }

    // Checks signature, size field and area checksum; false when nothing more can be read.
    bool Frame() {
        const size_t size = m_bytes.size();
        if (size >= format::kAreaSignature.size() &&
            std::equal(format::kAreaSignature.begin(), format::kAreaSignature.end(),
                       m_bytes.begin())) {
            m_report.signatureOk = true;
        } else {
            Problem(0, "сигнатура области неверна");
        }
        // Without a whole frame there is no size field to read, so the walk stops here.
        if (size < kAreaFrameSize) {
            Problem(size, "область обрывается после " + std::to_string(size) + " байт");
            return false;
        }
        const size_t total = ReadU16(m_bytes, kTotalField);
        m_report.totalField = static_cast<uint16_t>(total);
        // The smallest valid area is the frame plus an empty section table. A smaller size cannot
        // hold the root record.
        if (total < kAreaFrameSize + format::OffsetTableSize(0)) {
            Problem(kTotalField,
                    "поле размера области " + std::to_string(total) + " меньше наименьшей области");
            return false;
        }
        // The size field runs past the bytes. Records are read up to the real end, and there is no
        // area checksum to compare, so storedChecksum stays empty.
        if (total > size) {
            Problem(size, "область обрывается: в ней " + std::to_string(size) +
                              " байт, а поле размера говорит " + std::to_string(total));
            m_end = size;
        } else {
            if (total < size) {
                Problem(total, "после конца области ещё " + std::to_string(size - total) + " байт");
            }
            // The last two bytes of the declared size hold the checksum over every byte before
            // them. For example, a size field of 96 in 100 bytes reports 4 spare bytes at 96, and
            // the checksum at 94 covers bytes 0 to 93.
            m_end = total - 2;
            m_report.storedChecksum = ReadChecksum(m_bytes, m_end);
            m_report.computedChecksum = format::Crc16Modbus(m_bytes.first(m_end));
            if (*m_report.storedChecksum != m_report.computedChecksum) {
                Problem(m_end, "контрольная сумма области " + Hex4(*m_report.storedChecksum) +
                                   ", по содержимому " + Hex4(m_report.computedChecksum));
            }
        }
        return true;
    }

    // Breadth-first. Each new record's references join the queue tagged with that record's index,
    // so records are claimed level by level from the root. Only the first reference may lack an
    // offset field; every reference that a record yields has one.
    void Walk(const Reference& first, bool hasField, std::optional<size_t> parent) {
        std::deque<std::pair<Reference, std::optional<size_t>>> queue;
        queue.emplace_back(first, parent);
        bool fieldKnown = hasField;
        while (!queue.empty()) {
            auto [reference, from] = queue.front();
            queue.pop_front();
            const size_t before = m_claimed.size();
            Claim(reference, fieldKnown, from);
            fieldKnown = true;
            // Only a newly claimed record can have filled m_pending, and that record is the last
            // one in m_claimed, so its children name it by that index.
            if (m_claimed.size() > before) {
                for (const Reference& next : m_pending) {
                    queue.emplace_back(next, m_claimed.size() - 1);
                }
            }
            m_pending.clear();
        }
    }

    // A problem with an offset belongs to the record that holds the offset. Without a parent, it
    // belongs to the area.
    std::vector<AreaProblem>& ProblemsOf(std::optional<size_t> parent) {
        return parent ? m_claimed[*parent].problems : m_problems;
    }

    // Claims what a reference leads to; the references it holds are left in m_pending.
    void Claim(const Reference& reference, bool hasField, std::optional<size_t> parent) {
        // A negative target is clamped before its address is formed. The message then leaves the
        // address out.
        const std::string target =
            Where(static_cast<uint64_t>(std::max<int64_t>(reference.target, 0)));
        // Records may only start between the frame and the area checksum.
        if (reference.target < static_cast<int64_t>(kFirstRecord) ||
            reference.target >= static_cast<int64_t>(m_end)) {
            ProblemsOf(parent).push_back(
                {reference.field,
                 "смещение ведёт за пределы записей области" +
                     (reference.target >= 0 ? " (к " + target + ")" : std::string())});
            return;
        }
        const auto start = static_cast<size_t>(reference.target);
        // A second offset to the same start reuses the claimed record. This is a problem only when
        // that offset expects a different kind of record there. Failed targets are not remembered,
        // so every offset to one is reported.
        if (const auto seen = m_byStart.find(start); seen != m_byStart.end()) {
            const AreaItem& item = m_claimed[seen->second].item;
            if (item.kind != reference.kind) {
                ProblemsOf(parent).push_back(
                    {reference.field,
                     "смещение ведёт к " + target + ", где уже прочитана запись «" +
                         ItemName(item.kind, item.section, item.identifier) + "»"});
            }
            return;
        }
        Claimed claimed;
        claimed.parent = parent;
        AreaItem& item = claimed.item;
        item.kind = reference.kind;
        item.start = start;
        item.section = reference.section;
        item.identifier = reference.identifier;
        if (hasField) {
            item.field = reference.field;
        }
        const std::string name = ItemName(item.kind, item.section, item.identifier);
        // A string's size is its text plus the terminating zero byte; for example, a four-byte
        // text gives 5.
        if (item.kind == ItemKind::kString) {
            std::optional<format::TextValue> text =
                format::DecodeString(m_bytes.first(m_end), start);
            if (!text) {
                ProblemsOf(parent).push_back(
                    {reference.field, "смещение ведёт к " + target +
                                          ", где строка не завершается нулевым байтом до конца "
                                          "записей области"});
                return;
            }
            item.size = text->text.size() + 1;
            item.value = std::move(*text);
        } else {
            // A target where no whole record stands is the offset's fault as far as anyone can
            // tell; the bytes it should have reached show up as unreached.
            const size_t size = start + 2 <= m_end ? ReadU16(m_bytes, start) : 0;
            if (size < 4 || start + size > m_end) {
                ProblemsOf(parent).push_back(
                    {hasField ? reference.field : start,
                     (hasField
                          ? "смещение ведёт к " + target + ", где нет целой записи «" + name + "»: "
                          : name + ": ") +
                         (start + 2 > m_end ? std::string("нет места для поля размера")
                                            : "размер " + std::to_string(size) +
                                                  (size < 4 ? " меньше 4"
                                                            : " выводит её за конец записей "
                                                              "области"))});
                return;
            }
            item.size = size;
            // The checksum covers all bytes but the last two. For example, a 10-byte record at
            // 0x40 is summed over 0x40–0x47, with the stored checksum at 0x48. A mismatch is the
            // record's own problem, but the contents are still decoded.
            const uint16_t stored = ReadChecksum(m_bytes, start + size - 2);
            const uint16_t computed = format::Crc16Modbus(m_bytes.subspan(start, size - 2));
            item.storedChecksum = stored;
            if (stored != computed) {
                claimed.problems.push_back({start, name + ": контрольная сумма записи " +
                                                       Hex4(stored) + ", по содержимому " +
                                                       Hex4(computed)});
            }
            const RecordPlace place{m_bytes,      m_report.kind,   start, size,
                                    item.section, item.identifier, name};
            // DecodeRecord adds its problems to this record and the references it finds to
            // m_pending, which Walk then queues.
            Findings findings{claimed.problems, m_pending};
            item.value = DecodeRecord(item.kind, place, findings);
        }
        // The start is registered only after every early return, so a target that failed is never
        // treated as claimed.
        m_byStart.emplace(start, m_claimed.size());
        m_claimed.push_back(std::move(claimed));
    }

    // The MS744 speed record is written even without an MS744 section, and then no offset
    // leads to it: it follows the section table, or the directory of section 0x0000 when that
    // section exists.
    void PlaceMs744Speed() {
        // When the root was claimed, it is always the first record. Without it there is no place
        // to look.
        if (m_claimed.empty() || m_claimed[0].item.kind != ItemKind::kSectionTable) {
            return;
        }
        const auto* table = std::get_if<format::OffsetTableValue>(&m_claimed[0].item.value);
        if (table == nullptr) {
            return;
        }
        // The search starts at the end of the section table.
        size_t position = m_claimed[0].item.start + m_claimed[0].item.size;
        for (const format::OffsetEntry& entry : table->entries) {
            if (entry.identifier == format::kMs744Section) {
                return;
            }
        }
        // The password section's directory, when it sits right after the table, comes before the
        // speed record.
        for (const Claimed& claimed : m_claimed) {
            if (claimed.item.kind == ItemKind::kDirectory &&
                claimed.item.section == format::kPasswordSection &&
                claimed.item.start == position) {
                position += claimed.item.size;
            }
        }
        // Something already claimed stands where the speed record belongs, so the speed record
        // counts as missing.
        for (const Claimed& claimed : m_claimed) {
            if (claimed.item.start == position) {
                Problem(position, "нет записи «" +
                                      ItemName(ItemKind::kMs744Baud, format::kMs744Section,
                                               kMs744BaudEntry.identifier) +
                                      "», которая без секции 0x0013 стоит здесь без ссылки");
                return;
            }
        }
        // Claimed with no parent and no field. Its problems go to the area and point at its start,
        // and the dump marks it as having no reference.
        Walk({position, static_cast<int64_t>(position), ItemKind::kMs744Baud, format::kMs744Section,
              kMs744BaudEntry.identifier},
             false, std::nullopt);
    }

    // An offset that leads into a record reached otherwise is the one at fault. Sound records
    // are placed first, so a damaged offset never discredits the record it runs into.
    void RejectOverlaps() {
        // Records accepted so far, keyed by start. The lambda finds the kept record whose bytes
        // cover a position; for example, with kept records at 10 (size 6) and 30, position 14 lies
        // in the first and 16 lies in neither.
        std::map<size_t, const AreaItem*> kept;  // by start
        const auto containing = [&](size_t position) -> const AreaItem* {
            auto next = kept.upper_bound(position);
            if (next == kept.begin()) {
                return nullptr;
            }
            const AreaItem* item = std::prev(next)->second;
            return position < item->start + item->size ? item : nullptr;
        };
        const auto nameOf = [](const AreaItem& item) {
            return ItemName(item.kind, item.section, item.identifier);
        };
        // Sound: no problem of its own, and reached through sound records only.
        std::vector<bool> soundness(m_claimed.size());
        // One pass in index order is enough, because every parent index is smaller than its
        // child's.
        for (size_t i = 0; i < m_claimed.size(); ++i) {
            const auto parent = m_claimed[i].parent;
            soundness[i] = m_claimed[i].problems.empty() && (!parent || soundness[*parent]);
        }
        // Sound records are placed in the first pass and the rest in the second, each pass in
        // claim order. A record that starts inside a kept one is discarded and blamed on its
        // offset. One that starts clear but runs into a later kept record is kept, with an overlap
        // problem of its own.
        for (const bool sound : {true, false}) {
            for (size_t i = 0; i < m_claimed.size(); ++i) {
                Claimed& claimed = m_claimed[i];
                if (soundness[i] != sound) {
                    continue;
                }
                const AreaItem& item = claimed.item;
                if (const AreaItem* host = containing(item.start)) {
                    claimed.rejected = true;
                    // The problem goes to the parent or the area, because the discarded record's
                    // own problems are dropped.
                    ProblemsOf(claimed.parent)
                        .push_back({item.field.value_or(item.start),
                                    "смещение ведёт в середину записи «" + nameOf(*host) + "» (" +
                                        Where(host->start) + ")"});
                    continue;
                }
                const auto next = kept.upper_bound(item.start);
                if (next != kept.end() && next->first < item.start + item.size) {
                    claimed.problems.push_back(
                        {item.start, nameOf(item) + ": запись перекрывает «" +
                                         nameOf(*next->second) + "» (" + Where(next->first) + ")"});
                }
                // The stored pointer stays valid, because m_claimed is not resized during this
                // method.
                kept.emplace(item.start, &item);
            }
        }
        // What a rejected record holds is no evidence of anything.
        for (Claimed& claimed : m_claimed) {
            if (claimed.parent && m_claimed[*claimed.parent].rejected) {
                claimed.rejected = true;
            }
        }
    }

    // References between the meter area's records: password set references into the set list,
    // password indexes into the unique password table, mask bits within their group.
    void CrossCheck() {
        // When several records qualify, the last non-discarded one in claim order is used.
        const format::PasswordSetsValue* sets = nullptr;
        const format::PasswordTableValue* passwords = nullptr;
        std::map<uint16_t, size_t> groupSizes;
        for (const Claimed& claimed : m_claimed) {
            if (claimed.rejected) {
                continue;
            }
            if (const auto* v = std::get_if<format::PasswordSetsValue>(&claimed.item.value)) {
                sets = v;
            }
            if (claimed.item.kind == ItemKind::kPasswordTable) {
                passwords = std::get_if<format::PasswordTableValue>(&claimed.item.value);
            }
            if (const auto* v = std::get_if<format::AddressTableValue>(&claimed.item.value)) {
                // A section's group size is the number of addresses in its address table.
                groupSizes[claimed.item.section] = v->addresses.size();
            }
        }
        for (Claimed& claimed : m_claimed) {
            if (claimed.rejected) {
                continue;
            }
            const AreaItem& item = claimed.item;
            const std::string name = ItemName(item.kind, item.section, item.identifier);
            if (const auto* v = std::get_if<format::SetReferenceValue>(&item.value)) {
                for (int32_t set : v->sets) {
                    // A negative set index converts to a huge size and so is reported as well.
                    // Without a set list, every reference is reported.
                    if (sets == nullptr || static_cast<size_t>(set) >= sets->sets.size()) {
                        claimed.problems.push_back(
                            {item.start, name + ": ссылка на набор паролей " + std::to_string(set) +
                                             ", а наборов " +
                                             std::to_string(sets ? sets->sets.size() : 0)});
                    }
                }
            }
            if (const auto* v = std::get_if<format::PasswordSetsValue>(&item.value)) {
                const size_t count = passwords ? passwords->passwords.size() : 0;
                for (size_t s = 0; s < v->sets.size(); ++s) {
                    for (const format::PasswordElement& element : v->sets[s]) {
                        // Meter numbers from 0 up to kMetersPerGroup pass this check.
                        if (element.meter > format::kMetersPerGroup) {
                            claimed.problems.push_back(
                                {item.start, name + ": в наборе " + std::to_string(s) +
                                                 " счетчик " + std::to_string(element.meter) +
                                                 " вне группы из 32"});
                        }
                        for (int32_t index : element.triple) {
                            // Without a password table the count is 0, so every index is reported.
                            if (static_cast<size_t>(index) >= count) {
                                claimed.problems.push_back(
                                    {item.start, name + ": в наборе " + std::to_string(s) +
                                                     " ссылка на пароль " + std::to_string(index) +
                                                     ", а паролей " + std::to_string(count)});
                            }
                        }
                    }
                }
            }
            if (const auto* v = std::get_if<format::MaskValue>(&item.value)) {
                const auto group = groupSizes.find(item.section);
                // Bits from the group size upward mark meters that the group lacks; for example, a
                // 5-meter group with mask 0x21 leaves 1 after the shift. A group of 32 or more is
                // not checked. The problem points two bytes into the record, past its size field.
                if (group != groupSizes.end() && group->second < 32 &&
                    (v->mask >> group->second) != 0) {
                    claimed.problems.push_back(
                        {item.start + 2, name + ": отмечены счетчики за пределами группы из " +
                                             std::to_string(group->second)});
                }
            }
        }
    }

    void ReportUnreached() {
        // Sorted intervals are merged by carrying the furthest end, so overlapping records leave
        // no false gaps. If kFirstRecord is 10, records [10,20), [15,30) and [40,50) with m_end 60
        // give 10-byte gaps at 30 and at 50.
        std::vector<std::pair<size_t, size_t>> covered;
        for (const Claimed& claimed : m_claimed) {
            if (!claimed.rejected) {
                covered.emplace_back(claimed.item.start, claimed.item.start + claimed.item.size);
            }
        }
        std::sort(covered.begin(), covered.end());
        // The frame before kFirstRecord and the area checksum at m_end are never counted as
        // unreached.
        size_t position = kFirstRecord;
        const auto gap = [&](size_t until) {
            if (until > position) {
                Problem(position, std::to_string(until - position) +
                                      " байт, к которым не ведёт ни одно смещение");
            }
        };
        for (const auto& [start, end] : covered) {
            gap(start);
            position = std::max(position, end);
        }
        gap(m_end);
    }

    AreaReport Finish() {
        // Only kept records and their problems reach the report. A discarded record's own problems
        // are dropped with it.
        for (Claimed& claimed : m_claimed) {
            if (claimed.rejected) {
                continue;
            }
            m_report.items.push_back(std::move(claimed.item));
            for (AreaProblem& problem : claimed.problems) {
                m_problems.push_back(std::move(problem));
            }
        }
        // Stable sorts keep claim order among items, and discovery order among problems, at equal
        // positions.
        std::stable_sort(m_report.items.begin(), m_report.items.end(),
                         [](const AreaItem& a, const AreaItem& b) { return a.start < b.start; });
        std::stable_sort(
            m_problems.begin(), m_problems.end(),
            [](const AreaProblem& a, const AreaProblem& b) { return a.offset < b.offset; });
        m_report.problems = std::move(m_problems);
        return std::move(m_report);
    }

    std::span<const uint8_t> m_bytes;
    uint32_t m_base;
    // End of the record space. This is the area checksum position, or the byte count when the size
    // field runs past the bytes.
    size_t m_end = 0;
    AreaReport m_report;
    std::vector<Claimed> m_claimed;
    // Claimed starts, so that every offset to one place costs a lookup.
    std::map<size_t, size_t> m_byStart;
    // References found by the record being claimed. They are filled through Findings and emptied
    // by Walk after each claim.
    std::vector<Reference> m_pending;
    std::vector<AreaProblem> m_problems;
};

}  // namespace

AreaReport WalkArea(std::span<const uint8_t> bytes, AreaKind kind, uint32_t base) {
    return Walker(bytes, kind, base).Run();
}

// A base of 0 only changes the addresses written into the messages.
std::vector<AreaProblem> CheckArea(std::span<const uint8_t> bytes, AreaKind kind) {
    return WalkArea(bytes, kind, 0).problems;
}

}  // namespace quillon::inspect
