/*
 * Builds a flat list of nodes from the entry tree once, in pre-order, and answers Qt's model
 * queries from it. Each index carries its node number as its internal id. index() looks up the
 * children of the parent's node, or the top-level list. parent() reads the node's stored parent
 * and that parent's row. data() serves the caption and a fixed row height. The nodes are never
 * changed after construction, so every node number handed out in an index stays valid.
 */
#include "shell/entry_tree_model.h"

#include <QSize>

#include "settings/setup_entry.h"
#include "shell/qt_text.h"

namespace quillon {

EntryTreeModel::EntryTreeModel(CSetupEntry& root, int rowHeight, QObject* parent)
    : QAbstractItemModel(parent), m_rowHeight(rowHeight) {
    // Passing -1 makes the root's captioned descendants top-level; if the root has no caption, its
    // captioned children become the top-level rows.
    Insert(root, -1);
}

void EntryTreeModel::Insert(CSetupEntry& entry, int parent) {
    // item starts as parent, so an entry without a caption passes its own parent down, and its
    // children are attached one level up.
    int item = parent;
    if (!entry.GetCaption().empty()) {
        // The number is taken before the push_back below, so it is the index the node will get;
        // the node is pushed before its children are visited, which makes the numbering pre-order.
        item = static_cast<int>(m_nodes.size());
        // siblings is grown before m_nodes.push_back, which may move the parent node and its
        // children vector.
        std::vector<int>& siblings = parent < 0 ? m_topLevel : m_nodes[parent].children;
        Node node;
        node.entry = &entry;
        node.caption = ToQString(entry.GetCaption());
        node.parent = parent;
        // The row is the count of siblings already placed, so the third captioned child of a
        // parent gets row 2.
        node.row = static_cast<int>(siblings.size());
        node.depth = parent < 0 ? 0 : m_nodes[static_cast<size_t>(parent)].depth + 1;
        siblings.push_back(item);
        m_nodes.push_back(std::move(node));
    }
    for (CSetupEntry& child : entry.GetChildren()) {
        Insert(child, item);
    }
}

const std::vector<int>& EntryTreeModel::ChildrenOf(const QModelIndex& parent) const {
    return parent.isValid() ? m_nodes[static_cast<size_t>(NodeOf(parent))].children : m_topLevel;
}

QModelIndex EntryTreeModel::index(int row, int column, const QModelIndex& parent) const {
    const std::vector<int>& children = ChildrenOf(parent);
    // Only column 0 exists, and a row past the parent's children yields an invalid index.
    if (column != 0 || row < 0 || row >= static_cast<int>(children.size())) {
        return {};
    }
    return createIndex(row, 0, static_cast<quintptr>(children[static_cast<size_t>(row)]));
}

QModelIndex EntryTreeModel::parent(const QModelIndex& index) const {
    if (!index.isValid()) {
        return {};
    }
    const int parent = m_nodes[static_cast<size_t>(NodeOf(index))].parent;
    if (parent < 0) {
        return {};
    }
    // A parent's index must carry the parent's own row among its siblings, which its node stored
    // at insertion.
    return createIndex(m_nodes[static_cast<size_t>(parent)].row, 0, static_cast<quintptr>(parent));
}

int EntryTreeModel::rowCount(const QModelIndex& parent) const {
    // Indexes with a column above 0 never have children.
    if (parent.column() > 0) {
        return 0;
    }
    return static_cast<int>(ChildrenOf(parent).size());
}

int EntryTreeModel::columnCount(const QModelIndex& /*parent*/) const {
    return 1;
}

QVariant EntryTreeModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) {
        return {};
    }
    switch (role) {
        case Qt::DisplayRole:
            return m_nodes[static_cast<size_t>(NodeOf(index))].caption;
        case Qt::SizeHintRole:
            // The width is the column's; only the height counts.
            return QSize(0, m_rowHeight);
        default:
            return {};
    }
}

Qt::ItemFlags EntryTreeModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

CSetupEntry* EntryTreeModel::EntryAt(const QModelIndex& index) const {
    return index.isValid() ? m_nodes[static_cast<size_t>(NodeOf(index))].entry : nullptr;
}

QModelIndex EntryTreeModel::IndexOf(const CSetupEntry& entry) const {
    // Linear scan over every node; an entry that got no item, having no caption, is never found.
    for (size_t i = 0; i < m_nodes.size(); ++i) {
        if (m_nodes[i].entry == &entry) {
            return createIndex(m_nodes[i].row, 0, static_cast<quintptr>(i));
        }
    }
    return {};
}

QModelIndex EntryTreeModel::IndexOfItem(int item) const {
    if (item < 0 || item >= ItemCount()) {
        return {};
    }
    return createIndex(m_nodes[static_cast<size_t>(item)].row, 0, static_cast<quintptr>(item));
}

unsigned& EntryTreeModel::PlacedPass(const QModelIndex& index) const {
    // The field is mutable, so a const model still hands out a writable reference.
    return m_nodes[static_cast<size_t>(NodeOf(index))].placedPass;
}

}  // namespace quillon
