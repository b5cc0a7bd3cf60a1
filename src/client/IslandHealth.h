#pragma once

// How one island's last poll went: when, and the failure's message when it failed.

#include "core/TimePoint.h"

#include <QMetaType>
#include <QString>

#include <optional>

namespace tidewick {

struct IslandHealth
{
    TimePoint at;
    /// No value when the island answered.
    std::optional<QString> failure;

    bool isFailing() const { return failure.has_value(); }
    bool operator==(const IslandHealth&) const = default;
};

} // namespace tidewick

Q_DECLARE_METATYPE(tidewick::IslandHealth)
