#include "mht.h"
