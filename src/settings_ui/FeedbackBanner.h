#pragma once

// The one-line outcome of the last connect-and-import run, shown under the connect button until the next
// run starts. The factories hold the texts of every way a run can end.

#include <QString>

namespace tidewick {

struct FeedbackBanner
{
    bool isError = false;
    QString message;

    /// A successful connection test: "Imported 3 · Connected to 3 islands (12 live)", the import part only
    /// when something was added.
    static FeedbackBanner connected(int addedCount, int islandCount, int eventCount);
    /// A failed connection test, with the error's description as it is.
    static FeedbackBanner testFailed(const QString& description);
    /// Still unconfigured after the project list could not be read.
    static FeedbackBanner importFailed(const QString& description);
    /// Still unconfigured after an account that listed nothing new.
    static FeedbackBanner noProjects();

    bool operator==(const FeedbackBanner&) const = default;
};

} // namespace tidewick
