#include "kinkfit.h"
