#include "platform/PreferenceDomain.h"

namespace tidewick {

// Out of line so the interface's vtable lives in one object file.
PreferenceDomain::~PreferenceDomain() = default;

} // namespace tidewick
