#pragma once
// Abstract prediction scene: a set of persons, each able to say where it will be.

#include <augur/geometry.h>

#include <vector>

class Cperson_abstract {
 public:
  virtual ~Cperson_abstract() = default;

  // Pose and position covariance dt after the person's latest observation.
  // Does not change the person.
  virtual Spose_cov pose_cov_propagation(double dt) = 0;
};

class Cscene_abstract {
 public:
  virtual ~Cscene_abstract() = default;

  // Hands in one observation per person seen in the current scan.
  virtual void update_scene(std::vector<SdetectionObservation>& observations) = 0;

  // True and *person set when the scene knows id; false (and *person untouched) otherwise.
  // The person belongs to the scene and stays valid until the next update_scene.
  virtual bool find_person(unsigned int id, Cperson_abstract** person) = 0;
};
