/*
 * Builds the settings tree from the fixed catalogue rows. BuildCatalogue reads the rows in order
 * and uses each row's depth to find its parent. MakeEntry turns a row into an entry of its class,
 * converting UTF-8 texts to Windows-1251. A kMeters row is replaced by BuildMeters' numbered
 * address entries, each with its meter type's child rows. File entries are also pushed to the
 * listeners.
 */
#include "settings/catalogue.h"

#include <array>
#include <string>
#include <vector>

#include "settings/catalogue_tables.h"
#include "settings/cp1251.h"
#include "settings/entries.h"
#include "settings/meter_types.h"
#include "settings/setting_keys.h"

namespace quillon {
namespace {

constexpr int kNumberBase = 0;
// UTF-8; converted once per meter type, so meter 3 gets this prefix followed by "3".
constexpr std::string_view kMeterCaptionPrefix = "ТУ ";

// Keeps the order of the options; an empty span gives an empty list.
std::vector<std::string> OptionTexts(std::span<const std::string_view> options) {
    std::vector<std::string> texts;
    texts.reserve(options.size());
    for (std::string_view option : options) {
        texts.push_back(ToCp1251(option));
    }
    return texts;
}

// Creates the entry of a row; the caption is already Windows-1251.
std::unique_ptr<CSetupEntry> MakeEntry(const NodeRow& row, std::string_view caption,
                                       ControlFactory& owner) {
    switch (row.cls) {
        case NodeClass::kText:
            return std::make_unique<CEditTextEntry>(caption, row.width, owner);
        case NodeClass::kNumber:
            return std::make_unique<CEditNumberEntry>(caption, row.width, row.minimum, row.maximum,
                                                      kNumberBase, owner);
        case NodeClass::kCombo: {
            const std::vector<std::string> items = OptionTexts(row.options);
            auto entry = std::make_unique<CComboEntry>(caption, row.width, items, owner);
            entry->SetSelection(row.initialSelection);
            return entry;
        }
        case NodeClass::kCheck:
            // Width is not used; the second text is passed empty.
            return std::make_unique<CCheckEntry>(caption, std::string_view(), owner);
        case NodeClass::kAddress:
            return std::make_unique<CIPEntry>(caption, row.width, owner);
        case NodeClass::kFile:
            return std::make_unique<CFileEntry>(caption, row.width, owner);
        case NodeClass::kPassword:
            return std::make_unique<CPWDEntry>(caption, row.width, row.boxes, owner);
        // Headings, and any kMeters row that reaches this switch, become empty entries carrying
        // only the caption.
        case NodeClass::kHeading:
        case NodeClass::kMeters:
            break;
    }
    return std::make_unique<CEmptyEntry>(caption, owner);
}

// Builds meter numbers 1..N of one type under its heading, each address node followed at once
// by its children, so that control ids follow the tree order.
void BuildMeters(CSetupEntry& heading, int channel, int meterType, ControlFactory& owner) {
    // meterType indexes the table without a check, so it must be a valid index; a row's default of
    // -1 is not.
    const MeterType& type = kMeterTypes[static_cast<size_t>(meterType)];
    const std::string captionPrefix = ToCp1251(kMeterCaptionPrefix);
    // Converted once and reused for every meter number of this type.
    std::vector<std::string> childCaptions;
    for (const NodeRow& child : type.children) {
        childCaptions.push_back(ToCp1251(child.caption));
    }

    // A nodeCount of 0 builds no meters under the heading.
    for (int n = 1; n <= type.nodeCount; ++n) {
        CSetupEntry* address = heading.AddChild(
            std::make_unique<CEditNumberEntry>(captionPrefix + std::to_string(n), type.addressWidth,
                                               type.minimum, type.maximum, kNumberBase, owner));
        address->SetKey(MeterKey(channel, meterType, n, MeterItem::kAddress));
        // A fixed address is shown and disabled, so it cannot be edited.
        if (!type.fixedAddress.empty()) {
            address->SetText(type.fixedAddress);
            address->Enable(false);
        }

        for (size_t i = 0; i < type.children.size(); ++i) {
            const NodeRow& row = type.children[i];
            CSetupEntry* child = address->AddChild(MakeEntry(row, childCaptions[i], owner));
            child->SetKey(MeterKey(channel, meterType, n, row.key));
        }
    }
}

}  // namespace

std::unique_ptr<CSetupEntry> BuildCatalogue(ControlFactory& owner, CommandListeners& listeners) {
    auto root = std::make_unique<CEmptyEntry>(std::string_view(), owner);

    // parents[d] receives the rows of depth d: the root, then the last row of each level.
    std::array<CSetupEntry*, kMaxRowDepth + 2> parents{};
    parents[0] = root.get();
    for (const NodeRow& row : FixedNodeRows()) {
        // Rule: the first row has depth 0 and each row is at most one level deeper than the row
        // before. For depths 0, 1, 1, 2, rows two and three go under row one, and row four goes
        // under row three.
        CSetupEntry& parent = *parents[static_cast<size_t>(row.depth)];
        // A meters row never becomes a parent, so parents keeps its earlier entries.
        if (row.cls == NodeClass::kMeters) {
            BuildMeters(parent, row.channel, row.meterType, owner);
            continue;
        }
        CSetupEntry* entry = parent.AddChild(MakeEntry(row, ToCp1251(row.caption), owner));
        if (!row.key.empty()) {
            entry->SetKey(row.key);
        }
        if (row.cls == NodeClass::kFile) {
            listeners.push_back(entry);
        }
        // For depth kMaxRowDepth (7), this writes parents[8], the last of the nine slots.
        parents[static_cast<size_t>(row.depth) + 1] = entry;
    }
    return root;
}

}  // namespace quillon
