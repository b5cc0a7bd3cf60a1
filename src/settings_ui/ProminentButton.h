#pragma once

// The window's main action as a filled button: the desktop's accent colour, made darker or lighter as far
// as its text needs to be read (WCAG's AA level). Painted here rather than by the style, which lightens a
// button's colour on its own and would undo the contrast; the label, icon and disabled look stay the style's.

#include <QColor>
#include <QPalette>
#include <QPushButton>

namespace tidewick {

class ProminentButton : public QPushButton
{
    Q_OBJECT

public:
    /// A filled button showing `text`.
    explicit ProminentButton(const QString& text = {}, QWidget* parent = nullptr);

    /// The fill painted under the text in `group` of `palette`: darker still while hovered and more so while
    /// pressed, so the contrast only grows.
    static QColor fillColor(const QPalette& palette, QPalette::ColorGroup group, bool hovered, bool pressed);
    /// The text colour in `group` of `palette`: the desktop's colour for highlighted text.
    static QColor textColor(const QPalette& palette, QPalette::ColorGroup group);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tidewick
