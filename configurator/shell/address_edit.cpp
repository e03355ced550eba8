#include "shell/address_edit.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpressionValidator>
#include <algorithm>
#include <cmath>

#include "settings/address_text.h"

namespace quillon {
namespace {

constexpr int kFieldCount = 4;
constexpr int kMaxFieldDigits = 3;
constexpr int kMaxFieldValue = 255;

}  // namespace

AddressEdit::AddressEdit(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);

    auto* digits =
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,3}")), this);
    for (int i = 0; i < kFieldCount; ++i) {
        auto* field = new QLineEdit(this);
        field->setFrame(false);
        field->setMaxLength(kMaxFieldDigits);
        field->setValidator(digits);
        field->setAlignment(Qt::AlignCenter);
        // Tab leaves the address as a whole; the other fields are reached by typing or clicking.
        field->setFocusPolicy(i == 0 ? Qt::StrongFocus : Qt::ClickFocus);
        field->installEventFilter(this);
        connect(field, &QLineEdit::textEdited, this, [this, i] { OnFieldEdited(i); });
        connect(field, &QLineEdit::textChanged, this, &AddressEdit::Edited);
        m_fields[static_cast<size_t>(i)] = field;
        if (i + 1 < kFieldCount) {
            auto* dot = new QLabel(QStringLiteral("."), this);
            dot->setAlignment(Qt::AlignCenter);
            // Opaque like the fields beside it: at scale factors above 1 the frame's inner
            // shade shows through a transparent label as a mark under each dot.
            dot->setAutoFillBackground(true);
            dot->setBackgroundRole(QPalette::Base);
            m_dots[static_cast<size_t>(i)] = dot;
        }
    }
    setFocusProxy(m_fields[0]);
}

AddressFields AddressEdit::Fields() const {
    AddressFields fields{};
    for (size_t i = 0; i < fields.size(); ++i) {
        const QString text = m_fields[i]->text();
        fields[i] = text.isEmpty() ? kBlankField : std::min(text.toInt(), kMaxFieldValue);
    }
    return fields;
}

void AddressEdit::SetFields(const AddressFields& fields) {
    for (size_t i = 0; i < fields.size(); ++i) {
        const int field = fields[i];
        m_fields[i]->setText(field < 0 ? QString()
                                       : QString::number(std::min(field, kMaxFieldValue)));
    }
}

void AddressEdit::SelectAll() {
    for (QLineEdit* field : m_fields) {
        field->selectAll();
    }
}

bool AddressEdit::IsWholeSelected() const {
    bool any = false;
    for (const QLineEdit* field : m_fields) {
        if (field->text().isEmpty()) {
            continue;
        }
        if (field->selectedText() != field->text()) {
            return false;
        }
        any = true;
    }
    return any;
}

bool AddressEdit::PasteAddress() {
    const QString text = QApplication::clipboard()->text().trimmed();
    if (!text.contains(QLatin1Char('.'))) {
        return false;
    }
    SetFields(ParseAddressText(text.toStdString()));
    return true;
}

void AddressEdit::CopyAddress() const {
    QApplication::clipboard()->setText(QString::fromStdString(FormatAddressText(Fields())));
}

void AddressEdit::ClearFields() {
    SetFields({kBlankField, kBlankField, kBlankField, kBlankField});
    m_fields[0]->setFocus(Qt::OtherFocusReason);
}

// Qt's own menu of the field, in the user's language, with its actions taking the whole
// address: a field alone can neither hold a pasted address nor say which one it belongs to.
// The actions are known by Qt's own texts for them.
void AddressEdit::ShowContextMenu(QLineEdit& field, const QPoint& globalPosition) {
    QMenu* menu = field.createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QString clipboard = QApplication::clipboard()->text().trimmed();
    for (QAction* action : menu->actions()) {
        const QString text = action->text().section(QLatin1Char('\t'), 0, 0);
        const auto is = [&text](const char* lineEditText) {
            return text == QCoreApplication::translate("QLineEdit", lineEditText);
        };
        const auto retarget = [action, &field](auto slot) {
            QObject::disconnect(action, &QAction::triggered, &field, nullptr);
            for (QObject* child : field.children()) {
                QObject::disconnect(action, &QAction::triggered, child, nullptr);
            }
            QObject::connect(action, &QAction::triggered, action, slot);
        };
        if (is("&Copy")) {
            action->setEnabled(true);
            retarget([this] { CopyAddress(); });
        } else if (is("Cu&t") && IsWholeSelected()) {
            action->setEnabled(true);
            retarget([this] {
                CopyAddress();
                ClearFields();
            });
        } else if (is("&Paste") && clipboard.contains(QLatin1Char('.'))) {
            // One field's digits paste as Qt pastes them; an address fills all four.
            action->setEnabled(true);
            retarget([this] { PasteAddress(); });
        } else if (is("Delete") && IsWholeSelected()) {
            action->setEnabled(true);
            retarget([this] { ClearFields(); });
        } else if (is("Select All")) {
            action->setEnabled(true);
            retarget([this] { SelectAll(); });
        }
    }
    menu->popup(globalPosition);
}

