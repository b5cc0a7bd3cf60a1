#pragma once

// What the notch panel's window and its content share: the current notch measurement, written by the
// window controller and read by the notch view, which sizes its content from it; and the view's input
// shape, written by the view (it alone knows where its container is) and applied by the controller to
// the window, so the pointer reaches the panel only over the container.

#include "core/NotchGeometry.h"

#include <QObject>
#include <QRegion>

namespace tidewick {

class NotchWindowModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(tidewick::NotchGeometry geometry READ geometry WRITE setGeometry NOTIFY geometryChanged)
    Q_PROPERTY(QRegion inputShape READ inputShape WRITE setInputShape NOTIFY inputShapeChanged)

public:
    /// A model holding the fallback geometry.
    explicit NotchWindowModel(QObject* parent = nullptr);

    /// The current measurement.
    NotchGeometry geometry() const { return m_geometry; }

    /// Stores `geometry`; observers hear of it only when some field differs from the current value.
    void setGeometry(const NotchGeometry& geometry);

    /// Where the panel's content takes the pointer, in the panel's coordinates; empty until it says.
    QRegion inputShape() const { return m_inputShape; }

    /// Stores `shape`; observers hear of it only when it differs from the current one.
    void setInputShape(const QRegion& shape);

Q_SIGNALS:
    /// The geometry changed in at least one field.
    void geometryChanged();
    /// The content's input shape changed.
    void inputShapeChanged();

private:
    NotchGeometry m_geometry;
    QRegion m_inputShape;
};

} // namespace tidewick
