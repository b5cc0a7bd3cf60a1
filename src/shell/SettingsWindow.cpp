#include "shell/SettingsWindow.h"

#include <QHideEvent>
#include <QMetaObject>

namespace tidewick {

SettingsWindow::SettingsWindow()
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{ }

void SettingsWindow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // A spontaneous hide is the window system's (minimised): the window must stay. A close is ours; the
    // native window goes once the hiding is over, unless the window was shown again meanwhile.
    if (event->spontaneous())
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!isVisible())
                destroy();
        },
        Qt::QueuedConnection);
}

} // namespace tidewick
