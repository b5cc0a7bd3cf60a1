#include "platform/LoginItem.h"

namespace tidewick {

// Out of line so the interface's vtable lives in one object file.
LoginItem::~LoginItem() = default;

QString LoginItem::unavailableReason() const
{
    return QStringLiteral("Only an installed Tidewick can start at login.");
}

} // namespace tidewick
