#pragma once

// Takes the Escape key away from the whole application while it is enabled: the press never reaches
// the focused widget or a shortcut bound to Escape, and escapePressed() is emitted instead. Every
// other key, and Escape while disabled or while its owner says another part of the program answers
// it (an open menu closes on it), passes through untouched.

#include <QObject>

#include <functional>

class QEvent;

namespace tidewick {

class EscapeKeyFilter : public QObject
{
    Q_OBJECT

public:
    /// A disabled filter; enabling it installs it on the application object.
    explicit EscapeKeyFilter(QObject* parent = nullptr);
    ~EscapeKeyFilter() override;

    /// Starts or stops taking Escape away from the application.
    void setEnabled(bool enabled);

    /// Escape passes on while `answeredElsewhere` says so.
    void setAnsweredElsewhere(std::function<bool()> answeredElsewhere)
    {
        m_answeredElsewhere = std::move(answeredElsewhere);
    }

    /// Whether Escape is being taken away.
    bool isEnabled() const { return m_enabled; }

Q_SIGNALS:
    /// Escape went down while the filter was enabled.
    void escapePressed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_enabled = false;
    std::function<bool()> m_answeredElsewhere;
};

} // namespace tidewick
