#pragma once

// The base of the client's observable parts: one way to assign a member so that observers hear of a
// change, and only of a real one.

#include <QObject>

#include <utility>

namespace tidewick {

class ObservableModel : public QObject
{
public:
    using QObject::QObject;

protected:
    /// Stores `value` in `member` and emits `changed` when it differs from what was there.
    template <typename T, typename Owner>
    void assign(T& member, T value, void (Owner::*changed)())
    {
        if (member == value)
            return;
        member = std::move(value);
        Q_EMIT(static_cast<Owner*>(this)->*changed)();
    }
};

} // namespace tidewick
