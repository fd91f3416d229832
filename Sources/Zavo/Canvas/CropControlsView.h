#pragma once

// The crop bar lives with the other property controls; the canvas creates and refreshes it.
#include "Properties/CropControlsView.h"
