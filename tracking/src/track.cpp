#include "track.h"
