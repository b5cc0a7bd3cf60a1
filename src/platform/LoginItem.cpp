#include "platform/LoginItem.h"

namespace tidewick {

// Out of line so the interface's vtable lives in one object file.
LoginItem::~LoginItem() = default;

} // namespace tidewick
