/*
 * Computes, once per model, the width each item's caption needs and the end of each item's
 * subtree. Items arrive in pre-order, with a parent before its descendants. ShownRows then walks
 * the items in that order and jumps past any hidden or closed subtree to its end, so closed
 * branches cost one step each.
 */
#include "shell/caption_widths.h"

#include <QHash>
#include <QTreeView>
#include <algorithm>

#include "shell/entry_tree_model.h"

namespace quillon {

CaptionWidths::CaptionWidths(const EntryTreeModel& model, const QFontMetrics& metrics,
                             int indentation, int margin)
    : m_model(&model) {
    const int count = model.ItemCount();
    m_widths.resize(static_cast<size_t>(count));
    m_ends.resize(static_cast<size_t>(count));
    std::vector<int> depths(static_cast<size_t>(count));
    // The meter nodes repeat a few hundred captions thousands of times.
    QHash<QString, int> textWidths;
    for (int item = 0; item < count; ++item) {
        const int parent = model.ParentItem(item);
        // The parent comes earlier in pre-order, so its depth is already known.
        const int depth = parent < 0 ? 0 : depths[static_cast<size_t>(parent)] + 1;
        depths[static_cast<size_t>(item)] = depth;
        const QString& caption = model.Caption(item);
        auto known = textWidths.constFind(caption);
        if (known == textWidths.constEnd()) {
            known = textWidths.insert(caption, metrics.horizontalAdvance(caption));
        }
        // For example, depth 1, indentation 20, a text 100 wide and a margin of 8 give 2*20+100+8
        // = 148.
        m_widths[static_cast<size_t>(item)] = (depth + 1) * indentation + *known + margin;
        m_allRows = std::max(m_allRows, m_widths[static_cast<size_t>(item)]);
    }
    // Items are in pre-order: an item's descendants follow it, up to the next item whose
    // parent is not among them.
    for (int item = count; item-- > 0;) {
        int end = item + 1;
        while (end < count && model.ParentItem(end) == item) {
            end = m_ends[static_cast<size_t>(end)];
        }
        m_ends[static_cast<size_t>(item)] = end;
    }
}

int CaptionWidths::ShownRows(const QTreeView& view) const {
    int widest = 0;
    const int count = static_cast<int>(m_widths.size());
    for (int item = 0; item < count;) {
        const QModelIndex index = m_model->IndexOfItem(item);
        // A hidden row hides its whole subtree, so the walk jumps to the subtree's end.
        if (view.isRowHidden(index.row(), index.parent())) {
            item = m_ends[static_cast<size_t>(item)];
            continue;
        }
        widest = std::max(widest, m_widths[static_cast<size_t>(item)]);
        // An item without children is never treated as open. Stepping to item + 1 enters an open
        // item's first child.
        const bool open = m_model->HasChildren(item) && view.isExpanded(index);
        item = open ? item + 1 : m_ends[static_cast<size_t>(item)];
    }
    return widest;
}

}  // namespace quillon
