/*
 * Keeps the keyboard focus and the tree's current row in step, and draws a band that carries the
 * current row's highlight on past the right of the tree. The caller feeds key events to HandleKey.
 * Focus changes anywhere in the application and changes of the tree's current index both end in
 * RowsChanged, which places or hides the band. LeadTo and the Tab path scroll a row into view and
 * ask the placer to place the visible rows before focusing, because a control's widget must be
 * visible to take the focus.
 */
#include "shell/row_focus.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>

#include "settings/setup_entry.h"
#include "shell/address_edit.h"
#include "shell/control_directory.h"
#include "shell/control_placer.h"
#include "shell/entry_tree_model.h"
#include "shell/qt_controls.h"
#include "shell/settings_tree_view.h"

namespace quillon {
namespace {

bool IsBacktab(const QKeyEvent& key) {
    return key.key() == Qt::Key_Backtab ||
           (key.key() == Qt::Key_Tab && key.modifiers() == Qt::ShiftModifier);
}

}  // namespace

RowFocus::RowFocus(QWidget& clientArea, SettingsTreeView& tree, const EntryTreeModel& model,
                   const ControlDirectory& directory, ControlPlacer& placer)
    : QObject(&clientArea),
      m_clientArea(&clientArea),
      m_tree(&tree),
      m_model(&model),
      m_directory(&directory),
      m_placer(&placer),
      m_band(new QWidget(&clientArea)) {
    // The band only paints: clicks pass through it to what lies below, and lower() keeps it
    // beneath the controls.
    m_band->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_band->setAutoFillBackground(true);
    m_band->hide();
    m_band->lower();
    connect(qApp, &QApplication::focusChanged, this, &RowFocus::OnFocusChanged);
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &RowFocus::RowsChanged);
}

RowFocus::~RowFocus() = default;

bool RowFocus::HandleKey(const QObject* watched, const QKeyEvent& key) {
    // The search starts at the current row itself, so a row with controls gets the focus directly.
    // With no current index the loop does not run and Tab is left to Qt.
    if (watched == m_tree && key.key() == Qt::Key_Tab && key.modifiers() == Qt::NoModifier) {
        // From a heading, the first row below it that has a control to go to.
        for (QModelIndex row = m_tree->currentIndex(); row.isValid();
             row = m_tree->indexBelow(row)) {
            // The entry is dereferenced unchecked: each valid index in the tree is relied on to
            // map to an entry.
            const CSetupEntry& entry = *m_model->EntryAt(row);
            if (entry.GetControlCount() == 0) {
                continue;
            }
            m_tree->scrollTo(row);
            // Scrolling alone does not move the controls. Placing them shows this row's widgets,
            // so that FocusRowControl's visibility check can pass.
            m_placer->PlaceVisibleRows();
            // A disabled first control passes the focus to the next one in the row. If none can
            // take it, the search moves on to the next row.
            for (size_t i = 0; i < entry.GetControlCount(); ++i) {
                if (FocusRowControl(m_model->ItemOf(row), static_cast<int>(i),
                                    Qt::TabFocusReason)) {
                    return true;
                }
            }
        }
        return false;
    }
    if (IsBacktab(key) && watched->isWidgetType()) {
        const std::optional<ControlSlot> slot =
            m_directory->SlotOf(static_cast<const QWidget*>(watched));
        // Only a row's first control steps back into the tree. From any other control, Shift+Tab
        // is left to Qt's own focus chain.
        if (!slot || slot->control != 0) {
            return false;
        }
        m_tree->setCurrentIndex(m_model->IndexOfItem(slot->item));
        m_tree->setFocus(Qt::BacktabFocusReason);
        return true;
    }
    return false;
}

