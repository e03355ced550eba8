/*
 * Narrows the settings tree to the rows a typed query matches, then puts the tree back when the
 * query is emptied. Each text change runs Apply. Apply builds a FilterIndex on the first query
 * that has words, asks it which items to show, hides the others and opens each parent of a shown
 * item. Begin records which rows were open before the first match set is applied, and End restores
 * that record, shows every row again and opens the ancestors of the current row. m_hidden mirrors
 * what the view hides, so SetHidden only touches rows whose state changes.
 */
#include "shell/tree_filter.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include "shell/entry_tree_model.h"
#include "shell/settings_tree_view.h"

namespace quillon {

TreeFilter::TreeFilter(QLineEdit& box, QLabel& count, SettingsTreeView& tree,
                       const EntryTreeModel& model)
    : QObject(&box), m_box(&box), m_count(&count), m_tree(&tree), m_model(&model) {
    m_box->setPlaceholderText(QStringLiteral("Найти: подпись, ключ, слова пути"));
    // No clear button: its icon comes from the icon theme, whose first load costs the start
    // 5 to 15 ms; Escape clears the box.
    m_count->clear();
    // Every edit reaches Apply, Clear included, so emptying the box ends the filter through Apply.
    connect(m_box, &QLineEdit::textChanged, this, &TreeFilter::Apply);
}

TreeFilter::~TreeFilter() = default;

void TreeFilter::Focus() {
    m_box->setFocus(Qt::ShortcutFocusReason);
    m_box->selectAll();
}

void TreeFilter::Clear() {
    m_box->clear();
}

bool TreeFilter::EnterTree() {
    // A negative first item means there is no matching row to move to.
    if (!m_active || m_result.first < 0) {
        return false;
    }
    const QModelIndex first = m_model->IndexOfItem(m_result.first);
    m_tree->setCurrentIndex(first);
    m_tree->scrollTo(first);
    m_tree->setFocus(Qt::OtherFocusReason);
    return true;
}

bool TreeFilter::HandleKey(const QObject* watched, const QKeyEvent& key) {
    // The keypad modifier counts as plain so that keypad Enter and arrows behave like the main
    // keys.
    const bool plain = key.modifiers() == Qt::NoModifier || key.modifiers() == Qt::KeypadModifier;
    if (key.key() == Qt::Key_Escape && plain) {
        if (m_active) {
            Clear();
        } else if (watched == m_box) {
            m_tree->setFocus(Qt::OtherFocusReason);
        } else {
            return false;
        }
        return true;
    }
    // Escape is the only key taken outside the box, and keys with other modifiers pass through.
    if (watched != m_box || !plain) {
        return false;
    }
    switch (key.key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Down:
            // Without a query, to the tree where it was.
            if (!EnterTree() && !m_active) {
                m_tree->setFocus(Qt::OtherFocusReason);
            }
            return true;
        default:
            return false;
    }
}

void TreeFilter::Apply(const QString& query) {
    // A query with no words never builds the index, so the default Result, with nothing shown,
    // ends the filter or leaves it off.
    if (m_index == nullptr && !FilterIndex::Words(query).isEmpty()) {
        m_index = std::make_unique<FilterIndex>(*m_model);
    }
    m_result = m_index == nullptr ? FilterIndex::Result() : m_index->Match(query);
    if (m_result.shown.empty()) {
        if (m_active) {
            End();
        }
        m_count->clear();
        return;
    }
    // Begin must run before SetHidden, because it sizes m_hidden and records the open rows before
    // this pass changes any.
    if (!m_active) {
        Begin();
    }

    // A row is open when one of its children is shown, so that every match can be seen.
    const int count = m_model->ItemCount();
    // Only the direct parent of each shown item is marked. For example, if item 5 is shown and its
    // parent is 2, then open[2] becomes 1.
    std::vector<char> open(static_cast<size_t>(count));
    for (int item = 0; item < count; ++item) {
        const int parent = m_model->ParentItem(item);
        if (m_result.shown[static_cast<size_t>(item)] && parent >= 0) {
            open[static_cast<size_t>(parent)] = 1;
        }
    }
    m_tree->BeginRowChanges();
    for (int item = 0; item < count; ++item) {
        SetHidden(item, !m_result.shown[static_cast<size_t>(item)]);
        if (m_model->HasChildren(item)) {
            const QModelIndex index = m_model->IndexOfItem(item);
            const bool wanted = open[static_cast<size_t>(item)] != 0;
            // Comparing first skips setExpanded calls for rows already in the wanted state.
            if (m_tree->isExpanded(index) != wanted) {
                m_tree->setExpanded(index, wanted);
            }
        }
    }
    m_tree->EndRowChanges();
    m_tree->scrollToTop();
    // Rows can be shown while count is 0, and then the label reports that nothing was found.
    m_count->setText(m_result.count == 0 ? QStringLiteral("Ничего не найдено")
                                         : QStringLiteral("Найдено: %1").arg(m_result.count));
}

// The tree as the user opened it, to go back to when the filter ends.
void TreeFilter::Begin() {
    const int count = m_model->ItemCount();
    // Before the filter begins the view hides nothing, so every hidden flag starts at 0 to match
    // it.
    m_hidden.assign(static_cast<size_t>(count), 0);
    m_openBefore.assign(static_cast<size_t>(count), 0);
    for (int item = 0; item < count; ++item) {
        if (m_model->HasChildren(item)) {
            m_openBefore[static_cast<size_t>(item)] =
                m_tree->isExpanded(m_model->IndexOfItem(item)) ? 1 : 0;
        }
    }
    m_active = true;
}

void TreeFilter::End() {
    m_active = false;
    // The current row is taken before rows are shown and closed again, to keep it current and in
    // view afterwards.
    const QModelIndex current = m_tree->currentIndex();
    m_tree->BeginRowChanges();
    for (int item = 0; item < m_model->ItemCount(); ++item) {
        SetHidden(item, false);
        if (m_model->HasChildren(item)) {
            const QModelIndex index = m_model->IndexOfItem(item);
            const bool wanted = m_openBefore[static_cast<size_t>(item)] != 0;
            if (m_tree->isExpanded(index) != wanted) {
                m_tree->setExpanded(index, wanted);
            }
        }
    }
    // The ancestors are opened after the record is restored, so the current row is visible even if
    // its parents were closed before the filter.
    for (QModelIndex parent = current.parent(); parent.isValid(); parent = parent.parent()) {
        m_tree->expand(parent);
    }
    m_tree->EndRowChanges();
    if (current.isValid()) {
        m_tree->scrollTo(current, QAbstractItemView::PositionAtCenter);
    }
}

void TreeFilter::SetHidden(int item, bool hidden) {
    char& state = m_hidden[static_cast<size_t>(item)];
    // setRowHidden is called only when the state differs from m_hidden. The row is addressed by
    // its position under its parent index.
    if ((state != 0) != hidden) {
        const QModelIndex index = m_model->IndexOfItem(item);
        m_tree->setRowHidden(index.row(), index.parent(), hidden);
        state = hidden ? 1 : 0;
    }
}

}  // namespace quillon
