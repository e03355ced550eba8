// The keyboard focus and the selected row go together. Tab from the tree goes to the selected
// row's first control (or the next row's below it in view, from a heading); Shift+Tab from a
// row's first control goes back to the tree at that row; focusing or clicking a control
// selects its row. The selected row's highlight runs on behind its controls, across the
// editor column.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

class QKeyEvent;

namespace quillon {

class ControlDirectory;
class ControlPlacer;
class EntryTreeModel;
class SettingsTreeView;

class RowFocus final : public QObject {
    Q_OBJECT

public:
    // The band is made here as a child of the client area, under the controls.
    RowFocus(QWidget& clientArea, SettingsTreeView& tree, const EntryTreeModel& model,
             const ControlDirectory& directory, ControlPlacer& placer);
    ~RowFocus() override;

    // Tab in the tree, Shift+Tab in a row's first control; true when the key was used.
    bool HandleKey(const QObject* watched, const QKeyEvent& key);

    // Opens the tree down to the item's row, selects it, scrolls it into view and puts the
    // focus in its control: of an address, the first blank field. False when the control
    // cannot take the focus (a disabled one).
    bool LeadTo(int item, int control);

    // The rows in view or the column's width changed: the band follows the selected row.
    void RowsChanged();

    const QWidget& Band() const { return *m_band; }

private:
    void OnFocusChanged(QWidget* before, QWidget* now);
    bool FocusRowControl(int item, int control, Qt::FocusReason reason);

    QWidget* m_clientArea;
    SettingsTreeView* m_tree;
    const EntryTreeModel* m_model;
    const ControlDirectory* m_directory;
    ControlPlacer* m_placer;
    QPointer<QWidget> m_band;
};

}  // namespace quillon
