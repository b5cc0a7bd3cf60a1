/*
 * Stacks a header, a group box with an empty form and, if given, a footer. Callers add their rows
 * through form(). The footer text passes through inlineCodeHtml() before it is shown as rich text.
 */
#include "settings_ui/FormSection.h"

#include "settings_ui/Look.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace tidewick {

FormSection::FormSection(const QString& header, const QString& footer, QWidget* parent)
    : QWidget(parent)
    , m_header(new QLabel(header, this))
    , m_box(new QGroupBox(this))
    , m_form(new QFormLayout(m_box))
{
    // The header sits above an untitled box: a bold group title would pass its weight on to every row.
    m_header->setFont(Look::headlineFont(this));
    m_header->setContentsMargins(4, 0, 4, 0);
    m_form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    m_form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(m_header);
    layout->addWidget(m_box);

    // Without footer text m_footer stays null, so callers of footer() must expect that.
    if (!footer.isEmpty()) {
        m_footer = new QLabel(inlineCodeHtml(footer), this);
        m_footer->setTextFormat(Qt::RichText);
        m_footer->setWordWrap(true);
        m_footer->setFont(Look::captionFont(this));
        m_footer->setContentsMargins(4, 0, 4, 0);
        Look::makeSecondary(m_footer);
        layout->addWidget(m_footer);
    }
}

QString FormSection::inlineCodeHtml(const QString& text)
{
    QString html;
    bool inCode = false;
    qsizetype start = 0;
    // The loop goes one past the last character so that the final run is written too. For "a `b`"
    // the runs are "a ", then "b" as code, then an empty one.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text.at(i) != QLatin1Char('`'))
            continue;
        // Each run is escaped before the tags are put around it, so a typed "<" stays text while
        // the code tags work.
        const QString run = text.mid(start, i - start).toHtmlEscaped();
        // A back quote without its partner is shown as it was typed.
        if (i == text.size() && inCode)
            html += QStringLiteral("`") + run;
        else
            html += inCode ? QStringLiteral("<code>") + run + QStringLiteral("</code>") : run;
        inCode = !inCode;
        start = i + 1;
    }
    return html;
}

} // namespace tidewick
