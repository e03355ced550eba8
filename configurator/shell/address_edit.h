// An IPv4 address editor: four fields of up to three digits behind one frame, each of which
// may be blank, joined by dots. Select all, copy, cut and paste take the address whole, from
// the keys and from the context menu alike.
#pragma once

#include <QFrame>
#include <array>

#include "settings/editor_control.h"

class QLabel;
class QLineEdit;

namespace quillon {

class AddressEdit final : public QFrame {
    Q_OBJECT

public:
    explicit AddressEdit(QWidget* parent = nullptr);

    AddressFields Fields() const;
    // Each field is 0..255 or kBlankField; a value outside is held as the nearest of those.
    void SetFields(const AddressFields& fields);

    QLineEdit& Field(int index) const { return *m_fields[static_cast<size_t>(index)]; }

    // Selects every field's text, so that the address reads as selected whole.
    void SelectAll();
    // Whether the whole address is selected: every field's text, one of them at least.
    bool IsWholeSelected() const;

signals:
    // Any field's text changed, by the user or by SetFields.
    void Edited();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnFieldEdited(int index);
    // The clipboard's address into the fields; false when it holds no dotted text.
    bool PasteAddress();
    void CopyAddress() const;
    void ClearFields();
    void ShowContextMenu(QLineEdit& field, const QPoint& globalPosition);

    std::array<QLineEdit*, 4> m_fields{};
    std::array<QLabel*, 3> m_dots{};
};

}  // namespace quillon
