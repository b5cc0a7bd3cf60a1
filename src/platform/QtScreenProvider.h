#pragma once

// The screens Qt knows (QGuiApplication/QScreen), turned into y-up measurements. Desktop screens
// have no camera housing, so every screen reports a zero top inset and no areas beside it.

#include "platform/ScreenProvider.h"

class QScreen;

namespace tidewick {

class QtScreenProvider : public ScreenProvider
{
    Q_OBJECT

public:
    /// Follows QGuiApplication's screens from now on; needs a QGuiApplication.
    explicit QtScreenProvider(QObject* parent = nullptr);

    QList<ScreenInfo> screens() const override;
    std::optional<qsizetype> primaryScreenIndex() const override;
    QRectF primaryScreenQtGeometry() const override;
    QPointF pointerLocation() const override;

private:
    void watchScreen(QScreen* screen);
};

} // namespace tidewick
