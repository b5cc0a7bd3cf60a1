#pragma once

// The one-line outcome of the last connect-and-import run, shown under the connect button until the next
// run starts. The factories hold the texts of every way a run can end.

#include "client/PostHogClientError.h"

#include <QString>

namespace tidewick {

struct FeedbackBanner
{
    bool isError = false;
    QString message {};
    /// The service's own explanation, for a smaller line under the message; may be empty.
    QString detail {};
    /// Connected, but not everything asked for worked: neither a success nor an error.
    bool isWarning = false;

    /// A successful connection test: "Imported 3 · Connected to 3 islands (12 live)", the import part only
    /// when something was added.
    static FeedbackBanner connected(int addedCount, int islandCount, int liveCount);
    /// A connection test that worked after the project list was refused: connected, but nothing imported.
    static FeedbackBanner connectedWithoutImport(int islandCount, int liveCount, const PostHogClientError& importError);
    /// A failed connection test: what failed and what to do next.
    static FeedbackBanner testFailed(const PostHogClientError& error);
    /// Still unconfigured after the project list could not be read.
    static FeedbackBanner importFailed(const PostHogClientError& error);
    /// Still unconfigured after an account that listed nothing new.
    static FeedbackBanner noProjects();

    bool operator==(const FeedbackBanner&) const = default;
};

} // namespace tidewick
