#pragma once
// Where the programs find the trained leg model when they are not told.

#include <string>

namespace legs {

// The installed model next to the running program (PREFIX/share/strider/legs for a program
// in PREFIX/bin, so a moved prefix still works), else the source tree's, for programs run
// from the build tree.
std::string default_model_path();
// The same for the temporal model (Leg_detector's temporal_model).
std::string default_temporal_model_path();

}  // namespace legs