void AddressEdit::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    // At a scale factor such as 1.5 the frame's line falls between device pixels, and fields
    // right up against it would paint over its outer half: they keep a pixel clear of it.
    const qreal ratio = devicePixelRatioF();
    const int clear = ratio == std::floor(ratio) ? 0 : 1;
    const QRect area = contentsRect().adjusted(clear, clear, -clear, -clear);
    // The dots take no more than their ink and a pixel, so that three digits fit a field with
    // the line edit's own margin of 2 pixels a side (Qt's) and never touch a dot.
    const int dotWidth = fontMetrics().boundingRect(QLatin1Char('.')).width() + 1;
    const int fieldWidth = (area.width() - (kFieldCount - 1) * dotWidth) / kFieldCount;
    int x = area.left();
    for (int i = 0; i < kFieldCount; ++i) {
        m_fields[static_cast<size_t>(i)]->setGeometry(x, area.top(), fieldWidth, area.height());
        x += fieldWidth;
        if (i + 1 < kFieldCount) {
            m_dots[static_cast<size_t>(i)]->setGeometry(x, area.top(), dotWidth, area.height());
            x += dotWidth;
        }
    }
}

// A dot or a space typed into a filled field moves on to the next one; a backspace in an
// empty field goes back; Right at a field's end and Left at its start cross to the next and
// previous field; a pasted address fills all four; Shift+Tab leaves the control from any
// field: as in the address controls users know.
bool AddressEdit::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ContextMenu) {
        for (QLineEdit* field : m_fields) {
            if (watched == field) {
                ShowContextMenu(*field, static_cast<QContextMenuEvent*>(event)->globalPos());
                return true;
            }
        }
    }
    if (event->type() != QEvent::KeyPress) {
        return QFrame::eventFilter(watched, event);
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    for (int i = 0; i < kFieldCount; ++i) {
        QLineEdit* field = m_fields[static_cast<size_t>(i)];
        if (watched != field) {
            continue;
        }
        if (key->key() == Qt::Key_Backtab && i > 0) {
            // The search for the previous widget starts at the focus: from the first field it
            // leaves the control instead of stopping there.
            m_fields[0]->setFocus(Qt::OtherFocusReason);
            focusNextPrevChild(false);
            return true;
        }
        if (key->matches(QKeySequence::Paste) && PasteAddress()) {
            return true;
        }
        if (key->matches(QKeySequence::SelectAll)) {
            SelectAll();
            return true;
        }
        if (IsWholeSelected()) {
            if (key->matches(QKeySequence::Copy)) {
                CopyAddress();
                return true;
            }
            if (key->matches(QKeySequence::Cut)) {
                CopyAddress();
                ClearFields();
                return true;
            }
            if (key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace) {
                ClearFields();
                return true;
            }
        }
        const bool plain =
            key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier;
        if (plain && !field->hasSelectedText()) {
            if (key->key() == Qt::Key_Right && i + 1 < kFieldCount &&
                field->cursorPosition() == field->text().size()) {
                QLineEdit* next = m_fields[static_cast<size_t>(i + 1)];
                next->setFocus(Qt::OtherFocusReason);
                next->home(false);
                return true;
            }
            if (key->key() == Qt::Key_Left && i > 0 && field->cursorPosition() == 0) {
                QLineEdit* previous = m_fields[static_cast<size_t>(i - 1)];
                previous->setFocus(Qt::OtherFocusReason);
                previous->end(false);
                return true;
            }
        }
        const bool separator = key->key() == Qt::Key_Period || key->key() == Qt::Key_Space;
        if (separator) {
            if (!field->text().isEmpty() && i + 1 < kFieldCount) {
                m_fields[static_cast<size_t>(i + 1)]->setFocus();
                m_fields[static_cast<size_t>(i + 1)]->selectAll();
            }
            return true;
        }
        if (key->key() == Qt::Key_Backspace && field->cursorPosition() == 0 && i > 0 &&
            !field->hasSelectedText()) {
            QLineEdit* previous = m_fields[static_cast<size_t>(i - 1)];
            previous->setFocus();
            previous->end(false);
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void AddressEdit::OnFieldEdited(int index) {
    QLineEdit* field = m_fields[static_cast<size_t>(index)];
    if (field->text().toInt() > kMaxFieldValue) {
        field->setText(QString::number(kMaxFieldValue));
    }
    if (field->text().size() == kMaxFieldDigits && field->cursorPosition() == kMaxFieldDigits &&
        index + 1 < kFieldCount) {
        m_fields[static_cast<size_t>(index + 1)]->setFocus();
        m_fields[static_cast<size_t>(index + 1)]->selectAll();
    }
}

}  // namespace quillon
