#pragma once

// GoogleTest printers for the keychain's values, so a failed comparison shows texts and descriptions.

#include "settings/KeychainError.h"

#include <QByteArray>
#include <QString>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QByteArray& bytes, std::ostream* os)
{
    *os << "bytes " << bytes.toHex(' ').toStdString();
}

namespace tidewick {

inline void PrintTo(const KeychainError& error, std::ostream* os)
{
    *os << error.description().toStdString();
}

} // namespace tidewick
