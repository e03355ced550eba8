// The width the tree's captions need: of every row, or of the rows the tree shows now (their
// ancestors open, not hidden by the filter), so that the tree can be as wide as what it shows.
#pragma once

#include <QFontMetrics>
#include <vector>

class QTreeView;

namespace quillon {

class EntryTreeModel;

class CaptionWidths {
public:
    // indentation: the view's step per level; the top level is indented once, for its branch
    // mark. margin: room for the item's text margins and focus frame.
    CaptionWidths(const EntryTreeModel& model, const QFontMetrics& metrics, int indentation,
                  int margin);

    int AllRows() const { return m_allRows; }
    // Walks only the open rows: closed branches are skipped whole.
    int ShownRows(const QTreeView& view) const;

private:
    const EntryTreeModel* m_model;
    std::vector<int> m_widths;  // per item
    std::vector<int> m_ends;    // per item: the first item after its descendants
    int m_allRows = 0;
};

}  // namespace quillon
