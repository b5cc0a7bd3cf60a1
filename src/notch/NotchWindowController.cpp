#include "notch/NotchWindowController.h"

#include "client/PostHogClient.h"
#include "notch/NotchGeometryCalculator.h"
#include "notch/NotchPanel.h"
#include "notch/NotchWindowModel.h"
#include "platform/EscapeKeyFilter.h"
#include "platform/FloatingPanel.h"
#include "platform/FullscreenWatcher.h"
#include "platform/OutsideClickMonitor.h"
#include "platform/Scheduler.h"
#include "platform/ScreenProvider.h"

#include <QApplication>
#include <QPointer>

namespace tidewick {

namespace {

QString fixed(double value)
{
    return QString::asprintf("%f", value);
}

} // namespace

NotchWindowController::NotchWindowController(PostHogClient* client, Scheduler* scheduler, ScreenProvider* screens,
    OutsideClickMonitor* clickMonitor, FullscreenWatcher* fullscreen, QObject* parent)
    : QObject(parent)
    , m_client(client)
    , m_scheduler(scheduler)
    , m_screens(screens)
    , m_windowModel(new NotchWindowModel(this))
    , m_logger(QStringLiteral("NotchWindow"))
    , m_clickMonitor(clickMonitor)
    , m_fullscreen(fullscreen)
    , m_escapeFilter(new EscapeKeyFilter(this))
{
    setupPanel();

    if (m_clickMonitor)
        connect(m_clickMonitor, &OutsideClickMonitor::buttonPressed, this,
            &NotchWindowController::collapseAfterOutsideClick);
    connect(
        m_escapeFilter, &EscapeKeyFilter::escapePressed, this, [this] { m_client->collapseFromOutsideInteraction(); });
    // Escape closes an open menu of the program (the panel's right-click menu over the expanded panel)
    // first; taken for the panel, it would leave the menu open under the next click.
    m_escapeFilter->setAnsweredElsewhere([] { return QApplication::activePopupWidget() != nullptr; });
    connect(m_windowModel, &NotchWindowModel::inputShapeChanged, this,
        [this] { m_panel->setInputShape(m_windowModel->inputShape()); });
    connect(m_screens, &ScreenProvider::screensChanged, this, &NotchWindowController::screensChanged);
    connect(m_client, &PostHogClient::notchStateChanged, this, [this] { applyPanelLayout(m_client->notchState()); });
    connect(m_client, &PostHogClient::isPointerInsideNotchChanged, this, &NotchWindowController::followPointerInside);
    if (m_fullscreen)
        connect(m_fullscreen, &FullscreenWatcher::changed, this, &NotchWindowController::followFullscreen);
    followFullscreen();
}

NotchWindowController::~NotchWindowController()
{
    m_shrinkTask.cancel();
    m_outsideCollapseTask.cancel();
    m_screenSettleTask.cancel();
    m_pointerFollowTask.cancel();
    removeDismissMonitors();
}

void NotchWindowController::setupPanel()
{
    measureScreen();
    m_panel = std::make_unique<NotchPanel>(m_screens);
    m_panel->setFrame(NotchGeometryCalculator::windowFrame(NotchState::idle, m_windowModel->geometry()));
    if (!FloatingPanel::canBeTransparent())
        m_logger.info(QStringLiteral("No compositing manager is running: the notch panel's rounded corners cannot be "
                                     "transparent and show black."));
}

void NotchWindowController::setContentWidget(QWidget* content)
{
    m_panel->setContentWidget(content);
}

void NotchWindowController::measureScreen()
{
    const auto screen = NotchGeometryCalculator::preferredScreen(
        m_screens->screens(), m_screens->primaryScreenIndex(), m_screenChoice, m_screens->pointerLocation());
    m_windowModel->setGeometry(NotchGeometryCalculator::computeGeometry(screen));
}

void NotchWindowController::updateGeometry()
{
    measureScreen();
    const NotchGeometry geometry = m_windowModel->geometry();
    m_logger.debug(QStringLiteral("Updated notch geometry: hasNotch=%1 width=%2 height=%3")
                       .arg(geometry.hasHardwareNotch ? QStringLiteral("true") : QStringLiteral("false"),
                           fixed(geometry.notchWidth), fixed(geometry.notchHeight)));
}

void NotchWindowController::applyPanelLayout(NotchState state)
{
    if (!m_panel)
        return;
    m_shrinkTask.cancel();
    measureScreen();
    const Rect target = NotchGeometryCalculator::windowFrame(state, m_windowModel->geometry());

    switch (state) {
    case NotchState::expanded:
        m_panel->setAcceptsMouseEvents(true);
        m_panel->setFrame(target);
        m_panel->orderFront();
        removeDismissMonitors();
        installDismissMonitors();
        break;
    case NotchState::compact:
        removeDismissMonitors();
        m_panel->setAcceptsMouseEvents(true);
        m_panel->orderFront();
        if (m_client->isPointerInsideNotch())
            growForOpening();
        else if (m_panel->frame().height > target.height)
            shrinkLater(target, state);
        else
            m_panel->setFrame(target);
        break;
    case NotchState::idle:
        removeDismissMonitors();
        m_panel->setAcceptsMouseEvents(false);
        // The panel stays ordered in: idle only makes it notch-sized and transparent to the mouse.
        m_panel->raiseIfVisible();
        shrinkLater(target, state);
        break;
    }
    followPointerLater(state);
    // The panel may have moved to another screen, with or without a fullscreen window on it.
    followFullscreen();
    Q_EMIT laidOut(state);
}

void NotchWindowController::setScreenChoice(const PanelScreenChoice& choice)
{
    if (choice == m_screenChoice)
        return;
    m_screenChoice = choice;
    applyPanelLayout(m_client->notchState());
}

void NotchWindowController::screensChanged()
{
    if (m_screenSettleTask.isActive())
        return; // the rest of the same burst: the pending layout measures what it ends with
    QPointer<NotchWindowController> self(this);
    m_screenSettleTask = m_scheduler->schedule(screenSettleSeconds, [self] {
        if (!self)
            return;
        self->updateGeometry();
        self->applyPanelLayout(self->m_client->notchState());
    });
}

void NotchWindowController::followPointerLater(NotchState state)
{
    m_pointerFollowTask.cancel();
    if (m_screenChoice.kind != PanelScreenChoice::Kind::pointer || state == NotchState::idle)
        return;
    QPointer<NotchWindowController> self(this);
    m_pointerFollowTask = m_scheduler->schedule(pointerFollowSeconds, [self, state] {
        if (!self)
            return;
        const NotchGeometry current = self->m_windowModel->geometry();
        self->measureScreen();
        if (self->m_windowModel->geometry().screenFrame != current.screenFrame)
            self->applyPanelLayout(self->m_client->notchState());
        else
            self->followPointerLater(state);
    });
}

// The pointer on the compact bar comes a moment before the click or the hover delay that opens the
// panel: the window takes the open panel's size now, so the opening paints and sends only what changes
// in it, without waiting for a new backing store, the server's new pixmap for a bigger window and the
// whole window's transfer. Its margin lies outside the input shape, where clicks pass through; the
// window shrinks again once the pointer has left.
void NotchWindowController::followPointerInside()
{
    if (m_client->notchState() != NotchState::compact || m_panel->isSteppedAside())
        return;
    const Rect compact = NotchGeometryCalculator::windowFrame(NotchState::compact, m_windowModel->geometry());
    if (m_client->isPointerInsideNotch())
        growForOpening();
    else if (m_panel->frame().height > compact.height)
        shrinkLater(compact, NotchState::compact);
}

void NotchWindowController::growForOpening()
{
    m_shrinkTask.cancel();
    m_panel->setFrame(NotchGeometryCalculator::windowFrame(NotchState::expanded, m_windowModel->geometry()));
}

void NotchWindowController::shrinkLater(const Rect& target, NotchState state)
{
    QPointer<NotchWindowController> self(this);
    m_shrinkTask = m_scheduler->schedule(shrinkDelaySeconds, [self, target, state] {
        if (self && self->m_panel && self->m_client->notchState() == state)
            self->m_panel->setFrame(target);
    });
}

void NotchWindowController::followFullscreen()
{
    // A video or a presentation owns its screen: the panel, kept above every window, would sit on it.
    const bool aside = m_fullscreen && m_fullscreen->isFullscreenOver(m_panel->windowHandle());
    if (aside == m_panel->isSteppedAside())
        return;
    m_panel->setSteppedAside(aside);
    Q_EMIT steppedAsideChanged();
    if (aside) {
        m_logger.info(QStringLiteral("A fullscreen window is active: the notch panel stays out of its way."));
        return;
    }
    m_logger.info(QStringLiteral("No fullscreen window is active any more: the notch panel shows again."));
    m_panel->orderFront();
    applyPanelLayout(m_client->notchState());
}

void NotchWindowController::installDismissMonitors()
{
    // A monitor the platform refuses simply stays off; Escape still works then.
    if (m_clickMonitor)
        m_clickMonitor->start();
    m_escapeFilter->setEnabled(true);
    m_dismissMonitorsInstalled = true;
}

void NotchWindowController::removeDismissMonitors()
{
    m_outsideCollapseTask.cancel();
    if (m_clickMonitor)
        m_clickMonitor->stop();
    m_escapeFilter->setEnabled(false);
    m_dismissMonitorsInstalled = false;
}

void NotchWindowController::collapseAfterOutsideClick()
{
    // The monitor reports only presses outside the program's windows (the panel's margin, where clicks
    // pass through, is outside).
    if (!m_panel || !m_dismissMonitorsInstalled)
        return;
    QPointer<NotchWindowController> self(this);
    m_outsideCollapseTask.cancel();
    m_outsideCollapseTask = m_scheduler->schedule(outsideClickGraceSeconds, [self] {
        if (self && self->m_dismissMonitorsInstalled)
            self->m_client->collapseFromOutsideInteraction();
    });
}

void NotchWindowController::keepOpenForOwnInteraction()
{
    m_outsideCollapseTask.cancel();
}

} // namespace tidewick
