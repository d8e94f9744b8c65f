// The flight host's back end: every host call a vessel module makes lands
// here. It keeps each vessel's description as the module declares it,
// answers the module's queries from the simulated state, and advances the
// vessels through time.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "flight_host/physics/simulated_vessel.h"
#include "orbiter/host_backend.h"

namespace flight_host {

// Receives each HostBackend call a vessel module makes and routes it by OBJHANDLE. An OBJHANDLE is
// the address of a SimulatedVessel held in vessels_, so a handle means something only after
// AddVessel and HandleOf have produced it. The declaring calls match, field by field, what a
// vessel's Description keeps. Focus, time acceleration and loaded mesh templates are held once
// here for all vessels, not per vessel.
class PhysicsBackend final : public orbiter_host::HostBackend {
 public:
  // A new vessel, owned by the back end; its handle goes to ovcInit.
  SimulatedVessel& AddVessel(const std::string& name);
  void RemoveVessel(OBJHANDLE handle);
  // A handle is just the vessel's address. It stays valid while the vessel lives because vessels_
  // holds unique_ptrs: growing the vector moves the pointers, never the vessels themselves.
  static OBJHANDLE HandleOf(SimulatedVessel& vessel) {
    return reinterpret_cast<OBJHANDLE>(&vessel);
  }
  // The vessel behind a handle, or null for a handle this host never gave.
  SimulatedVessel* Find(OBJHANDLE handle) const;

  // The vessel whose heading oapiGetFocusHeading reports.
  void set_focus(SimulatedVessel* vessel) { focus_ = vessel; }
  // One value for every vessel, starting at 1.0.
  double time_acceleration() const { return time_acceleration_; }
  void set_time_acceleration(double acceleration) {
    time_acceleration_ = acceleration;
  }
  // The names of the mesh templates loaded so far, by handle.
  const std::string& MeshName(MESHHANDLE mesh) const;

  // ---- HostBackend ----
  int Date2Int(const char* date) override;
  void VesselConstructed(OBJHANDLE vessel, int flight_model) override;
  int GetFlightModel(OBJHANDLE vessel) override;
  void SetSize(OBJHANDLE, double) override;
  void SetEmptyMass(OBJHANDLE, double) override;
  // Four coefficients, as Description::cw keeps them: motion along +z, -z, x and y.
  void SetCW(OBJHANDLE, double, double, double, double) override;
  void SetWingAspect(OBJHANDLE, double) override;
  void SetWingEffectiveness(OBJHANDLE, double) override;
  void SetCrossSections(OBJHANDLE, const VECTOR3&) override;
  void SetRotDrag(OBJHANDLE, const VECTOR3&) override;
  void SetPitchMomentScale(OBJHANDLE, double) override;
  void SetBankMomentScale(OBJHANDLE, double) override;
  void SetPMI(OBJHANDLE, const VECTOR3&) override;
  void SetTrimScale(OBJHANDLE, double) override;
  // Three points, matching Description's fixed touchdown array. The lowest height each point has
  // been given is kept apart in touchdown_lowest_y.
  void SetTouchdownPoints(OBJHANDLE, const VECTOR3&, const VECTOR3&,
                          const VECTOR3&) override;
  void SetCameraOffset(OBJHANDLE, const VECTOR3&) override;
  void SetCameraDefaultDirection(OBJHANDLE, const VECTOR3&) override;
  void SetCameraRotationRange(OBJHANDLE, double, double, double,
                              double) override;
  // The handles returned by this and the following Create calls point into Description's deques. A
  // deque never moves an element on push_back, so a handle the module holds stays valid as more
  // parts are added.
  AIRFOILHANDLE CreateAirfoil(OBJHANDLE, AIRFOIL_ORIENTATION, const VECTOR3&,
                              AirfoilCoeffFunc, double, double,
                              double) override;
  CTRLSURFHANDLE CreateControlSurface(OBJHANDLE, AIRCTRL_TYPE, double, double,
                                      const VECTOR3&, int, UINT) override;
  void CreateVariableDragElement(OBJHANDLE, const double*, double,
                                 const VECTOR3&) override;
  PROPELLANT_HANDLE CreatePropellantResource(OBJHANDLE, double, double,
                                             double) override;
  THRUSTER_HANDLE CreateThruster(OBJHANDLE, const VECTOR3&, const VECTOR3&,
                                 double, PROPELLANT_HANDLE, double, double,
                                 double) override;
  // Only thrusters with in_main_group set count toward MaxThrust and ThrustLevel.
  THGROUP_HANDLE CreateThrusterGroup(OBJHANDLE, const THRUSTER_HANDLE*, int,
                                     THGROUP_TYPE) override;
  void SetThrusterMax0(OBJHANDLE, THRUSTER_HANDLE, double) override;
  double GetThrusterLevel(OBJHANDLE, THRUSTER_HANDLE) override;
  void SetFuelMass(OBJHANDLE, double) override;
  void AddForce(OBJHANDLE, const VECTOR3&, const VECTOR3&) override;
  // Takes no vessel, because templates are shared by all vessels; MeshName maps a handle back to
  // the name it was loaded under.
  MESHHANDLE LoadMeshGlobal(const char* name) override;
  UINT AddMesh(OBJHANDLE, MESHHANDLE, const VECTOR3*) override;
  UINT InsertMesh(OBJHANDLE, MESHHANDLE, UINT, const VECTOR3*) override;
  void SetMeshVisibilityMode(OBJHANDLE, UINT, WORD) override;
  UINT CreateAnimation(OBJHANDLE, double) override;
  ANIMATIONCOMPONENT_HANDLE AddAnimationComponent(
      OBJHANDLE, UINT, double, double, const MGROUP_TRANSFORM*,
      ANIMATIONCOMPONENT_HANDLE) override;
  bool SetAnimation(OBJHANDLE, UINT, double) override;
  double GetAirspeed(OBJHANDLE) override;
  double GetAltitude(OBJHANDLE) override;
  double GetPitch(OBJHANDLE) override;
  double GetBank(OBJHANDLE) override;
  double GetControlSurfaceLevel(OBJHANDLE, AIRCTRL_TYPE) override;
  bool GroundContact(OBJHANDLE) override;
  double GetTimeAcceleration() override;
  void SetTimeAcceleration(double) override;
  int GetFocusHeading(double* heading) override;
  double GetInducedDrag(double, double, double) override;

 private:
  Description* DescriptionOf(OBJHANDLE handle) const;

  std::vector<std::unique_ptr<SimulatedVessel>> vessels_;
  // Not owned; null until set_focus names a vessel.
  SimulatedVessel* focus_ = nullptr;
  double time_acceleration_ = 1.0;
  // mesh_ids_ is looked up by name, and mesh_names_ by position.
  std::map<std::string, int> mesh_ids_;
  std::vector<std::string> mesh_names_;
  int components_ = 0;
};

}  // namespace flight_host
