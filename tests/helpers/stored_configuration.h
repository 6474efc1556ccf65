// The store of the chosen test resources and the configuration read from it, as the driver holds them.
#pragma once

#include "config/configuration.h"
#include "helpers/chosen_resources.h"

struct StoredConfiguration {
    ChosenStore store;
    Configuration config = readConfiguration(store);
};
