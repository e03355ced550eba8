/*
 * Shows the path, cut from the left, followed by the key. The cut is recomputed whenever the text
 * or the width changes, and the tooltip keeps both in full.
 */
#include "shell/location_line.h"

#include <QFontMetrics>

namespace quillon {
namespace {

const QString kKeyGap = QStringLiteral("    ");

}  // namespace

LocationLine::LocationLine(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    // The ignored width policy and the zero minimum width keep a long path from widening the
    // window.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
}

void LocationLine::SetLocation(const QString& path, const QString& key) {
    m_path = path;
    m_key = key;
    setToolTip(key.isEmpty() ? path : path + QLatin1Char('\n') + key);
    Fit();
}

QSize LocationLine::minimumSizeHint() const {
    return QSize(0, QLabel::minimumSizeHint().height());
}

void LocationLine::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    Fit();
}

void LocationLine::Fit() {
    const QFontMetrics metrics = fontMetrics();
    const QString tail = m_key.isEmpty() ? QString() : kKeyGap + m_key;
    // The path gets only the width the key leaves. When the key is wider than the line, the room
    // is clamped to 0, so the path gives way and the key stays.
    const int room = contentsRect().width() - metrics.horizontalAdvance(tail);
    setText(metrics.elidedText(m_path, Qt::ElideLeft, std::max(0, room)) + tail);
}

}  // namespace quillon
