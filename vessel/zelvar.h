// The Zelvar: a small canard aircraft with a pusher propeller, a retractable
// nose gear, fixed main wheels and a hinged canopy.
//
// Each Zelvar object holds its own flight state, so several Zelvars in one
// simulation fly independently. What the module shares between vessels is
// only what cannot differ between them: the mesh templates
// (vessel_meshes.h), the shared animation transform records, the airfoil
// step constants and the sound library binding.
#pragma once

#include <cstdint>
#include <memory>

#include "orbiter/vessel_api.h"

class Zelvar final : public VESSEL2 {
 public:
  Zelvar(OBJHANDLE vessel, int flight_model);
  // The host keeps the address of canopy_pos: the object never moves.
  Zelvar(const Zelvar&) = delete;
  Zelvar& operator=(const Zelvar&) = delete;

  void clbkSetClassCaps(FILEHANDLE config) override;
  void clbkPostCreation() override;
  void clbkPostStep(double simt, double simdt, double mjd) override;
  int clbkConsumeBufferedKey(DWORD key, bool down, char* kstate) override;
  bool clbkLoadVC(int id) override;

 private:
  struct AnimationSpec;
  static const AnimationSpec kAnimations[];

  // Construction (animation_set.cpp).
  void DefineAnimations();
  void AddAnimation(const AnimationSpec& animation);

  // The per-step sequence, one function per step, in the order
  // clbkPostStep runs them.
  void ApplyFlightEnvelope() const;                    // flight_envelope.cpp
  void ApplyGroundSteering() const;                    // ground_handling.cpp
  void PlaceTouchdownPoints() const;                   // landing_gear.cpp
  void UpdateStartCue(double step_airspeed);           // propeller.cpp
  void SpinMainWheels(double step_airspeed);           // ground_handling.cpp
  void MoveNoseGear();                                 // landing_gear.cpp
  void SteerNoseWheel(double step_airspeed);           // ground_handling.cpp
  void MoveCanopy();                                   // canopy.cpp
  void ShowPropellerMesh(double step_airspeed) const;  // propeller.cpp
  void SpinPropeller();                                // propeller.cpp
  void HoldGroupScale() const;                         // propeller.cpp
  void SetInstruments();                               // instruments.cpp
  void CarryOutRefuel();                               // refuel.cpp
  void SetAltimeter();                                 // instruments.cpp

  // Animation numbers, set once by DefineAnimations.
  UINT anim_wheels = 0;
  UINT anim_nose_gear = 0;
  UINT anim_group_scale = 0;
  UINT anim_canopy = 0;
  UINT anim_rudder = 0;
  UINT anim_elevator = 0;
  UINT anim_aileron_left = 0;
  UINT anim_aileron_right = 0;
  UINT anim_prop = 0;
  UINT anim_alt_hundreds = 0;
  UINT anim_alt_thousands = 0;
  UINT anim_pitch_gauge = 0;
  UINT anim_compass = 0;
  UINT anim_airspeed = 0;
  UINT anim_horizon_bank = 0;
  UINT anim_horizon_pitch = 0;
  UINT anim_throttle = 0;
  UINT anim_nose_steer = 0;
  // The horizon pitch component is the child of this vessel's own roll
  // component, so its record cannot be shared between vessels.
  std::unique_ptr<GroupRotation> horizon_pitch_rotation;

  // Sound ID from the sound library; -1 while the vessel has no sound.
  int sound_id = -1;

  THRUSTER_HANDLE th_main = nullptr;

  // Nose gear: 0 idle, 1 raising, 2 lowering; 0.0 down .. 1.0 up.
  std::int32_t gear_status = 0;
  double gear_pos = 0.0;
  // Canopy: 0 idle, 1 opening, 2 closing; 0.0 closed .. 1.0 open.
  std::int32_t canopy_status = 0;
  double canopy_pos = 0.0;
  // 1.0 while a refuel waits for the next step.
  double refuel_request = 0.0;

  double wheel_rot = 0.0;
  double nose_steer_state = 0.0;

  double prop_rot = 0.0;
  double prop_turning = 0.0;
  double start_cue_armed = 0.0;
  double start_cue_played = 0.0;

  double alt_hundreds_turns = 0.0;
  double alt_thousands_turns = 0.0;
  double focus_heading = 0.0;
};
