/*
 * Cuts the text to fit before measuring it; a negative `maxWidth` leaves it whole.
 */
#include "paint/TextLine.h"

namespace tidewick {

TextLine::TextLine(const QString& text, TextStyle style, double maxWidth)
    : m_style(std::move(style))
    , m_text(maxWidth >= 0 ? m_style.elided(text, maxWidth) : text)
    , m_width(m_style.width(m_text))
{ }

} // namespace tidewick
