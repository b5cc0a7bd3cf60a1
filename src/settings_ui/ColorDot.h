#pragma once

// A small filled circle: the connection status light and an island's colour in its row.

#include <QColor>
#include <QWidget>

namespace tidewick {

class ColorDot : public QWidget
{
    Q_OBJECT

public:
    /// A dot `diameter` points wide in `color`.
    explicit ColorDot(int diameter, const QColor& color = {}, QWidget* parent = nullptr);

    /// The fill, its opacity included.
    QColor color() const { return m_color; }
    /// Repaints in `color` when it differs.
    void setColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
};

} // namespace tidewick
