// Feeds arbitrary bytes to the decoder of the stored island list. Whatever decodes must survive
// encode → decode unchanged, or a settings round trip would silently alter the user's islands.

#include "core/MonitoredApp.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QString error;
    const std::optional<QList<tidewick::MonitoredApp>> decoded = tidewick::MonitoredApp::decodeList(bytes, &error);
    if (!decoded) {
        if (error.isEmpty()) {
            std::fputs("decoding failed without a reason\n", stderr);
            std::abort();
        }
        return 0;
    }
    const QByteArray encoded = tidewick::MonitoredApp::encodeList(*decoded);
    const std::optional<QList<tidewick::MonitoredApp>> again = tidewick::MonitoredApp::decodeList(encoded, &error);
    if (!again || *again != *decoded) {
        std::fprintf(stderr, "round trip changed the list: %s\n", encoded.constData());
        std::abort();
    }
    // The stored form is canonical: a second encoding must give the same bytes.
    if (tidewick::MonitoredApp::encodeList(*again) != encoded) {
        std::fputs("encoding is not stable\n", stderr);
        std::abort();
    }
    return 0;
}
