// Host runtime back end.
//
// The host functions that vessel modules call (orbiter_api.h, vessel_api.h)
// are defined in the host runtime library, liborbiter_host. The runtime does
// nothing by itself: it forwards every call, unchanged, to the back end that
// the host program has installed. A host program - a flight simulator, a
// test that records calls, a validator - implements HostBackend, installs it
// with InstallHostBackend before it loads any module, and from then on sees
// every host call the modules make.
//
// Contract
// - Install before loading a module: a module calls InitLib while it loads.
// - Calls arrive on the thread the module was called on: the loader's thread
//   for InitLib, the host's simulation thread for the rest. The runtime adds
//   no locking; a back end driven from one thread needs none.
// - `vessel` is the handle the host passed to ovcInit for the vessel that
//   makes the call; a back end uses it to find its own record of the vessel.
// - Pointers passed in are borrowed for the call, except where a method says
//   the host keeps them (drag factor, transform records, coefficient
//   functions).
// - The defaults below are an inert host: they do nothing and answer zero,
//   false or null (time acceleration 1, InsertMesh the index asked for).
//   The runtime uses them while no back end is installed.
#pragma once

#include "orbiter/vessel_api.h"

namespace orbiter_host {

class HostBackend {
 public:
  virtual ~HostBackend() = default;

  // ---- Library ----
  virtual void InitLib(HINSTANCE /*module*/) {}
  virtual int Date2Int(const char* /*date*/) { return 0; }

  // ---- Vessel construction ----
  // A VESSEL base was constructed for `vessel` (inside ovcInit).
  virtual void VesselConstructed(OBJHANDLE /*vessel*/, int /*flight_model*/) {}
  virtual int GetFlightModel(OBJHANDLE /*vessel*/) { return 0; }

  // ---- Physical description ----
  virtual void SetSize(OBJHANDLE, double) {}
  virtual void SetEmptyMass(OBJHANDLE, double) {}
  virtual void SetCW(OBJHANDLE, double, double, double, double) {}
  virtual void SetWingAspect(OBJHANDLE, double) {}
  virtual void SetWingEffectiveness(OBJHANDLE, double) {}
  virtual void SetCrossSections(OBJHANDLE, const VECTOR3&) {}
  virtual void SetRotDrag(OBJHANDLE, const VECTOR3&) {}
  virtual void SetPitchMomentScale(OBJHANDLE, double) {}
  virtual void SetBankMomentScale(OBJHANDLE, double) {}
  virtual void SetPMI(OBJHANDLE, const VECTOR3&) {}
  virtual void SetTrimScale(OBJHANDLE, double) {}
  virtual void SetTouchdownPoints(OBJHANDLE, const VECTOR3&, const VECTOR3&,
                                  const VECTOR3&) {}
  virtual void SetCameraOffset(OBJHANDLE, const VECTOR3&) {}
  virtual void SetCameraDefaultDirection(OBJHANDLE, const VECTOR3&) {}
  virtual void SetCameraRotationRange(OBJHANDLE, double, double, double,
                                      double) {}

  // ---- Aerodynamics ----
  // The back end may keep `coefficients` and call it for the vessel's life.
  virtual AIRFOILHANDLE CreateAirfoil(OBJHANDLE, AIRFOIL_ORIENTATION,
                                      const VECTOR3&, AirfoilCoeffFunc, double,
                                      double, double) {
    return nullptr;
  }
  virtual CTRLSURFHANDLE CreateControlSurface(OBJHANDLE, AIRCTRL_TYPE, double,
                                              double, const VECTOR3&, int,
                                              UINT) {
    return nullptr;
  }
  // The back end may keep `drag` and read it for the vessel's life.
  virtual void CreateVariableDragElement(OBJHANDLE, const double* /*drag*/,
                                         double, const VECTOR3&) {}

  // ---- Propulsion ----
  virtual PROPELLANT_HANDLE CreatePropellantResource(OBJHANDLE, double, double,
                                                     double) {
    return nullptr;
  }
  virtual THRUSTER_HANDLE CreateThruster(OBJHANDLE, const VECTOR3&,
                                         const VECTOR3&, double,
                                         PROPELLANT_HANDLE, double, double,
                                         double) {
    return nullptr;
  }
  virtual THGROUP_HANDLE CreateThrusterGroup(OBJHANDLE, const THRUSTER_HANDLE*,
                                             int, THGROUP_TYPE) {
    return nullptr;
  }
  virtual void SetThrusterMax0(OBJHANDLE, THRUSTER_HANDLE, double) {}
  virtual double GetThrusterLevel(OBJHANDLE, THRUSTER_HANDLE) { return 0.0; }
  virtual void SetFuelMass(OBJHANDLE, double) {}
  virtual void AddForce(OBJHANDLE, const VECTOR3& /*force*/,
                        const VECTOR3& /*point*/) {}

  // ---- Meshes ----
  virtual MESHHANDLE LoadMeshGlobal(const char* /*name*/) { return nullptr; }
  virtual UINT AddMesh(OBJHANDLE, MESHHANDLE, const VECTOR3* /*offset*/) {
    return 0;
  }
  virtual UINT InsertMesh(OBJHANDLE, MESHHANDLE, UINT index,
                          const VECTOR3* /*offset*/) {
    return index;
  }
  virtual void SetMeshVisibilityMode(OBJHANDLE, UINT, WORD) {}

  // ---- Animations ----
  // The back end may keep `transform` for the vessel's life.
  virtual UINT CreateAnimation(OBJHANDLE, double) { return 0; }
  virtual ANIMATIONCOMPONENT_HANDLE AddAnimationComponent(
      OBJHANDLE, UINT, double, double, const MGROUP_TRANSFORM* /*transform*/,
      ANIMATIONCOMPONENT_HANDLE) {
    return nullptr;
  }
  virtual bool SetAnimation(OBJHANDLE, UINT, double) { return false; }

  // ---- Flight state ----
  virtual double GetAirspeed(OBJHANDLE) { return 0.0; }
  virtual double GetAltitude(OBJHANDLE) { return 0.0; }
  virtual double GetPitch(OBJHANDLE) { return 0.0; }
  virtual double GetBank(OBJHANDLE) { return 0.0; }
  virtual double GetControlSurfaceLevel(OBJHANDLE, AIRCTRL_TYPE) { return 0.0; }
  virtual bool GroundContact(OBJHANDLE) { return false; }

  // ---- Simulation-wide ----
  virtual double GetTimeAcceleration() { return 1.0; }
  virtual void SetTimeAcceleration(double) {}
  // Writes the focus heading through `heading` (never null).
  virtual int GetFocusHeading(double* /*heading*/) { return 0; }
  virtual double GetInducedDrag(double, double, double) { return 0.0; }
};

// The induced drag coefficient of a wing, cl² / (pi A e), as every back end
// here answers oapiGetInducedDrag; 0 for a wing without span or efficiency.
inline double InducedDragCoefficient(double cl, double aspect_ratio,
                                     double efficiency) {
  const double span_factor = 3.14159265358979 * aspect_ratio * efficiency;
  return span_factor > 0.0 ? cl * cl / span_factor : 0.0;
}

// Installs `backend` as the receiver of every host call (null restores the
// inert default). The runtime does not take ownership; the back end must
// outlive every module call made while it is installed.
OAPIFUNC void InstallHostBackend(HostBackend* backend);

// The back end currently installed (the inert default if none).
OAPIFUNC HostBackend& InstalledHostBackend();

}  // namespace orbiter_host
