// Feeds bytes to the project-list decoder; a decoded id must be the decimal text of a 64-bit integer.

#include "client/ProjectsResponse.h"

#include <cstdio>
#include <cstdlib>

using namespace tidewick;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto decoded = decodeProjectsResponse(body);
    if (!decoded)
        return 0;
    for (const auto& project : decoded.value().projects) {
        bool ok = false;
        const qlonglong id = project.id.toLongLong(&ok);
        if (!ok || QString::number(id) != project.id) {
            std::fprintf(stderr, "id is not canonical decimal: %s\n", project.id.toUtf8().constData());
            std::abort();
        }
    }
    return 0;
}
