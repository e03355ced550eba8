/*
 * Links settings controls to INI keys and to the widgets that show them. FindKeyedControl resolves
 * a key to an entry, or to one box of a password entry through the key's last character.
 * ControlDirectory records each control's item and index by its sequence number when it is built.
 * Adopt later pairs a widget carrying such a number with that slot and sets its tooltip. SlotOf
 * climbs a widget's parents to find the slot of any widget placed inside an adopted one.
 */
#include "shell/control_directory.h"

#include <QStringList>
#include <QWidget>

#include "settings/entries.h"
#include "settings/key_map.h"
#include "shell/entry_tree_model.h"
#include "shell/qt_controls.h"

namespace quillon {
namespace {

// This separator joins the ancestors' captions in RowPath, which each tooltip shows.
const QString kPathSeparator = QStringLiteral(" › ");

// The INI files' rule for a password box's key: any key holding "PASS" but the time server's
// names box (last character - '1') of the entry whose key lacks that character.
std::optional<KeyedControl> FindPasswordBox(KeyMap& keys, std::string_view key) {
    // At least two characters are needed: one for the entry's key and one for the box.
    if (key.size() < 2 || key.find("PASS") == std::string_view::npos || key == "TS_PASS") {
        return std::nullopt;
    }
    CSetupEntry* entry = keys.Find(key.substr(0, key.size() - 1));
    // For example, "CH0_M230_1_PASS2" names entry "CH0_M230_1_PASS", box 1. A last character of
    // '0' gives -1 and is rejected below, as is any box past the entry's controls.
    const int box = key.back() - '1';
    if (entry == nullptr || entry->GetKind() != EntryKind::kPassword || box < 0 ||
        static_cast<size_t>(box) >= entry->GetControlCount()) {
        return std::nullopt;
    }
    return KeyedControl{entry, box};
}

}  // namespace

QString RowPath(const EntryTreeModel& model, int item) {
    QStringList captions;
    // The walk climbs until ParentItem gives a negative item. Prepending each caption puts the
    // root first.
    for (; item >= 0; item = model.ParentItem(item)) {
        captions.prepend(model.Caption(item));
    }
    return captions.join(kPathSeparator);
}

std::optional<KeyedControl> FindKeyedControl(KeyMap& keys, std::string_view key) {
    if (key.empty()) {
        return std::nullopt;
    }
    // An exact key match takes priority over reading the key as a password box. A matched entry
    // without controls yields nothing, and no password box is tried.
    if (CSetupEntry* entry = keys.Find(key); entry != nullptr) {
        if (entry->GetControlCount() == 0) {
            return std::nullopt;
        }
        return KeyedControl{entry, std::nullopt};
    }
    return FindPasswordBox(keys, key);
}

ControlDirectory::ControlDirectory(const EntryTreeModel& model) : m_model(&model) {
    for (int item = 0; item < model.ItemCount(); ++item) {
        const CSetupEntry& entry = *model.EntryOfItem(item);
        for (size_t i = 0; i < entry.GetControlCount(); ++i) {
            const auto& control = static_cast<const QtControl&>(entry.GetControl(i));
            const size_t sequence = control.Sequence();
            // Sequence numbers need not be dense, so the vector grows to the largest one seen.
            // Adopt ignores any slot whose item is negative.
            if (sequence >= m_bySequence.size()) {
                m_bySequence.resize(sequence + 1);
            }
            m_bySequence[sequence] = ControlSlot{item, static_cast<int>(i)};
        }
    }
}

void ControlDirectory::Adopt(QWidget& widget, uint64_t sequence) {
    // A widget with an unknown sequence number gets no slot and no tooltip.
    if (sequence >= m_bySequence.size() || m_bySequence[sequence].item < 0) {
        return;
    }
    const ControlSlot slot = m_bySequence[sequence];
    m_byWidget.insert(&widget, slot);
    widget.setToolTip(ToolTip(slot));
}

std::optional<ControlSlot> ControlDirectory::SlotOf(const QWidget* widget) const {
    // Widgets nested inside an adopted widget resolve to that widget's slot.
    for (; widget != nullptr; widget = widget->parentWidget()) {
        if (auto found = m_byWidget.constFind(widget); found != m_byWidget.constEnd()) {
            return *found;
        }
    }
    return std::nullopt;
}

QString ControlDirectory::ToolTip(const ControlSlot& slot) const {
    const CSetupEntry& entry = *m_model->EntryOfItem(slot.item);
    const QString path = RowPath(*m_model, slot.item);
    const QString key = QString::fromStdString(entry.GetKey());
    if (entry.GetKind() == EntryKind::kPassword) {
        // Boxes count from 1 in the tooltip, and the key is shown with that number appended. That
        // is the form FindPasswordBox reads, for example box index 1 gives "2" and the key
        // "…PASS2".
        const QString box = QString::number(slot.control + 1);
        return QStringLiteral("%1\nПароль %2 из %3: %4%2")
            .arg(path, box, QString::number(entry.GetControlCount()), key);
    }
    // An entry without a key shows only its path.
    return key.isEmpty() ? path : path + QLatin1Char('\n') + key;
}

}  // namespace quillon
