#pragma once

// GoogleTest printers for the keychain's values, so a failed comparison shows texts and descriptions.

#include "settings/KeychainError.h"

#include "support/QtPrinters.h"

#include <ostream>

namespace tidewick {

inline void PrintTo(const KeychainError& error, std::ostream* os)
{
    *os << error.description().toStdString();
}

} // namespace tidewick
