// The filter box above the tree. While it holds a word, the tree shows only the rows that
// match it (FilterIndex) and their ancestors, opened; the rows the filter hides take their
// controls with them. Emptied, the tree is opened as it was before, and the current row stays
// current and in view.
#pragma once

#include <QObject>
#include <memory>
#include <vector>

#include "shell/filter_index.h"

class QKeyEvent;
class QLabel;
class QLineEdit;

namespace quillon {

class EntryTreeModel;
class SettingsTreeView;

class TreeFilter final : public QObject {
    Q_OBJECT

public:
    // The box and the label that counts the matches belong to the window; the index of the
    // captions and keys is made on the first word typed, so the filter costs the start nothing.
    TreeFilter(QLineEdit& box, QLabel& count, SettingsTreeView& tree, const EntryTreeModel& model);
    ~TreeFilter() override;

    bool IsActive() const { return m_active; }
    // The box with the focus and its text selected, to type a new query over it.
    void Focus();
    // Empties the box, which ends the filter.
    void Clear();
    // Puts the focus in the tree on the first matching row; false when no row matches.
    bool EnterTree();
    // Keys the window hands over before its own: Enter and Down in the box go to the first
    // match; Escape clears the filter wherever the focus is, and from an empty box goes back
    // to the tree. True when the key was used.
    bool HandleKey(const QObject* watched, const QKeyEvent& key);

    const FilterIndex::Result& Matches() const { return m_result; }

private:
    void Apply(const QString& query);
    void Begin();
    void End();
    void SetHidden(int item, bool hidden);

    QLineEdit* m_box;
    QLabel* m_count;
    SettingsTreeView* m_tree;
    const EntryTreeModel* m_model;
    std::unique_ptr<FilterIndex> m_index;
    FilterIndex::Result m_result;
    bool m_active = false;
    // Per item: hidden by the filter; opened before the filter began.
    std::vector<char> m_hidden;
    std::vector<char> m_openBefore;
};

}  // namespace quillon
