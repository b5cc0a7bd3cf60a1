/*
 * Supplies PrintTo overloads that GoogleTest finds by argument-dependent lookup, so they have to
 * stay in the namespace of the types they print.
 */
#pragma once

// GoogleTest printers for the wire types, so a failed comparison shows cells and errors as text.

#include "client/FetchError.h"
#include "client/HogQLCell.h"
#include "client/PostHogClientError.h"

#include "core/CorePrinters.h"

#include <ostream>

namespace tidewick {

inline void PrintTo(const HogQLCell& cell, std::ostream* os)
{
    // Indexed by the numeric value of the kind, so the order must match the declaration of
    // HogQLCell::Kind; a new kind needs a name here and a case below.
    static const char* const names[] = {"string", "integer", "floating", "boolean", "null"};
    *os << names[static_cast<int>(cell.kind())];
    switch (cell.kind()) {
    case HogQLCell::Kind::string:
        *os << "(\"" << cell.stringPayload().toStdString() << "\")";
        break;
    case HogQLCell::Kind::integer:
        *os << '(' << cell.integerPayload() << ')';
        break;
    case HogQLCell::Kind::floating:
        *os << '(' << cell.stringValue()->toStdString() << ')';
        break;
    case HogQLCell::Kind::boolean:
        *os << '(' << (cell.booleanPayload() ? "true" : "false") << ')';
        break;
    // The name already says everything, so a null cell prints without parentheses.
    case HogQLCell::Kind::null:
        break;
    }
}

inline void PrintTo(const PostHogClientError& error, std::ostream* os)
{
    *os << error.description().toStdString();
}

// The kind is printed as its number beside the description, which keeps apart two errors that
// share a text.
inline void PrintTo(const FetchError& error, std::ostream* os)
{
    *os << "FetchError(" << static_cast<int>(error.kind()) << ", " << error.description().toStdString() << ')';
}

} // namespace tidewick
