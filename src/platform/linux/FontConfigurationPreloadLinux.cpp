#include "platform/FontConfigurationPreload.h"

#include <fontconfig/fontconfig.h>

namespace tidewick {

// Qt's font database on Linux is fontconfig's, and its first use initialises fontconfig's default
// configuration, shared by the whole process; initialised here first, Qt's own call returns at once.
FontConfigurationPreload::FontConfigurationPreload()
    : m_worker([] { FcInit(); })
{ }

FontConfigurationPreload::~FontConfigurationPreload()
{
    wait();
}

void FontConfigurationPreload::wait()
{
    if (m_worker.joinable())
        m_worker.join();
}

} // namespace tidewick
