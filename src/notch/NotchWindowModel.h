#pragma once

// The observable current notch measurement, shared by the window controller (its only writer) and
// the notch view, which sizes its content from it.

#include "core/NotchGeometry.h"

#include <QObject>

namespace tidewick {

class NotchWindowModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(tidewick::NotchGeometry geometry READ geometry WRITE setGeometry NOTIFY geometryChanged)

public:
    /// A model holding the fallback geometry.
    explicit NotchWindowModel(QObject* parent = nullptr);

    /// The current measurement.
    NotchGeometry geometry() const { return m_geometry; }

    /// Stores `geometry`; observers hear of it only when some field differs from the current value.
    void setGeometry(const NotchGeometry& geometry);

Q_SIGNALS:
    /// The geometry changed in at least one field.
    void geometryChanged();

private:
    NotchGeometry m_geometry;
};

} // namespace tidewick
