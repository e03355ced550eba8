/*
 * Builds the byte images of the local, the external and the meter area. Each Encode first computes
 * the exact total with the matching EncodedSize and opens an AreaEncoder of that size. It then
 * writes the section table, every directory and finally the records. Labels tie each table's
 * offset fields to the directory or record they lead to, and each label is resolved when that
 * target is reached. EncodedSize must add up exactly what its Encode writes, so the two change
 * together. Inconsistent input throws AreaInternalError instead of producing an area.
 */
#include "format/setup_areas.h"

#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "format/area_schema.h"

namespace quillon::format {

namespace {

// Offset table entries to write, each with the label of its offset field.
using LabelledEntries = std::vector<std::pair<uint16_t, std::string>>;

[[noreturn]] void Fail(const std::string& what) {
    throw AreaInternalError("setup area: " + what);
}

// The section table's label of a section's directory.
std::string DirectoryLabel(uint16_t section) {
    return SectionLabel(section, "OFF");
}

// One table entry per directory item, keeping its identifier and labelled so that the item's
// record can resolve it later.
LabelledEntries Labelled(uint16_t section, std::span<const DirectoryEntry> entries) {
    LabelledEntries labelled;
    for (const DirectoryEntry& entry : entries) {
        labelled.emplace_back(entry.identifier, SectionLabel(section, entry.name));
    }
    return labelled;
}

// Each section's entry carries its directory label, which Directory resolves.
LabelledEntries SectionTable(std::span<const uint16_t> sections) {
    LabelledEntries labelled;
    for (uint16_t section : sections) {
        labelled.emplace_back(section, DirectoryLabel(section));
    }
    return labelled;
}

// The label of the occurrence-th entry of the kind in a section's directory.
std::string LabelOf(uint16_t section, std::span<const DirectoryEntry> directory, ItemKind kind,
                    int occurrence = 0) {
    // The post-decrement counts matches down: with occurrence 1 the first match sees 1 and is
    // passed over, and the second sees 0 and is taken.
    for (const DirectoryEntry& entry : directory) {
        if (entry.kind == kind && occurrence-- == 0) {
            return SectionLabel(section, entry.name);
        }
    }
    // Fail throws, so the function never falls off its end.
    Fail("no directory entry for a record of section " + std::to_string(section));
}

class AreaEncoder {
public:
    explicit AreaEncoder(size_t total) : m_bytes(total) {
        // The total is kept in 16 bits, so a larger area is refused before any byte is written.
        if (total > kLargestArea) {
            Fail("area of " + std::to_string(total) + " bytes, above its 16-bit total");
        }
        // BeginArea gives the cursor where the section table starts.
        m_cursor = m_area.BeginArea(m_bytes, total);
    }

    void Table(const LabelledEntries& entries) {
        // Each pair becomes the view PutOffsetTable takes; its label names where that entry's
        // offset field is to lead.
        std::vector<OffsetEntryLabel> views(entries.begin(), entries.end());
        m_area.PutOffsetTable(views, m_cursor);
    }

    // A directory, reached from the section table.
    void Directory(uint16_t section, const LabelledEntries& entries) {
        // The section table must already be written, since its entry for this section holds the
        // label resolved here.
        m_area.ResolveLabel(m_cursor, DirectoryLabel(section));
        Table(entries);
    }

    // A record, reached from its directory entry when one leads to it.
    template <class Value>
    void Item(const std::string& label, const Value& value) {
        // Resolving before encoding points the directory entry at the record's first byte.
        m_area.ResolveLabel(m_cursor, label);
        EncodeRecord(value, m_area, m_cursor);
    }

