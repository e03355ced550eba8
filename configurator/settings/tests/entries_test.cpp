/*
 * Tests the setup entry classes, which are built over a MemoryControlFactory whose MemoryControl
 * objects keep the text, position, visibility and enabled state the entries give them. Control
 * reads those controls back by casting an entry's control to MemoryControl. The tests cover each
 * class's validity and kind code, number parsing by base with saturation, and how control IDs are
 * handed out and controls are placed. They also cover the file button's open prompt, empty values
 * on entries without controls, row and combo sizes taken from SystemMetrics, and key lookup
 * through FindEntry and KeyMap.
 */
#include "settings/entries.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "settings/memory_control.h"

namespace quillon {
namespace {

const MemoryControl& Control(const CSetupEntry& entry, size_t i) {
    // A reference dynamic_cast throws std::bad_cast if the control is of another type, so a
    // mismatch fails the test instead of reading the wrong object.
    return dynamic_cast<const MemoryControl&>(entry.GetControl(i));
}

struct NumberValidity {
    uint32_t minimum;
    uint32_t maximum;
    std::string text;
    bool valid;
};

// With base 0, decimal, 0x hex and leading-0 octal are all accepted: "010" is 8, and "08" fails
// because 8 is not an octal digit. Leading blanks pass but trailing ones do not. "-1" wraps to
// 4294967295, so it is valid only when that is the maximum, and "4294967296" saturates to it.
const NumberValidity kNumberValidity[] = {
    {1, 65535, "", false},
    {1, 65535, "1", true},
    {1, 65535, "65535", true},
    {1, 65535, "0xFFFF", true},
    {1, 65535, "0", false},
    {1, 65535, "65536", false},
    {1, 65535, "0x10", true},
    {1, 65535, "010", true},
    {1, 65535, "12a", false},
    {1, 65535, " 7", true},
    {1, 65535, "7 ", false},
    {1, 65535, "0x", false},
    {1, 65535, "08", false},
    {1, 65535, "-1", false},
    {1, 4294967295u, "4294967295", true},
    {1, 4294967295u, "4294967296", true},  // saturates to the maximum
    {1, 4294967295u, "0", false},
    {1, 4294967295u, "-1", true},
    {0, 128, "-0", true},
    {0, 128, "128", true},
    {0, 128, "129", false},
    {1, 255, "256", false},
    {1, 65534, "65535", false},
    {1, 1, "1", true},
    {1, 1, "2", false},
};

TEST(CEditNumberEntry, AcceptsAWholeNumberWithinItsRange) {
    MemoryControlFactory owner;
    for (const NumberValidity& c : kNumberValidity) {
        // The argument before owner is the conversion base; 0 takes the base from the text's
        // prefix.
        CEditNumberEntry entry("N", 100, c.minimum, c.maximum, 0, owner);
        entry.SetText(c.text);
        EXPECT_EQ(entry.IsValid(), c.valid)
            << "\"" << c.text << "\" in " << c.minimum << ".." << c.maximum;
    }
}

// GetNumber converts the leading digits whatever the range says: "12a" gives 12 though it is
// invalid in 1..10, and "" gives 0. With base 10, "010" is ten, and "0x10" stops at the x and is
// invalid.
TEST(CEditNumberEntry, GetNumberConvertsWithItsBaseWhateverTheValidity) {
    MemoryControlFactory owner;
    CEditNumberEntry base0("N", 100, 1, 10, 0, owner);
    base0.SetText("12a");
    EXPECT_EQ(base0.GetNumber(), 12u);
    base0.SetText("010");
    EXPECT_EQ(base0.GetNumber(), 8u);
    base0.SetText("");
    EXPECT_EQ(base0.GetNumber(), 0u);
    base0.SetText("-1");
    EXPECT_EQ(base0.GetNumber(), 4294967295u);

    CEditNumberEntry base10("N", 100, 0, 100, 10, owner);
    base10.SetText("010");
    EXPECT_EQ(base10.GetNumber(), 10u);
    EXPECT_TRUE(base10.IsValid());
    base10.SetText("0x10");
    EXPECT_FALSE(base10.IsValid());
}

// Long digit runs, long runs of '-', every byte value and embedded NULs must not throw; 200000
// sevens saturate to 4294967295, which is valid in a full 32-bit range.
TEST(CEditNumberEntry, NoTextBreaksTheConversion) {
    MemoryControlFactory owner;
    CEditNumberEntry entry("N", 100, 0, 4294967295u, 0, owner);
    std::string odd;
    for (int b = 255; b >= 0; --b) {
        odd.push_back(static_cast<char>(b));
    }
    for (const std::string& text :
         {std::string(200000, '7'), std::string(200000, '-'), odd, std::string("\0\0", 2)}) {
        entry.SetText(text);
        EXPECT_NO_THROW({
            (void)entry.GetNumber();
            (void)entry.IsValid();
        });
    }
    entry.SetText(std::string(200000, '7'));
    EXPECT_EQ(entry.GetNumber(), 4294967295u);
    EXPECT_TRUE(entry.IsValid());
}

TEST(EntryValidity, EachClassJudgesItsOwnValue) {
    MemoryControlFactory owner;
    const std::vector<std::string> items = {"A", "B"};

    CEmptyEntry empty("E", owner);
    EXPECT_TRUE(empty.IsValid());

    CEditTextEntry text("T", 150, owner);
    // An empty text entry is invalid, while a single space counts as text.
    EXPECT_FALSE(text.IsValid());
    text.SetText(" ");
    EXPECT_TRUE(text.IsValid());

    CComboEntry combo("C", 0, items, owner);
    // A combo starts with nothing selected; an index past the last item (2 of 2) or below zero
    // resets the selection to -1 and makes the combo invalid.
    EXPECT_FALSE(combo.IsValid());
    EXPECT_EQ(combo.GetSelection(), -1);
    combo.SetSelection(1);
    EXPECT_TRUE(combo.IsValid());
    EXPECT_EQ(combo.GetSelection(), 1);
    combo.SetSelection(2);
    EXPECT_FALSE(combo.IsValid());
    EXPECT_EQ(combo.GetSelection(), -1);
    combo.SetSelection(-5);
    EXPECT_EQ(combo.GetSelection(), -1);

    CCheckEntry check("K", "", owner);
    // A check box is valid whether or not it is checked.
    EXPECT_TRUE(check.IsValid());
    EXPECT_EQ(check.GetCheck(), 0);
    check.SetCheck(1);
    EXPECT_EQ(check.GetCheck(), 1);
    EXPECT_TRUE(check.IsValid());
    check.SetCheck(0);
    EXPECT_EQ(check.GetCheck(), 0);

    CIPEntry address("I", 120, owner);
    // The address must be a complete dotted form; an empty part fails.
    EXPECT_FALSE(address.IsValid());
    address.SetText("192.168.0.1");
    EXPECT_TRUE(address.IsValid());
    address.SetText("192.168..1");
    EXPECT_FALSE(address.IsValid());

    CFileEntry file("F", 200, owner);
    // A file entry is valid even with no path.
    EXPECT_TRUE(file.IsValid());

    CPWDEntry password("P", 100, 3, owner);
    // Every box must be filled in, so a password entry with no boxes has nothing missing and is
    // valid.
    EXPECT_FALSE(password.IsValid());
    password.SetPassword(0, "a");
    password.SetPassword(1, "b");
    EXPECT_FALSE(password.IsValid());
    password.SetPassword(2, "c");
    EXPECT_TRUE(password.IsValid());

    CPWDEntry noBoxes("P", 100, 0, owner);
    EXPECT_TRUE(noBoxes.IsValid());
}

TEST(EntryKind, EachClassSetsItsCode) {
    MemoryControlFactory owner;
    const std::vector<std::string> items = {"A"};
    // Kind codes are per class, but text and number entries share code 1.
    EXPECT_EQ(static_cast<int>(CEmptyEntry("", owner).GetKind()), 0);
    EXPECT_EQ(static_cast<int>(CEditTextEntry("", 1, owner).GetKind()), 1);
    EXPECT_EQ(static_cast<int>(CEditNumberEntry("", 1, 0, 1, 0, owner).GetKind()), 1);
    EXPECT_EQ(static_cast<int>(CComboEntry("", 0, items, owner).GetKind()), 2);
    EXPECT_EQ(static_cast<int>(CCheckEntry("", "", owner).GetKind()), 4);
    EXPECT_EQ(static_cast<int>(CIPEntry("", 1, owner).GetKind()), 6);
    EXPECT_EQ(static_cast<int>(CPWDEntry("", 1, 2, owner).GetKind()), 7);
    EXPECT_EQ(static_cast<int>(CFileEntry("", 1, owner).GetKind()), 8);
}

// Only boxes 0..2 exist here: writes outside that range are dropped and reads there give "".
// GetText on a password entry gives "" even when a box is filled.
TEST(CPWDEntry, BoxesOutsideTheEntryReadEmptyAndIgnoreWrites) {
    MemoryControlFactory owner;
    CPWDEntry password("P", 100, 3, owner);
    password.SetPassword(2, "third");
    password.SetPassword(3, "fourth");
    password.SetPassword(-1, "before");
    EXPECT_EQ(password.GetPassword(2), "third");
    EXPECT_EQ(password.GetPassword(3), "");
    EXPECT_EQ(password.GetPassword(-1), "");
    EXPECT_EQ(password.GetPassword(0), "");
    EXPECT_EQ(password.GetText(), "");
}

// The factory hands out control IDs in creation order, starting at 100 here. The three password
// boxes take 101–103, so the next entry gets 104.
TEST(CPWDEntry, TakesConsecutiveControlIdsAndPlacesBoxesSideBySide) {
    MemoryControlFactory owner;
    CEditTextEntry before("T", 10, owner);
    CPWDEntry password("P", 100, 3, owner);
    CEditTextEntry after("T", 10, owner);
    EXPECT_EQ(before.GetControlId(0), 100);
    EXPECT_EQ(password.GetControlId(0), 101);
    EXPECT_EQ(password.GetControlId(1), 102);
    EXPECT_EQ(password.GetControlId(2), 103);
    EXPECT_EQ(after.GetControlId(0), 104);
    EXPECT_EQ(Control(password, 1).Id(), 102);

    password.Place(Point{300, 40});
    for (size_t j = 0; j < 3; ++j) {
        // The boxes are spaced by the entry's width: 300, 400 and 500.
        EXPECT_EQ(Control(password, j).Position(), (Point{300 + 100 * static_cast<int>(j), 40}));
        EXPECT_TRUE(Control(password, j).IsVisible());
    }
    password.Place(std::nullopt);
    EXPECT_FALSE(Control(password, 2).IsVisible());
    EXPECT_FALSE(password.IsShown());
}

TEST(CSetupEntry, PlaceMovesAndShowsThenHides) {
    MemoryControlFactory owner;
    CEditTextEntry text("T", 150, owner);
    // Controls stay hidden until the first Place.
    EXPECT_FALSE(Control(text, 0).IsVisible());
    text.Place(Point{10, 20});
    EXPECT_TRUE(text.IsShown());
    EXPECT_TRUE(Control(text, 0).IsVisible());
    EXPECT_EQ(Control(text, 0).Position(), (Point{10, 20}));
    text.Place(Point{10, 41});
    EXPECT_EQ(Control(text, 0).Position(), (Point{10, 41}));
    text.Place(std::nullopt);
    EXPECT_FALSE(Control(text, 0).IsVisible());
    EXPECT_FALSE(text.IsShown());
}

TEST(CFileEntry, PlacesItsButtonRightAfterTheEditBox) {
    MemoryControlFactory owner;
    CFileEntry file("F", 200, owner);
    ASSERT_EQ(file.GetControlCount(), 2u);
    EXPECT_EQ(Control(file, 1).Kind(), ControlKind::kPushButton);
    EXPECT_EQ(Control(file, 1).GetText(), "...");
    file.Place(Point{50, 60});
    EXPECT_EQ(Control(file, 0).Position(), (Point{50, 60}));
    // The button's x is the point's x plus the edit width: 50 + 200 = 250.
    EXPECT_EQ(Control(file, 1).Position(), (Point{250, 60}));
    EXPECT_TRUE(Control(file, 1).IsVisible());
    file.Place(std::nullopt);
    EXPECT_FALSE(Control(file, 0).IsVisible());
    EXPECT_FALSE(Control(file, 1).IsVisible());
}

TEST(CFileEntry, AButtonClickAsksForTheFileAndKeepsTheTextOnCancel) {
    MemoryControlFactory owner;
    CFileEntry file("F", 200, owner);
    const auto button = static_cast<uint32_t>(file.GetControlId(1));
    file.SetText("old.bin");

    file.OnCommand(static_cast<uint32_t>(file.GetControlId(0)), 0);  // the edit box
    // The high 16 bits carry the notification, so only a plain click on the button opens the
    // prompt.
    file.OnCommand(button | (1u << 16), 0);                          // not a click
    EXPECT_EQ(owner.OpenQuestions(), 0);

    // With nullopt queued the prompt gives no path, and the old text is kept.
    owner.QueueOpenPath(std::nullopt);
    file.OnCommand(button, 0);
    EXPECT_EQ(file.GetText(), "old.bin");

    // A chosen path replaces the text byte for byte; two prompts were opened in all.
    owner.QueueOpenPath("/home/user/\xF0\xE0\xF1\xEF.bin");
    file.OnCommand(button, 0);
    EXPECT_EQ(file.GetText(), "/home/user/\xF0\xE0\xF1\xEF.bin");
    EXPECT_EQ(owner.OpenQuestions(), 2);
}

TEST(CSetupEntry, ConversionsOnAnEntryWithoutControlsGiveEmptyValues) {
    MemoryControlFactory owner;
    // A heading has no controls, so every setter is ignored and every getter returns its empty
    // value: "", 0 or -1.
    CEmptyEntry heading("H", owner);
    heading.SetText("x");
    heading.SetSelection(0);
    heading.SetCheck(1);
    heading.SetPassword(0, "p");
    heading.Enable(false);
    EXPECT_EQ(heading.GetText(), "");
    EXPECT_EQ(heading.GetNumber(), 0u);
    EXPECT_EQ(heading.GetSelection(), -1);
    EXPECT_EQ(heading.GetCheck(), 0);
    EXPECT_EQ(heading.GetAddress(), 0u);
    EXPECT_EQ(heading.GetPassword(0), "");
}

TEST(CSetupEntry, EnableKeepsTheValue) {
    MemoryControlFactory owner;
    CEditNumberEntry entry("N", 100, 1, 1, 0, owner);
    entry.SetText("1");
    // Disabling only changes the control's enabled state; the text and validity stay the same.
    entry.Enable(false);
    EXPECT_FALSE(entry.GetControl(0).IsEnabled());
    EXPECT_EQ(entry.GetText(), "1");
    EXPECT_TRUE(entry.IsValid());
    entry.Enable(true);
    EXPECT_TRUE(entry.GetControl(0).IsEnabled());
}

TEST(CSetupEntry, RowHeightIsTheScrollArrowAndTwoEdges) {
    MemoryControlFactory owner;
    const SystemMetrics& m = owner.Metrics();
    CEditTextEntry text("T", 150, owner);
    // For example, an arrow height of 17 and an edge of 2 give rows 21 high; the edit control
    // takes that height and the given width.
    EXPECT_EQ(text.GetRowHeight(), m.VScrollArrowHeight() + 2 * m.Edge3DHeight());
    EXPECT_EQ(Control(text, 0).Height(), text.GetRowHeight());
    EXPECT_EQ(Control(text, 0).Width(), 150);
}

TEST(CComboEntry, KeepsItsItemsInListOrderAndFitsTheWidestOne) {
    MemoryControlFactory owner;
    const SystemMetrics& m = owner.Metrics();
    // The items are deliberately not in sorted order, to show the list keeps the order it was
    // given.
    const std::vector<std::string> items = {"zz", "a", "longest item"};
    CComboEntry fitted("C", 0, items, owner);
    EXPECT_EQ(Control(fitted, 0).Items(), items);
    // A width of 0 fits the widest item: its scaled text width plus 12 plus the scroll bar. A
    // non-zero width is used as given, plus the scroll bar.
    EXPECT_EQ(Control(fitted, 0).Width(),
              m.Scaled(m.TextWidth("longest item")) + 12 + m.VScrollBarWidth());
    // The dropped-down list is five rows high.
    EXPECT_EQ(Control(fitted, 0).Height(), 5 * fitted.GetRowHeight());
    fitted.SetSelection(2);
    EXPECT_EQ(fitted.GetText(), "longest item");

    CComboEntry fixed("C", 80, items, owner);
    EXPECT_EQ(Control(fixed, 0).Width(), 80 + m.VScrollBarWidth());
}

TEST(CSetupEntry, FindEntryWalksInPreOrderAndKeyMapKeepsTheFirstToAgree) {
    MemoryControlFactory owner;
    CEmptyEntry root("", owner);
    CSetupEntry* a = root.AddChild(std::make_unique<CEmptyEntry>("A", owner));
    a->SetKey("A");
    CSetupEntry* deep = a->AddChild(std::make_unique<CEditTextEntry>("D", 10, owner));
    deep->SetKey("DUP");
    CSetupEntry* b = root.AddChild(std::make_unique<CEditTextEntry>("B", 10, owner));
    b->SetKey("DUP");
    CSetupEntry* unkeyed = root.AddChild(std::make_unique<CEmptyEntry>("U", owner));

    // FindEntry matches keys exactly and searches depth first in pre-order, so deep, under A, is
    // found before its sibling b with the same key.
    EXPECT_EQ(root.FindEntry("DUP"), deep);
    EXPECT_EQ(root.FindEntry("A"), a);
    EXPECT_EQ(root.FindEntry("a"), nullptr);
    EXPECT_EQ(root.FindEntry("DU"), nullptr);
    EXPECT_EQ(root.FindEntry(""), nullptr);
    // FindEntry searches only the subtree of the entry it is called on.
    EXPECT_EQ(b->FindEntry("A"), nullptr);
    EXPECT_FALSE(unkeyed->HasKey());
    EXPECT_EQ(unkeyed->GetKey(), "");

    KeyMap keys;
    root.RegisterKeys(keys);
    // Only two keys are stored, because b's "DUP" repeats deep's and the unkeyed entry adds
    // nothing.
    EXPECT_EQ(keys.Size(), 2u);
    EXPECT_EQ(keys.Find("DUP"), deep);
    EXPECT_EQ(keys.Find("A"), a);
    // b still had the key "DUP" when the keys were registered, so "B" is not in the map.
    EXPECT_EQ(keys.Find("B"), nullptr);

    // A copy finds by its own keys, whatever becomes of the map it was copied from.
    auto original = std::make_unique<KeyMap>(keys);
    KeyMap copy(*original);
    KeyMap assigned;
    assigned = *original;
    original.reset();
    for (const KeyMap* map : {&copy, &assigned}) {
        EXPECT_EQ(map->Find("DUP"), deep);
        EXPECT_EQ(map->Find("A"), a);
        EXPECT_EQ(map->Find("DU"), nullptr);
    }

    // FindEntry sees a key changed after registration straight away.
    b->SetKey("B");
    EXPECT_EQ(b->GetKey(), "B");
    EXPECT_EQ(root.FindEntry("B"), b);
}

}  // namespace
}  // namespace quillon
