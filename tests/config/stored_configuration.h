// The store of the chosen test resources and the configuration read from it, as the driver holds them.
#pragma once

#include "config/configuration.h"
#include "config/resource_manager.h"
#include "format/resource_ids.h"

struct StoredConfiguration {
    ResourceManager store{format::resourceType, format::configurationId, format::archiveId};
    Configuration config = readConfiguration(store);
};
