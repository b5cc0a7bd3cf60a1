/*
 * Checks how the body of a projects reply becomes a list of projects with an optional link to the
 * next page, or an error text. A table of bodies goes through decodeProjectsResponse(), and each
 * row expects either the exact list or a part of the message. A second test follows the link
 * alone.
 */
#include "client/ProjectsResponse.h"

#include "WirePrinters.h"

#include <gtest/gtest.h>

using namespace tidewick;

namespace {

using Projects = QList<DiscoveredPostHogProject>;

DiscoveredPostHogProject project(const char* id, const char* name)
{
    return {QString::fromUtf8(id), QString::fromUtf8(name)};
}

// A row with projects set must decode to exactly that list, in that order. A row with std::nullopt
// must fail, and its errorPart must occur in the message.
struct Case
{
    const char* name;
    QByteArray body;
    std::optional<Projects> projects;
    // Needed in every failing row: a null pointer becomes an empty QString, which any message
    // contains, so the check would prove nothing.
    const char* errorPart = nullptr;
};

TEST(ProjectsResponse, DecodesTheListOrFailsAsAWhole)
{
    // One bad item fails the whole reply: in "null name" the first project is fine, yet no list
    // comes back, and the message names item [1], counted from zero. Ids are read as 64-bit
    // integers, so 9223372036854775807 keeps its last digit, which a double would lose, and one
    // more is an error. Unneeded keys such as "count" are ignored.
    const Case cases[] = {
        {"empty list", R"({"results": []})", Projects {}},
        {"order kept, ids in decimal",
            R"({"count": 3, "next": null, "results": [{"id": 12345, "name": "Shop"}, {"id": 7, "name": "Blog"},
               {"id": 9223372036854775807, "name": "", "api_token": "phc_x"}]})",
            Projects {project("12345", "Shop"), project("7", "Blog"), project("9223372036854775807", "")}},
        {"negative id", R"({"results": [{"id": -3, "name": "Old"}]})", Projects {project("-3", "Old")}},
        {"null name", R"({"results": [{"id": 1, "name": "A"}, {"id": 2, "name": null}]})", std::nullopt,
            "\"results\"[1] has no string \"name\"."},
        {"missing name", R"({"results": [{"id": 1}]})", std::nullopt, "\"name\""},
        {"numeric name", R"({"results": [{"id": 1, "name": 5}]})", std::nullopt, "\"name\""},
        {"missing id", R"({"results": [{"name": "A"}]})", std::nullopt, "\"results\"[0] has no 64-bit integer \"id\"."},
        {"text id", R"({"results": [{"id": "12", "name": "A"}]})", std::nullopt, "\"id\""},
        {"fractional id", R"({"results": [{"id": 1.5, "name": "A"}]})", std::nullopt, "\"id\""},
        {"id past 64 bits", R"({"results": [{"id": 9223372036854775808, "name": "A"}]})", std::nullopt, "\"id\""},
        {"item not an object", R"({"results": [[1, "A"]]})", std::nullopt, "\"results\"[0] is not an object."},
        {"results missing", R"({"count": 0})", std::nullopt, "The key \"results\" is missing."},
        {"results not a list", R"({"results": "none"})", std::nullopt, "\"results\""},
        {"not JSON", "<html>Bad gateway</html>", std::nullopt, "parse error"},
        {"next page as a number", R"({"next": 2, "results": []})", std::nullopt, "\"next\" is not a link."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto decoded = decodeProjectsResponse(c.body);
        if (c.projects) {
            ASSERT_TRUE(decoded.ok()) << decoded.error().toStdString();
            EXPECT_EQ(decoded.value().projects, *c.projects);
        } else {
            ASSERT_FALSE(decoded.ok());
            EXPECT_TRUE(decoded.error().contains(QString::fromUtf8(c.errorPart))) << decoded.error().toStdString();
        }
    }
}

// A null link means the last page. Otherwise the text must come through unchanged, with its query
// string, since offset=50 is what leads to the following projects.
TEST(ProjectsResponse, KeepsTheNextPagesLinkAsWritten)
{
    const auto last = decodeProjectsResponse(R"({"next": null, "results": []})");
    ASSERT_TRUE(last.ok());
    EXPECT_EQ(last.value().next, std::nullopt);
    const auto more = decodeProjectsResponse(
        R"({"next": "https://us.posthog.com/api/projects/?limit=50&offset=50", "results": [{"id": 1, "name": "A"}]})");
    ASSERT_TRUE(more.ok());
    EXPECT_EQ(more.value().next, QStringLiteral("https://us.posthog.com/api/projects/?limit=50&offset=50"));
}

} // namespace
