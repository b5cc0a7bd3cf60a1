/*
 * Turns the counts or the client error of a finished run into a banner. Errors go through
 * FailureMessage::of(): its message becomes part of the banner's sentence, and its detail is
 * carried separately for the smaller line. The flags isError and isWarning are left unset for a
 * plain outcome.
 */
#include "settings_ui/FeedbackBanner.h"

#include "client/FailureMessage.h"

namespace tidewick {

FeedbackBanner FeedbackBanner::connected(int addedCount, int islandCount, int liveCount)
{
    QString message;
    if (addedCount >= 1)
        message += QStringLiteral("Imported ") + QString::number(addedCount) + QStringLiteral(" · ");
    message += QStringLiteral("Connected to ") + QString::number(islandCount) + QStringLiteral(" island");
    // Only exactly one is singular: 0 gives "0 islands", 1 gives "1 island".
    if (islandCount != 1)
        message += QLatin1Char('s');
    message += QStringLiteral(" (") + QString::number(liveCount) + QStringLiteral(" live)");
    return {.message = message};
}

FeedbackBanner FeedbackBanner::connectedWithoutImport(
    int islandCount, int liveCount, const PostHogClientError& importError)
{
    const FailureMessage failure = FailureMessage::of(importError);
    // An added count of 0 leaves out the "Imported" part, so 2 islands with 1 live begin
    // "Connected to 2 islands (1 live), but the project list".
    FeedbackBanner banner = connected(0, islandCount, liveCount);
    banner.message += QStringLiteral(", but the project list could not be read. ") + failure.message;
    banner.detail = failure.detail;
    banner.isWarning = true;
    return banner;
}

FeedbackBanner FeedbackBanner::testFailed(const PostHogClientError& error)
{
    const FailureMessage failure = FailureMessage::of(error);
    // Designated initialisers must keep the order in which the struct declares its fields.
    return {.isError = true, .message = failure.message, .detail = failure.detail};
}

FeedbackBanner FeedbackBanner::importFailed(const PostHogClientError& error)
{
    const FailureMessage failure = FailureMessage::of(error);
    return {.isError = true,
        .message = QStringLiteral("Could not auto-import projects. ") + failure.message
            + QStringLiteral(" Or add an island manually in the Islands tab."),
        .detail = failure.detail};
}

FeedbackBanner FeedbackBanner::noProjects()
{
    return {.message = QStringLiteral("No projects found on this account. Add an island manually in the Islands tab.")};
}

} // namespace tidewick
