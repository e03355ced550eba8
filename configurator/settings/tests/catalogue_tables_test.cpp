/*
 * Checks the static tables the settings tree is built from: the fixed rows from FixedNodeRows and
 * the child rows of each entry in kMeterTypes. CheckEntryRow holds the rules shared by any row
 * that becomes an entry, chosen by its NodeClass. Both tests pass each row to it with a label that
 * names the table and the row. The first test walks the fixed rows in order, keeps the key last
 * seen at each depth so a meter row can be matched to the heading above it, and checks the number
 * of unique keys and meter rows against fixed totals.
 */
#include "settings/catalogue_tables.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "settings/cp1251.h"
#include "settings/meter_types.h"
#include "settings/setting_keys.h"

namespace quillon {
namespace {

// Every list is stored in INI files as its index's one digit.
constexpr size_t kMaxOptions = 10;

// The loop lets an empty string through, so the final check is what refuses an empty key.
bool IsKeyText(std::string_view key) {
    for (char c : key) {
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) {
            return false;
        }
    }
    return !key.empty();
}

// Checks a row that makes an entry; where names the table and the row.
void CheckEntryRow(const NodeRow& row, const std::string& where) {
    EXPECT_FALSE(row.caption.empty()) << where;
    // A round trip through Windows-1251 gives back the same caption only if every character has a
    // form in that code page; any other character changes and fails the comparison.
    EXPECT_EQ(FromCp1251(ToCp1251(row.caption)), row.caption) << where << ": no Windows-1251 form";
    EXPECT_TRUE(row.key.empty() || IsKeyText(row.key)) << where;
    switch (row.cls) {
        case NodeClass::kHeading:
            // A heading has no input box, so its width must be zero.
            EXPECT_EQ(row.width, 0) << where;
            break;
        case NodeClass::kCombo:
            EXPECT_FALSE(row.options.empty()) << where;
            EXPECT_LE(row.options.size(), kMaxOptions) << where;
            // The selection runs from -1, meaning nothing selected, up to the last option's index;
            // with three options, -1..2 pass.
            EXPECT_GE(row.initialSelection, -1) << where;
            EXPECT_LT(row.initialSelection, static_cast<int>(row.options.size())) << where;
            for (std::string_view option : row.options) {
                EXPECT_FALSE(option.empty()) << where;
                EXPECT_EQ(FromCp1251(ToCp1251(option)), option) << where;
            }
            break;
        case NodeClass::kNumber:
            EXPECT_LE(row.minimum, row.maximum) << where;
            EXPECT_GT(row.width, 0) << where;
            break;
        case NodeClass::kPassword:
            EXPECT_GT(row.boxes, 0) << where;
            EXPECT_LE(row.boxes, 3) << where;  // INI files name boxes PASS1..PASS3
            EXPECT_GT(row.width, 0) << where;
            break;
        case NodeClass::kText:
        case NodeClass::kAddress:
        case NodeClass::kFile:
            EXPECT_GT(row.width, 0) << where;
            break;
        case NodeClass::kCheck:
            break;
        case NodeClass::kMeters:
            // The fixed-row walk handles kMeters rows before calling here, so this case is reached
            // only when a meter type lists one among its children.
            ADD_FAILURE() << where << ": meter nodes inside meter nodes";
            break;
    }
    // Only combo rows may carry options or a preset selection.
    if (row.cls != NodeClass::kCombo) {
        EXPECT_TRUE(row.options.empty()) << where;
        EXPECT_EQ(row.initialSelection, -1) << where;
    }
}

TEST(CatalogueTables, FixedRowsNestAndCarryUniqueKeys) {
    std::set<std::string_view> keys;
    // parentKey[d] holds the key of the latest entry row at depth d, so a meter row at depth d+1
    // can look up the heading it sits under.
    std::string parentKey[kMaxRowDepth + 2];
    // Starting at -1 forces the first row to depth 0.
    int previousDepth = -1;
    int meterRows = 0;
    size_t i = 0;
    for (const NodeRow& row : FixedNodeRows()) {
        const std::string where = "fixed row " + std::to_string(i++);
        EXPECT_GE(row.depth, 0) << where;
        // Depth may rise by at most one per row but may fall by any amount: the depths 0,1,2,0
        // pass, while 0,2 fails.
        EXPECT_LE(row.depth, previousDepth + 1) << where;
        EXPECT_LE(row.depth, kMaxRowDepth) << where;
        if (row.cls == NodeClass::kMeters) {
            ++meterRows;
            // ASSERT stops here because meterType goes on to index the type tables and depth-1
            // indexes parentKey.
            ASSERT_GE(row.meterType, 0) << where;
            ASSERT_LT(row.meterType, kMeterTypeCount) << where;
            ASSERT_GT(row.depth, 0) << where;
            // The meters sit under the heading their keys name.
            EXPECT_EQ(parentKey[row.depth - 1], MeterTypeKey(row.channel, row.meterType)) << where;
            EXPECT_TRUE(row.caption.empty() && row.key.empty()) << where;
            // Meter rows add no key and leave previousDepth alone, so the next row is checked
            // against the last entry row.
            continue;
        }
        CheckEntryRow(row, where);
        if (!row.key.empty()) {
            // insert's second member is false when the key is already in the set, which marks a
            // duplicate.
            EXPECT_TRUE(keys.insert(row.key).second) << where << ": duplicate " << row.key;
        }
        parentKey[row.depth] = row.key;
        previousDepth = row.depth;
    }
    EXPECT_EQ(keys.size(), 106u);
    EXPECT_EQ(meterRows, 15);
}

TEST(CatalogueTables, MeterTypesAreConsistent) {
    for (int t = 0; t < kMeterTypeCount; ++t) {
        const MeterType& type = kMeterTypes[static_cast<size_t>(t)];
        const std::string where =
            std::string("meter type ") + kMeterTypeTags[static_cast<size_t>(t)];
        // A meter type needs 1..128 nodes, a positive address width and an address range that
        // starts at 1 or above.
        EXPECT_GT(type.nodeCount, 0) << where;
        EXPECT_LE(type.nodeCount, 128) << where;
        EXPECT_GT(type.addressWidth, 0) << where;
        EXPECT_GE(type.minimum, 1u) << where;
        EXPECT_LE(type.minimum, type.maximum) << where;
        // "NA" is seeded into the set so that no child row may reuse that key.
        std::set<std::string_view> childKeys = {"NA"};
        for (const NodeRow& child : type.children) {
            // Child rows are placed under each meter node, so their depths start again at 0.
            EXPECT_EQ(child.depth, 0) << where;
            CheckEntryRow(child, where);
            EXPECT_TRUE(childKeys.insert(child.key).second) << where << ": " << child.key;
        }
        if (!type.fixedAddress.empty()) {
            // A fixed address means a one-value range whose decimal text is that address, e.g.
            // minimum = maximum = 1 with fixedAddress "1".
            EXPECT_EQ(type.minimum, type.maximum) << where;
            EXPECT_EQ(type.fixedAddress, std::to_string(type.minimum)) << where;
        }
    }
}

}  // namespace
}  // namespace quillon
