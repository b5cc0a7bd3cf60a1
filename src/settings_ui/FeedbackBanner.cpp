#include "settings_ui/FeedbackBanner.h"

namespace tidewick {

FeedbackBanner FeedbackBanner::connected(int addedCount, int islandCount, int eventCount)
{
    QString message;
    if (addedCount >= 1)
        message += QStringLiteral("Imported ") + QString::number(addedCount) + QStringLiteral(" · ");
    message += QStringLiteral("Connected to ") + QString::number(islandCount) + QStringLiteral(" island");
    if (islandCount != 1)
        message += QLatin1Char('s');
    message += QStringLiteral(" (") + QString::number(eventCount) + QStringLiteral(" live)");
    return {false, message};
}

FeedbackBanner FeedbackBanner::testFailed(const QString& description)
{
    return {true, description};
}

FeedbackBanner FeedbackBanner::importFailed(const QString& description)
{
    return {true,
        QStringLiteral("Could not auto-import projects (") + description
            + QStringLiteral("). Add `project:read` scope or add an island manually.")};
}

FeedbackBanner FeedbackBanner::noProjects()
{
    return {false, QStringLiteral("No projects found on this account. Add an island manually in the Islands tab.")};
}

} // namespace tidewick
