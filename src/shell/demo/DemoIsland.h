#pragma once

// One island the demo watches: a name and the service's project id.

#include <QString>

namespace tidewick {

struct DemoIsland
{
    QString name;
    QString projectId;
};

} // namespace tidewick
