/*
 * Passes every dialog on to the wrapped dialogs and, after a failure is shown, tries to lead the
 * tree to the setting that the failure's key names. Lead stores the key map, model, filter and
 * focus that leading needs. StopLeading clears only m_keys, and LeadTo checks that pointer first.
 */
#include "shell/failure_guide.h"

#include "settings/entries.h"
#include "shell/control_directory.h"
#include "shell/entry_tree_model.h"
#include "shell/row_focus.h"
#include "shell/tree_filter.h"

namespace quillon {

void FailureGuide::Lead(KeyMap& keys, const EntryTreeModel& model, TreeFilter& filter,
                        RowFocus& focus) {
    m_keys = &keys;
    m_model = &model;
    m_filter = &filter;
    m_focus = &focus;
}

void FailureGuide::ShowFailure(const SetupFailure& failure) {
    m_dialogs->ShowFailure(failure);
    LeadTo(failure.Key());
}

bool FailureGuide::LeadTo(std::string_view key) {
    if (m_keys == nullptr) {
        return false;
    }
    const std::optional<KeyedControl> target = FindKeyedControl(*m_keys, key);
    if (!target) {
        return false;
    }
    // A box number in the key wins; an entry's own key means its first control, 0.
    int control = target->box.value_or(0);
    if (!target->box && target->entry->GetKind() == EntryKind::kPassword) {
        // "Не задан пароль для ..." names the entry: the box to fill is the first empty one.
        for (int box = 0; static_cast<size_t>(box) < target->entry->GetControlCount(); ++box) {
            if (target->entry->GetPassword(box).empty()) {
                control = box;
                break;
            }
        }
    }
    const int item = m_model->ItemOf(m_model->IndexOf(*target->entry));
    if (item < 0) {
        return false;
    }
    // A row the filter hides cannot take the focus, so the whole filter is cleared first.
    if (m_filter->IsActive() && !m_filter->Matches().shown[static_cast<size_t>(item)]) {
        m_filter->Clear();
    }
    return m_focus->LeadTo(item, control);
}

}  // namespace quillon
