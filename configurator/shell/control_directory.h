// Which row, and which of its controls, a widget of the editor column belongs to, and what a
// control says of itself: its tooltip gives the captions from the top down to its row and its
// key; a password box also says which password it holds, with the key an INI file and --set
// give that box ("CH1_M230_57_PASS2").
#pragma once

#include <QHash>
#include <QString>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

class QWidget;

namespace quillon {

class CSetupEntry;
class EntryTreeModel;
class KeyMap;

// A control of a row: the row's item in the model and the control's number in its entry.
struct ControlSlot {
    int item = -1;
    int control = 0;
};

// The captions from the top of the tree down to the item, joined by " › ".
QString RowPath(const EntryTreeModel& model, int item);

// The entry and control a key names: an entry's key names its first control; a password
// box's key is the entry's key with the box number from 1 ("CH0_M230_4_PASS2"), as in the INI
// files. None for a key that names no control.
struct KeyedControl {
    CSetupEntry* entry = nullptr;
    std::optional<int> box;
};
std::optional<KeyedControl> FindKeyedControl(KeyMap& keys, std::string_view key);

class ControlDirectory {
public:
    // Walks the model's items once; the tree must not change afterwards.
    explicit ControlDirectory(const EntryTreeModel& model);

    // A control's widget has just been made: remember it and give it its tooltip.
    void Adopt(QWidget& widget, uint64_t sequence);
    // The control a widget, or a widget inside one, belongs to.
    std::optional<ControlSlot> SlotOf(const QWidget* widget) const;
    QString ToolTip(const ControlSlot& slot) const;

private:
    const EntryTreeModel* m_model;
    std::vector<ControlSlot> m_bySequence;
    QHash<const QWidget*, ControlSlot> m_byWidget;
};

}  // namespace quillon
