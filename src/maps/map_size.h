// Side of every 512 x 512 map; the grid itself is shared ground (math/).
#pragma once

#include "math/map_grid.h"
