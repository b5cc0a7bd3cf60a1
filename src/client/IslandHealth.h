#pragma once

// How one island's last poll went: when, and when it failed, the failure twice over: as the log tells
// it and as the person reads it.

#include "client/FailureMessage.h"
#include "core/TimePoint.h"

#include <QMetaType>
#include <QString>

#include <optional>

namespace tidewick {

struct IslandHealth
{
    TimePoint at;
    /// The failure's technical description, as logged; no value when the island answered.
    std::optional<QString> failure;
    /// What the failure means and what to do next (empty when the island answered).
    FailureMessage message;

    bool isFailing() const { return failure.has_value(); }
    bool operator==(const IslandHealth&) const = default;
};

} // namespace tidewick

Q_DECLARE_METATYPE(tidewick::IslandHealth)
