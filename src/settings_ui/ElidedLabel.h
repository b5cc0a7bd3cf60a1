#pragma once

// One line of text that ends in "…" when the window is too narrow for it, with the whole text as its
// tooltip, so a long error message cannot widen a fixed-size window.

#include <QString>
#include <QWidget>

namespace tidewick {

class ElidedLabel : public QWidget
{
    Q_OBJECT

public:
    /// An empty label.
    explicit ElidedLabel(QWidget* parent = nullptr);

    /// The whole text, as set.
    const QString& text() const { return m_text; }
    /// Shows `text` and repaints when it changed.
    void setText(const QString& text);

    /// The whole text on one line.
    QSize sizeHint() const override;
    /// One line of no width: the label gives way to its neighbours.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
};

} // namespace tidewick
