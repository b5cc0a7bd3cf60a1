/*
 * Holds two independent values whose setters return early on an equal value, so repeated writes
 * notify nobody.
 */
#include "notch/NotchWindowModel.h"

#include "notch/NotchGeometryCalculator.h"

namespace tidewick {

NotchWindowModel::NotchWindowModel(QObject* parent)
    : QObject(parent)
    , m_geometry(NotchGeometryCalculator::fallbackGeometry())
{ }

void NotchWindowModel::setGeometry(const NotchGeometry& geometry)
{
    if (geometry == m_geometry)
        return;
    m_geometry = geometry;
    // Emitted after the store, so a directly connected slot reads the new geometry.
    Q_EMIT geometryChanged();
}

void NotchWindowModel::setInputShape(const QRegion& shape)
{
    if (shape == m_inputShape)
        return;
    m_inputShape = shape;
    Q_EMIT inputShapeChanged();
}

} // namespace tidewick
