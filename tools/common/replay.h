#pragma once
// Runs the tracker over scans. The only part of the tools that knows the tracker; its
// callers see scans, settings and plain track records.

#include "param_settings.h"
#include "scan.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

struct Track_estimate {
  int id = 0;
  std::uint64_t serial = 0;  // never reused within a run, unlike the id (see track_serials.h)
  double x = 0.0;
  double y = 0.0;
  double cov_xx = 0.0;
  double cov_yy = 0.0;
  double cov_xy = 0.0;
  double probability = 0.0;
};

// The confirmed tracks after one scan.
struct Track_frame {
  double time = 0.0;
  std::vector<Track_estimate> tracks;
};

// Names and ranges are those of the tracker's parameter table (<parameters.h>). Throws
// Input_error at the setting's source and line for an unknown name or a value out of range,
// and at the last setting involved when values are refused together.
void check_params(const std::vector<Param_setting>& settings);

// One quiet tracker, given the settings in order (later ones win) for every track it
// creates, updated once per scan at the scan's time.
std::vector<Track_frame> replay(const std::vector<Scan>& scans,
                                const std::vector<Param_setting>& settings);

// Ids and positions only, one frame per scan.
Sequence positions_of(const std::vector<Track_frame>& frames);

// CSV "time,id,x,y,cov_xx,cov_yy,cov_xy,probability,serial", one row per confirmed track and
// scan.
void write_tracks_csv(std::ostream& out, const std::vector<Track_frame>& frames);
