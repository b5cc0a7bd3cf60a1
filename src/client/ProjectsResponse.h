#pragma once

// Decoding of the account's project list, the source of the islands the settings window imports.

#include "core/DiscoveredPostHogProject.h"
#include "core/Result.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace tidewick {

/// One page of the project list.
struct ProjectsPage
{
    QList<DiscoveredPostHogProject> projects;
    /// The link to the following page as the service wrote it; none on the last page.
    std::optional<QString> next;
};

/// The projects of a 2xx answer in the order given, with the 64-bit integer id written in decimal, and
/// the answer's "next" link, or the decoder's description of the fault; a single item without a string
/// "name" fails the whole answer, and so does a "next" that is neither text nor null.
Result<ProjectsPage, QString> decodeProjectsResponse(const QByteArray& body);

} // namespace tidewick
