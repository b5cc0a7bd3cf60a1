#pragma once

// Decoding of the account's project list, the source of the islands the settings window imports.

#include "core/DiscoveredPostHogProject.h"
#include "core/Result.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace tidewick {

/// The projects of a 2xx answer in the order given, with the 64-bit integer id written in decimal, or
/// the decoder's description of the fault; a single item without a string "name" fails the whole answer.
Result<QList<DiscoveredPostHogProject>, QString> decodeProjectsResponse(const QByteArray& body);

} // namespace tidewick
