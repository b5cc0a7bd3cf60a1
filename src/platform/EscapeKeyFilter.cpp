#include "platform/EscapeKeyFilter.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace tidewick {

EscapeKeyFilter::EscapeKeyFilter(QObject* parent)
    : QObject(parent)
{ }

EscapeKeyFilter::~EscapeKeyFilter()
{
    setEnabled(false);
}

void EscapeKeyFilter::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    if (enabled)
        app->installEventFilter(this);
    else
        app->removeEventFilter(this);
}

bool EscapeKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_enabled || (m_answeredElsewhere && m_answeredElsewhere()))
        return QObject::eventFilter(watched, event);
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Escape)
        return QObject::eventFilter(watched, event);
    if (type == QEvent::ShortcutOverride) {
        // Claiming the override keeps a shortcut bound to Escape from firing; the press that follows
        // is then delivered as a key event, and eaten below.
        event->accept();
        return true;
    }
    // One press is seen once per receiver on its way from the window to the focus widget; the first
    // one eats it, so the signal fires once.
    Q_EMIT escapePressed();
    return true;
}

} // namespace tidewick
