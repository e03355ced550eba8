/*
 * Takes and compares the values of a settings tree by walking it in pre-order with ForEachEntry.
 * The constructor appends one EntryValue for every visited entry, even one without controls, so
 * the n-th entry visited pairs with m_values[n]. Restore and Matches walk the same order with a
 * cursor and rely on the tree having the same shape as when the values were taken. Matches reads
 * the controls in place. Restore writes the texts first, then the value of the entry's kind, then
 * the enabled state.
 */
#include "settings/tree_values.h"

#include <stdexcept>

namespace quillon {
namespace {

// Visits the root and every entry below it in pre-order, the order of the tree view.
template <class Entry, class Visit>
void ForEachEntry(Entry& entry, const Visit& visit) {
    // The entry is visited before its children, and the pairing of entries with m_values by
    // position depends on this fixed order.
    visit(entry);
    for (auto& child : entry.GetChildren()) {
        ForEachEntry(child, visit);
    }
}

}  // namespace

// Compared in place, without taking the entry's values: the window checks after every edit.
bool TreeValues::Matches(const CSetupEntry& root) const {
    // next is the position in m_values of the entry being visited. The walk cannot be stopped from
    // the lambda, so once same is false every later visit returns at once.
    size_t next = 0;
    bool same = true;
    ForEachEntry(root, [this, &next, &same](const CSetupEntry& entry) {
        // Reaching the end of m_values while entries remain means the tree has more entries than
        // were taken.
        if (!same || next == m_values.size()) {
            same = false;
            return;
        }
        // The cursor advances even for an entry without controls, because the constructor stored a
        // value for it too.
        const EntryValue& value = m_values[next++];
        if (entry.GetControlCount() == 0) {
            return;
        }
        const EditorControl& first = entry.GetControl(0);
        // Only the first control's enabled state is held, so only that one is compared, for every
        // kind.
        if (first.IsEnabled() != value.enabled) {
            same = false;
            return;
        }
        switch (entry.GetKind()) {
            case EntryKind::kEdit:
            case EntryKind::kFile:
                // Only the first control's text is compared, so a file entry's button takes no
                // part.
                same = value.texts.size() == 1 && first.GetText() == value.texts[0];
                break;
            case EntryKind::kPassword:
                // The number of boxes must match before any text is compared; for example, three
                // stored texts against two boxes is a mismatch.
                same = value.texts.size() == entry.GetControlCount();
                for (size_t i = 0; same && i < value.texts.size(); ++i) {
                    same = entry.GetControl(i).GetText() == value.texts[i];
                }
                break;
            case EntryKind::kCombo:
                same = first.GetSelection() == value.number;
                break;
            case EntryKind::kCheck:
                same = first.GetCheck() == value.number;
                break;
            case EntryKind::kAddress:
                same = first.GetFields() == value.fields;
                break;
            case EntryKind::kEmpty:
                break;
        }
    });
    // Entries left over in m_values mean the tree has fewer entries than were taken.
    return same && next == m_values.size();
}

TreeValues::TreeValues(const CSetupEntry& root) {
    ForEachEntry(root, [this](const CSetupEntry& entry) {
        // The value is appended before the control count is checked, which keeps exactly one value
        // per visited entry.
        EntryValue& value = m_values.emplace_back();
        if (entry.GetControlCount() == 0) {
            return;
        }
        const EditorControl& first = entry.GetControl(0);
        value.enabled = first.IsEnabled();
        switch (entry.GetKind()) {
            case EntryKind::kEdit:
            case EntryKind::kFile:
                // A file entry's second control is its button, which holds no value.
                value.texts.push_back(first.GetText());
                break;
            case EntryKind::kPassword:
                // Every box's text is stored, in control order.
                for (size_t i = 0; i < entry.GetControlCount(); ++i) {
                    value.texts.push_back(entry.GetControl(i).GetText());
                }
                break;
            case EntryKind::kCombo:
                value.number = first.GetSelection();
                break;
            case EntryKind::kCheck:
                value.number = first.GetCheck();
                break;
            case EntryKind::kAddress:
                value.fields = first.GetFields();
                break;
            case EntryKind::kEmpty:
                break;
        }
    });
}

void TreeValues::Restore(CSetupEntry& root) const {
    size_t next = 0;
    ForEachEntry(root, [this, &next](CSetupEntry& entry) {
        // The check comes before indexing m_values, which would otherwise read past its end.
        if (next == m_values.size()) {
            throw std::logic_error("tree values: the tree has more entries than were taken");
        }
        const EntryValue& value = m_values[next++];
        if (entry.GetControlCount() == 0) {
            return;
        }
        EditorControl& first = entry.GetControl(0);
        // This is checked before any text is written, so SetText is never called with an index
        // past the entry's controls.
        if (value.texts.size() > entry.GetControlCount()) {
            throw std::logic_error("tree values: an entry has fewer controls than were taken");
        }
        // Only edit, file and password entries took texts, so for the other kinds this loop does
        // nothing.
        for (size_t i = 0; i < value.texts.size(); ++i) {
            entry.GetControl(i).SetText(value.texts[i]);
        }
        switch (entry.GetKind()) {
            case EntryKind::kCombo:
                first.SetSelection(value.number);
                break;
            case EntryKind::kCheck:
                first.SetCheck(value.number);
                break;
            case EntryKind::kAddress:
                first.SetFields(value.fields);
                break;
            default:
                break;
        }
        // The enabled state is put back for every entry with controls, after its value.
        first.SetEnabled(value.enabled);
    });
    // By this point every value has been put back, so the tree is already changed when this
    // throws.
    if (next != m_values.size()) {
        throw std::logic_error("tree values: the tree has fewer entries than were taken");
    }
}

}  // namespace quillon
