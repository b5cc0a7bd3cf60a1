#pragma once

// One colour choice of the island editor: an 18-point circle in an accent colour that carries a white
// ring while it is the island's colour, and chooses that colour when clicked.

#include "core/AppAccentColor.h"

#include <QAbstractButton>

namespace tidewick {

class ColorSwatch : public QAbstractButton
{
    Q_OBJECT

public:
    static constexpr int diameter = 18;
    static constexpr double ringWidth = 2;

    /// A swatch of `accent`, unselected.
    explicit ColorSwatch(AppAccentColor accent, QWidget* parent = nullptr);

    /// The colour this swatch stands for.
    AppAccentColor accent() const { return m_accent; }
    /// Whether the ring shows.
    bool isSelected() const { return m_selected; }
    /// Shows or hides the ring.
    void setSelected(bool selected);

    /// The circle's size.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppAccentColor m_accent;
    bool m_selected = false;
};

} // namespace tidewick
