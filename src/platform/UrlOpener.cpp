/*
 * Passes addresses to QDesktopServices and drops the success flag it returns.
 */
#include "platform/UrlOpener.h"

#include <QDesktopServices>

namespace tidewick {

UrlOpener::~UrlOpener() = default;

void UrlOpener::open(const QUrl& url)
{
    QDesktopServices::openUrl(url);
}

} // namespace tidewick
