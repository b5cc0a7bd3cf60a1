/*
 * Turns the JSON body of a project list into a ProjectsPage or a message naming the first fault.
 * decodeProjectsResponse() checks the document, the results array and the next link, then each
 * item in turn, and gives up the whole page at the first fault, so a caller gets all of its
 * projects or none.
 */
#include "client/ProjectsResponse.h"

#include "client/HogQLResponse.h"

#include <nlohmann/json.hpp>

#include "platform/SafeText.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace tidewick {

namespace {

// A link is an address, not prose: anything longer is not one the service wrote.
constexpr qsizetype longestNextLink = 2048;

// A project's name becomes an island's name, shown in the panel and the settings window.
constexpr qsizetype longestProjectName = 200;

Result<ProjectsPage, QString> failure(const QString& message)
{
    return Result<ProjectsPage, QString>::failure(message);
}

std::optional<std::int64_t> integerId(const nlohmann::json& value)
{
    // The JSON library counts unsigned numbers as integers too, so they are kept out here and
    // range-checked below: 9223372036854775807 passes, one more is refused, and so is 12.0, which
    // is stored as floating point.
    if (value.is_number_integer() && !value.is_number_unsigned())
        return value.get<std::int64_t>();
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return static_cast<std::int64_t>(number);
    }
    return std::nullopt;
}

} // namespace

Result<ProjectsPage, QString> decodeProjectsResponse(const QByteArray& body)
{
    const auto document = parseJsonDocument(body);
    if (!document)
        return failure(document.error());
    const nlohmann::json& root = document.value();
    if (!root.is_object())
        return failure(QStringLiteral("The answer is not a JSON object."));
    const auto results = root.find("results");
    if (results == root.end())
        return failure(QStringLiteral("The key \"results\" is missing."));
    if (!results->is_array())
        return failure(QStringLiteral("\"results\" is not an array of projects."));

    ProjectsPage page;
    // An absent "next" and a null one both mean the last page.
    if (const auto next = root.find("next"); next != root.end() && !next->is_null()) {
        // The length is counted in UTF-8 bytes, and a link of exactly 2048 still passes.
        if (!next->is_string() || next->get_ref<const std::string&>().size() > longestNextLink)
            return failure(QStringLiteral("\"next\" is not a link."));
        page.next = QString::fromStdString(next->get<std::string>());
    }
    QList<DiscoveredPostHogProject>& projects = page.projects;
    projects.reserve(static_cast<qsizetype>(results->size()));
    for (const auto& item : *results) {
        // A faulty item ends the decoding, so the number of projects kept so far is also the
        // position of the current item.
        const qsizetype index = projects.size();
        if (!item.is_object())
            return failure(QStringLiteral("\"results\"[%1] is not an object.").arg(index));
        const auto id = item.find("id");
        const std::optional<std::int64_t> number = id == item.end() ? std::nullopt : integerId(*id);
        if (!number)
            return failure(QStringLiteral("\"results\"[%1] has no 64-bit integer \"id\".").arg(index));
        const auto name = item.find("name");
        if (name == item.end() || !name->is_string())
            return failure(QStringLiteral("\"results\"[%1] has no string \"name\".").arg(index));
        const auto& text = name->get_ref<const std::string&>();
        // A UTF-8 character takes at most 4 bytes, so the first 800 bytes are enough for 200
        // characters, and a huge name is not converted whole.
        projects.append(DiscoveredPostHogProject {QString::number(*number),
            oneLine(QString::fromUtf8(text.data(),
                        static_cast<qsizetype>(std::min<std::size_t>(text.size(), 4 * longestProjectName))),
                longestProjectName)});
    }
    return Result<ProjectsPage, QString>::success(std::move(page));
}

} // namespace tidewick