    std::vector<uint8_t> Finish() {
        // The area is closed and its bytes are moved out, so the encoder holds no bytes
        // afterwards.
        m_area.EndArea(m_cursor);
        return std::move(m_bytes);
    }

private:
    std::vector<uint8_t> m_bytes;
    CArea m_area;
    size_t m_cursor = 0;
};

size_t ChannelSize(const ChannelRecord& channel) {
    // The strings are counted too, because EncodeRecord writes them right after the channel
    // record.
    return RecordSize(channel) + StringsSize(channel);
}

size_t ModuleRecordsSize(const ModuleRecords& module) {
    return RecordSize(module.gid) + ChannelSize(module.main) + ChannelSize(module.reserve);
}

void EncodeModuleRecords(AreaEncoder& out, std::span<const DirectoryEntry> directory,
                         const ModuleRecords& module) {
    out.Item(LabelOf(kModuleSection, directory, ItemKind::kGid), module.gid);
    // The main channel takes the first channel entry of the directory and the reserve channel the
    // second.
    out.Item(LabelOf(kModuleSection, directory, ItemKind::kChannel, 0), module.main);
    out.Item(LabelOf(kModuleSection, directory, ItemKind::kChannel, 1), module.reserve);
}

constexpr uint16_t kLocalSections[] = {kModuleSection};
constexpr uint16_t kExternalSections[] = {kModuleSection, kPollSection};

// The directory of section 0x0000 of the meter area: the password entries, the time server's.
std::vector<DirectoryEntry> PasswordDirectory(const MeterArea& area) {
    std::vector<DirectoryEntry> entries;
    // Password entries come before the time server's; with neither, the directory is empty and
    // MeterSections leaves the section out.
    if (area.passwords) {
        entries.insert(entries.end(), kPasswordEntries.begin(), kPasswordEntries.end());
    }
    if (area.timeServer) {
        entries.insert(entries.end(), kTimeServerEntries.begin(), kTimeServerEntries.end());
    }
    return entries;
}

std::vector<uint16_t> MeterSections(const MeterArea& area) {
    // Section order: passwords, then MS744, then the groups in the order given.
    std::vector<uint16_t> sections;
    if (area.passwords || area.timeServer) {
        sections.push_back(kPasswordSection);
    }
    if (area.ms744Poll) {
        sections.push_back(kMs744Section);
    }
    for (const MeterGroupRecords& group : area.groups) {
        sections.push_back(group.code);
    }
    return sections;
}

// The group's items in directory order, which must be those its meter type has.
std::vector<DirectoryEntry> GroupEntries(const MeterGroupRecords& group) {
    // The address table always comes first, and the optional records follow in a fixed order that
    // must match GroupDirectory's.
    std::vector<DirectoryEntry> entries = {kAddressTableEntry};
    if (group.passwordSets) {
        entries.push_back(kSetReferenceEntry);
    }
    if (group.correction) {
        entries.push_back(kCorrectionMaskEntry);
    }
    if (group.poll) {
        entries.push_back(kPollMaskEntry);
    }
    if (group.statistics) {
        entries.push_back(kStatisticsMaskEntry);
    }
    const std::vector<DirectoryEntry> expected = GroupDirectory(group.meterType);
    bool same = entries.size() == expected.size();
    for (size_t i = 0; same && i < entries.size(); ++i) {
        same = entries[i].identifier == expected[i].identifier;
    }
    // Identifiers are compared in order, along with the address width. For example, a group with a
    // poll mask whose type's directory has none differs in length and fails.
    if (!same || group.addresses.width != FormatOf(group.meterType).addressWidth) {
        Fail("the records of group " + std::to_string(group.code) +
             " are not those of its meter type");
    }
    return entries;
}

size_t GroupItemsSize(const MeterGroupRecords& group) {
    size_t size = RecordSize(group.addresses);
    for (const std::optional<MaskValue>* mask :
         {&group.correction, &group.poll, &group.statistics}) {
        if (*mask) {
            size += RecordSize(**mask);
        }
    }
    if (group.passwordSets) {
        size += RecordSize(*group.passwordSets);
    }
    return size;
}

}  // namespace

// The frame, a one-entry section table, the module directory and the module's records.
size_t EncodedSize(const LocalArea& area) {
    return kAreaFrameSize + OffsetTableSize(std::size(kLocalSections)) +
           OffsetTableSize(kLocalDirectory.size()) + ModuleRecordsSize(area.module);
}

std::vector<uint8_t> Encode(const LocalArea& area) {
    AreaEncoder out(EncodedSize(area));
    out.Table(SectionTable(kLocalSections));
    // The directory is written before the records, so its labels exist when each Item resolves
    // one.
    out.Directory(kModuleSection, Labelled(kModuleSection, kLocalDirectory));
    EncodeModuleRecords(out, kLocalDirectory, area.module);
    return out.Finish();
}

size_t EncodedSize(const ExternalArea& area) {
    return kAreaFrameSize + OffsetTableSize(std::size(kExternalSections)) +
           OffsetTableSize(kExternalDirectory.size()) + OffsetTableSize(kPollDirectory.size()) +
           ModuleRecordsSize(area.module) + RecordSize(area.filter) + RecordSize(area.systemFlags) +
           RecordSize(area.schedule) + RecordSize(area.channelSetup) + RecordSize(area.uart) +
           RecordSize(area.pollConfig);
}

std::vector<uint8_t> Encode(const ExternalArea& area) {
    AreaEncoder out(EncodedSize(area));
    out.Table(SectionTable(kExternalSections));
    out.Directory(kModuleSection, Labelled(kModuleSection, kExternalDirectory));
    out.Directory(kPollSection, Labelled(kPollSection, kPollDirectory));
    EncodeModuleRecords(out, kExternalDirectory, area.module);
    const auto label = [](ItemKind kind) {
        return LabelOf(kModuleSection, kExternalDirectory, kind);
    };
    // The module section's own items follow the GID and the channels; the poll section's single
    // record comes last.
    out.Item(label(ItemKind::kEventFilter), area.filter);
    out.Item(label(ItemKind::kSystemFlags), area.systemFlags);
    out.Item(label(ItemKind::kSchedule), area.schedule);
    out.Item(label(ItemKind::kChannelSetup), area.channelSetup);
    out.Item(label(ItemKind::kUartConfig), area.uart);
    out.Item(LabelOf(kPollSection, kPollDirectory, ItemKind::kPollConfig), area.pollConfig);
    return out.Finish();
}

size_t EncodedSize(const MeterArea& area) {
    size_t size = kAreaFrameSize + OffsetTableSize(MeterSections(area).size());
    if (area.passwords || area.timeServer) {
        size += OffsetTableSize(PasswordDirectory(area).size());
    }
    if (area.ms744Poll) {
        size += OffsetTableSize(kMs744Directory.size()) + RecordSize(*area.ms744Poll);
    }
    size += RecordSize(area.ms744Baud);
    for (const MeterGroupRecords& group : area.groups) {
        // The size uses the type's directory; GroupEntries in Encode fails unless its entries
        // match that directory, so both give the same size.
        size += OffsetTableSize(GroupDirectory(group.meterType).size());
    }
    if (area.passwords) {
        size += RecordSize(area.passwords->sets) + RecordSize(area.passwords->table);
    }
    if (area.timeServer) {
        size += RecordSize(area.timeServer->param) + RecordSize(area.timeServer->address) +
                RecordSize(area.timeServer->password);
    }
    for (const MeterGroupRecords& group : area.groups) {
        size += GroupItemsSize(group);
    }
    return size;
}

std::vector<uint8_t> Encode(const MeterArea& area) {
    AreaEncoder out(EncodedSize(area));
    out.Table(SectionTable(MeterSections(area)));
    const std::vector<DirectoryEntry> passwordDirectory = PasswordDirectory(area);
    // An empty directory means there are neither passwords nor a time server, so no directory is
    // written.
    if (!passwordDirectory.empty()) {
        out.Directory(kPasswordSection, Labelled(kPasswordSection, passwordDirectory));
    }
    const auto ms744Label = [](ItemKind kind) {
        return LabelOf(kMs744Section, kMs744Directory, kind);
    };
    if (area.ms744Poll) {
        out.Directory(kMs744Section, Labelled(kMs744Section, kMs744Directory));
        out.Item(ms744Label(ItemKind::kMs744PollConfig), *area.ms744Poll);
    }
    out.Item(ms744Label(ItemKind::kMs744Baud), area.ms744Baud);
    // All group directories are written before any record, so every record follows all the tables.
    for (const MeterGroupRecords& group : area.groups) {
        out.Directory(group.code, Labelled(group.code, GroupEntries(group)));
    }
    const auto passwordLabel = [&](ItemKind kind) {
        return LabelOf(kPasswordSection, passwordDirectory, kind);
    };
    if (area.passwords) {
        out.Item(passwordLabel(ItemKind::kPasswordSets), area.passwords->sets);
        out.Item(passwordLabel(ItemKind::kPasswordTable), area.passwords->table);
    }
    if (area.timeServer) {
        out.Item(passwordLabel(ItemKind::kTimeServerParam), area.timeServer->param);
        out.Item(passwordLabel(ItemKind::kTimeServerAddress), area.timeServer->address);
        out.Item(passwordLabel(ItemKind::kTimeServerPassword), area.timeServer->password);
    }
    for (const MeterGroupRecords& group : area.groups) {
        // Labels are built from the fixed entries directly, because GroupEntries has already
        // confirmed that they form this group's directory.
        const auto label = [&](const DirectoryEntry& entry) {
            return SectionLabel(group.code, entry.name);
        };
        out.Item(label(kAddressTableEntry), group.addresses);
        if (group.passwordSets) {
            out.Item(label(kSetReferenceEntry), *group.passwordSets);
        }
        if (group.correction) {
            out.Item(label(kCorrectionMaskEntry), *group.correction);
        }
        if (group.poll) {
            out.Item(label(kPollMaskEntry), *group.poll);
        }
        if (group.statistics) {
            out.Item(label(kStatisticsMaskEntry), *group.statistics);
        }
    }
    return out.Finish();
}

}  // namespace quillon::format
