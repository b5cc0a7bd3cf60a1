#pragma once

// Plain text over as many lines as it needs, broken between words where it can and anywhere where it
// must: the service's error texts can hold long runs without a space, which a word-wrapped QLabel would
// let run out of the window.

#include <QString>
#include <QWidget>

namespace tidewick {

class WrappingLabel : public QWidget
{
    Q_OBJECT

public:
    /// An empty label.
    explicit WrappingLabel(QWidget* parent = nullptr);

    /// The text, exactly as set; nothing in it is interpreted.
    const QString& text() const { return m_text; }
    /// Shows `text` and lays the lines out again when it changed.
    void setText(const QString& text);

    /// Always: the height depends on how many lines the width leaves.
    bool hasHeightForWidth() const override;
    /// The height of the text wrapped to `width`.
    int heightForWidth(int width) const override;
    /// A short text on one line, a long one wrapped at about sixty characters.
    QSize sizeHint() const override;
    /// One line of no width.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static constexpr int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextWrapAnywhere;

    QString m_text;
};

} // namespace tidewick