bool RowFocus::LeadTo(int item, int control) {
    const QModelIndex row = m_model->IndexOfItem(item);
    if (!row.isValid()) {
        return false;
    }
    // Every ancestor is expanded first, because a row under a collapsed heading has no place in
    // view to scroll to.
    for (QModelIndex parent = row.parent(); parent.isValid(); parent = parent.parent()) {
        m_tree->expand(parent);
    }
    m_tree->scrollTo(row, QAbstractItemView::PositionAtCenter);
    m_tree->setCurrentIndex(row);
    m_placer->PlaceVisibleRows();
    return FocusRowControl(item, control, Qt::OtherFocusReason);
}

bool RowFocus::FocusRowControl(int item, int control, Qt::FocusReason reason) {
    CSetupEntry& entry = *m_model->EntryOfItem(item);
    // A negative or out-of-range control index returns false before the entry's controls are
    // touched.
    if (control < 0 || static_cast<size_t>(control) >= entry.GetControlCount()) {
        return false;
    }
    QWidget& widget =
        static_cast<QtControl&>(entry.GetControl(static_cast<size_t>(control))).Widget();
    if (!widget.isVisible() || !widget.isEnabled()) {
        return false;
    }
    QWidget* target = &widget;
    if (auto* address = qobject_cast<AddressEdit*>(&widget)) {
        const AddressFields fields = address->Fields();
        // Example: an address reading "10", blank, blank, blank puts the focus in field 1. With no
        // blank field, the AddressEdit itself gets the focus.
        for (int i = 0; i < 4; ++i) {
            if (fields[static_cast<size_t>(i)] == kBlankField) {
                target = &address->Field(i);
                break;
            }
        }
    }
    target->setFocus(reason);
    // Tabbing in leaves the text as it is. When led there from elsewhere, the whole text is
    // selected so that typing replaces it.
    if (auto* edit = qobject_cast<QLineEdit*>(target);
        edit != nullptr && reason != Qt::TabFocusReason) {
        edit->selectAll();
    }
    return true;
}

void RowFocus::OnFocusChanged(QWidget* /*before*/, QWidget* now) {
    // Focus outside the client area, such as in a dialog, leaves the current row alone but still
    // refreshes the band, whose colour depends on whether the tree has the focus.
    if (now != nullptr && m_clientArea->isAncestorOf(now)) {
        if (const std::optional<ControlSlot> slot = m_directory->SlotOf(now)) {
            const QModelIndex row = m_model->IndexOfItem(slot->item);
            if (m_tree->currentIndex() != row) {
                m_tree->setCurrentIndex(row);
            }
        }
    }
    RowsChanged();
}

void RowFocus::RowsChanged() {
    if (m_band.isNull()) {
        return;
    }
    const QModelIndex current = m_tree->currentIndex();
    const QRect row = current.isValid() ? m_tree->visualRect(current) : QRect();
    // Example: in a viewport 200 high, a row with top 180 and height 24 has bottom 203, and 204 >
    // 200, so the band is hidden.
    const int viewHeight = m_tree->viewport()->height();
    // Like the controls, only beside a row that is wholly in view.
    if (!row.isValid() || row.top() < 0 || row.bottom() + 1 > viewHeight) {
        m_band->hide();
        return;
    }
    // The row's top is mapped from viewport to client-area coordinates. The band starts just right
    // of the tree and runs to the client area's right edge, with its width clamped at zero.
    const int top = m_tree->viewport()->mapTo(m_clientArea, row.topLeft()).y();
    const int left = m_tree->geometry().right() + 1;
    m_band->setGeometry(left, top, std::max(0, m_clientArea->width() - left), row.height());
    // The colour the tree gives the row: the focus elsewhere makes its selection inactive.
    QPalette palette = m_band->palette();
    const QPalette::ColorGroup group = m_tree->hasFocus() ? QPalette::Active : QPalette::Inactive;
    palette.setColor(QPalette::Window, m_tree->palette().color(group, QPalette::Highlight));
    m_band->setPalette(palette);
    // The band is lowered again on each call so that controls created or raised since then stay
    // above it.
    m_band->lower();
    m_band->show();
}

}  // namespace quillon
