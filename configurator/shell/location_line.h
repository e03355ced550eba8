// The status line's "where am I": the selected row's captions from the top and its key. A path
// too long for the line loses its beginning, never the row's own caption or the key, and the
// line never makes the window wider.
#pragma once

#include <QLabel>

namespace quillon {

class LocationLine final : public QLabel {
    Q_OBJECT

public:
    explicit LocationLine(QWidget* parent = nullptr);

    void SetLocation(const QString& path, const QString& key);
    const QString& Path() const { return m_path; }
    const QString& Key() const { return m_key; }

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Fit();

    QString m_path;
    QString m_key;
};

}  // namespace quillon
