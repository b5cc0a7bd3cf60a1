#pragma once

// One titled section of a settings form: a bold header above a group box that holds a form of rows, and
// an optional footer of fine print below it in which `back-quoted` words appear as code.

#include <QString>
#include <QWidget>

class QFormLayout;
class QGroupBox;
class QLabel;

namespace tidewick {

class FormSection : public QWidget
{
    Q_OBJECT

public:
    /// A section titled `header`; an empty `footer` shows none.
    explicit FormSection(const QString& header, const QString& footer = {}, QWidget* parent = nullptr);

    /// The rows of the section.
    QFormLayout* form() const { return m_form; }
    /// The header label.
    QLabel* header() const { return m_header; }
    /// The group box around the rows.
    QGroupBox* box() const { return m_box; }
    /// The footer label, or null when the section has none.
    QLabel* footer() const { return m_footer; }

    /// `text` as rich text: HTML-escaped, with every `back-quoted` run rendered as inline code.
    static QString inlineCodeHtml(const QString& text);

private:
    QLabel* m_header;
    QGroupBox* m_box;
    QFormLayout* m_form;
    QLabel* m_footer = nullptr;
};

} // namespace tidewick
