#include <augur/geometry.h>

// Spose_cov::cov_dist is defined inline in the header.
