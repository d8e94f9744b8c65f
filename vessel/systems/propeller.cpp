// The pusher propeller: start sound, sharp or blurred mesh, rotation.
#include "vessel/systems/propeller.h"

#include "sound/vessel_sounds.h"
#include "vessel/vessel_meshes.h"
#include "vessel/zelvar.h"

namespace {

constexpr double kStartCueArmAbove = 0.333;   // m/s
constexpr double kStartCuePlayBelow = 0.555;  // m/s
constexpr double kBlurAbove = 1.0;            // m/s
constexpr double kEngineRunningLevel = 0.1;
constexpr double kPropellerStopAirspeed = 0.1;  // m/s
constexpr double kWindmillAirspeed = 0.33;      // m/s
constexpr double kPropellerIncrement = 0.1;     // per step

}  // namespace

// Plays the start sound once as the aircraft begins to roll: when a step
// finds the airspeed just above walking pace, and not again until it has
// been back at rest.
void Zelvar::UpdateStartCue(double step_airspeed) {
  if (step_airspeed <= kStartCueArmAbove) start_cue_armed = 0.0;
  if (step_airspeed > kStartCueArmAbove) start_cue_armed = 1.0;
  if (step_airspeed <= kStartCueArmAbove && start_cue_played == 1.0) {
    start_cue_played = 0.0;
  }
  if (step_airspeed < kStartCuePlayBelow && start_cue_armed == 1.0 &&
      start_cue_played == 0.0) {
    PlayStartSound(sound_id);
    start_cue_played = 1.0;
  }
}

void Zelvar::ShowPropellerMesh(double step_airspeed) const {
  const UINT index =
      step_airspeed > kBlurAbove
          ? InsertMesh(mesh_prop_blurred, kPropellerMeshIndex,
                       &kBlurredPropellerOffset)
          : InsertMesh(mesh_prop, kPropellerMeshIndex, &kSharpPropellerOffset);
  SetMeshVisibilityMode(index, MESHVIS_ALWAYS);
}

// Turns while the engine runs or the airflow drives it, with hysteresis
// between the two thresholds; drawn at rest with the engine off and the
// aircraft almost still.
void Zelvar::SpinPropeller() {
  if (GetThrusterLevel(th_main) >= kEngineRunningLevel) prop_turning = 1.0;
  if (GetThrusterLevel(th_main) < kEngineRunningLevel &&
      GetAirspeed() <= kPropellerStopAirspeed) {
    prop_turning = 0.0;
  }
  bool turn = prop_turning == 1.0;
  if (GetAirspeed() > kWindmillAirspeed) {
    prop_turning = 1.0;
    turn = true;
  }
  if (turn) {
    if (prop_rot > 1.0) prop_rot = 0.0;
    prop_rot += kPropellerIncrement;
    SetAnimation(anim_prop, prop_rot);
  }
  if (GetThrusterLevel(th_main) == 0.0 && GetAirspeed() <= kWindmillAirspeed) {
    SetAnimation(anim_prop, 0.0);
  }
}

void Zelvar::HoldGroupScale() const { SetAnimation(anim_group_scale, 1.0); }
