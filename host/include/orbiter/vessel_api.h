// Host interface: the vessel classes and the mesh-group transform records.
//
// A vessel module exports
//   VESSEL* ovcInit(OBJHANDLE vessel, int flight_model);
//   void    ovcExit(VESSEL* vessel);
// The host calls ovcInit once for each vessel of the module's class; the
// module returns an object of a class derived from VESSEL2 (the host converts
// the pointer with static_cast<VESSEL2*>). The host owns that object until it
// passes it back to ovcExit, which destroys it.
//
// Callback order for one vessel: constructor (inside ovcInit),
// clbkSetClassCaps, clbkPostCreation, then any number of clbkPostStep,
// clbkConsumeBufferedKey and clbkLoadVC, then ovcExit. All on the host's
// simulation thread, one call at a time.
//
// The VESSEL methods are host operations on this one vessel: they take effect
// from the call on and the module never needs to test their results.
#pragma once

#include "orbiter/orbiter_api.h"

// ---- Mesh-group transform records ----

// A transform of some groups of one of the vessel's meshes, handed to the
// host by AddAnimationComponent. The module constructs and owns the record;
// the host reads it, never changes or deletes it, and keeps the pointer for
// the vessel's life, so the record must live at least that long.
class OAPIFUNC MGROUP_TRANSFORM {
 public:
  enum TYPE { ROTATE = 1, TRANSLATE = 2, SCALE = 3 };

  // The record's kind: tells the host which of the classes below it is.
  virtual TYPE Type() const = 0;

  UINT mesh;        // mesh index, as AddMesh returned it
  const UINT* grp;  // group numbers in that mesh; never changed
  UINT ngrp;        // number of entries in grp

 protected:
  MGROUP_TRANSFORM(UINT mesh_index, const UINT* groups, UINT group_count)
      : mesh(mesh_index), grp(groups), ngrp(group_count) {}
  // Never destroyed through the base.
  ~MGROUP_TRANSFORM() = default;
  MGROUP_TRANSFORM(const MGROUP_TRANSFORM&) = default;
  MGROUP_TRANSFORM& operator=(const MGROUP_TRANSFORM&) = default;
};

// Kind 1: rotation of the groups by `angle` radians about `axis` through
// `ref` (mesh frame, metres) over the component's state range. The host uses
// the axis as given; it need not be of unit length.
class OAPIFUNC GroupRotation final : public MGROUP_TRANSFORM {
 public:
  GroupRotation(UINT mesh_index, const UINT* groups, UINT group_count,
                const VECTOR3& reference, const VECTOR3& rotation_axis,
                float angle_rad)
      : MGROUP_TRANSFORM(mesh_index, groups, group_count),
        ref(reference),
        axis(rotation_axis),
        angle(angle_rad) {}
  TYPE Type() const override { return ROTATE; }

  VECTOR3 ref;
  VECTOR3 axis;
  float angle;
};

// Kind 2: translation of the groups by `shift` (mesh frame, metres).
class OAPIFUNC GroupTranslation final : public MGROUP_TRANSFORM {
 public:
  GroupTranslation(UINT mesh_index, const UINT* groups, UINT group_count,
                   const VECTOR3& translation)
      : MGROUP_TRANSFORM(mesh_index, groups, group_count), shift(translation) {}
  TYPE Type() const override { return TRANSLATE; }

  VECTOR3 shift;
};

// Kind 3: scaling of the groups by `scale` per axis about `ref`.
class OAPIFUNC GroupScale final : public MGROUP_TRANSFORM {
 public:
  GroupScale(UINT mesh_index, const UINT* groups, UINT group_count,
             const VECTOR3& reference, const VECTOR3& factors)
      : MGROUP_TRANSFORM(mesh_index, groups, group_count),
        ref(reference),
        scale(factors) {}
  TYPE Type() const override { return SCALE; }

  VECTOR3 ref;
  VECTOR3 scale;
};

// ---- VESSEL ----

// The host's interface to one vessel. It has no virtual destructor: a module
// destroys its objects through their own class.
class OAPIFUNC VESSEL {
 public:
  VESSEL(OBJHANDLE vessel, int flight_model = 1);
  VESSEL(const VESSEL&) = delete;
  VESSEL& operator=(const VESSEL&) = delete;

  // The handle the host passed to ovcInit for this vessel.
  OBJHANDLE GetHandle() const;
  // The flight model the host runs: 0 easy, 1 or more realistic.
  int GetFlightModel() const;

  // Physical description. Each setting applies from the call on.
  void SetSize(double radius_m) const;
  void SetEmptyMass(double mass_kg) const;
  // Drag coefficients for flow along +z, -z, x and y.
  void SetCW(double cw_z_pos, double cw_z_neg, double cw_x, double cw_y) const;
  void SetWingAspect(double aspect_ratio) const;
  void SetWingEffectiveness(double effectiveness) const;
  void SetCrossSections(const VECTOR3& cross_sections_m2) const;
  void SetRotDrag(const VECTOR3& rotation_drag) const;
  void SetPitchMomentScale(double scale) const;
  void SetBankMomentScale(double scale) const;
  void SetPMI(const VECTOR3& principal_moments_m2) const;
  void SetTrimScale(double scale) const;
  // The three points on which the vessel rests on the ground: nose first,
  // then left and right. Read at the call; not kept.
  void SetTouchdownPoints(const VECTOR3& p1, const VECTOR3& p2,
                          const VECTOR3& p3) const;

  // Camera inside the vessel.
  void SetCameraOffset(const VECTOR3& offset_m) const;
  void SetCameraDefaultDirection(const VECTOR3& direction) const;
  // Limits (radians) of the camera's turn: left, right, up, down.
  void SetCameraRotationRange(double left, double right, double up,
                              double down) const;

  // Aerodynamics. The host calls `coefficients` while it computes forces.
  AIRFOILHANDLE CreateAirfoil(AIRFOIL_ORIENTATION orientation,
                              const VECTOR3& reference_point,
                              AirfoilCoeffFunc coefficients, double chord_m,
                              double area_m2, double aspect_ratio) const;
  // A control surface whose deflection the host shows through animation
  // number `anim` (0 none is not special: every number is an animation).
  CTRLSURFHANDLE CreateControlSurface(AIRCTRL_TYPE type, double area_m2,
                                      double dcl,
                                      const VECTOR3& reference_point, int axis,
                                      UINT anim) const;
  // A drag element whose factor the host reads through `drag` whenever it
  // computes forces, from this call until the vessel is destroyed. The
  // double must therefore stay at this address for the vessel's life.
  void CreateVariableDragElement(const double* drag, double factor,
                                 const VECTOR3& reference_point) const;

  // Propulsion. A negative initial mass fills the tank.
  PROPELLANT_HANDLE CreatePropellantResource(double max_mass_kg,
                                             double mass_kg = -1.0,
                                             double efficiency = 1.0) const;
  THRUSTER_HANDLE CreateThruster(const VECTOR3& position,
                                 const VECTOR3& direction, double max_thrust0,
                                 PROPELLANT_HANDLE propellant, double isp0,
                                 double isp_ref = 0.0,
                                 double p_ref = 101400.0) const;
  // Groups `count` thrusters, read from `thrusters` at the call.
  THGROUP_HANDLE CreateThrusterGroup(const THRUSTER_HANDLE* thrusters,
                                     int count, THGROUP_TYPE type) const;
  void SetThrusterMax0(THRUSTER_HANDLE thruster, double max_thrust0) const;
  // Current level of `thruster`, 0..1.
  double GetThrusterLevel(THRUSTER_HANDLE thruster) const;
  void SetFuelMass(double mass_kg) const;
  // Adds `force` (newtons, vessel frame) acting at `point` for this step.
  void AddForce(const VECTOR3& force, const VECTOR3& point) const;

  // Meshes. AddMesh appends and returns the new index (0, 1, 2, ...);
  // InsertMesh puts a mesh at `index`, replacing the one there, and returns
  // the index. `offset` may be null (no offset) and is read at the call.
  UINT AddMesh(MESHHANDLE mesh, const VECTOR3* offset = nullptr) const;
  UINT InsertMesh(MESHHANDLE mesh, UINT index,
                  const VECTOR3* offset = nullptr) const;
  void SetMeshVisibilityMode(UINT index, WORD mode) const;

  // Animations. CreateAnimation returns the new animation's number.
  // AddAnimationComponent adds `transform` over the state range
  // state0..state1, optionally as the child of `parent`, and returns the
  // component's handle; the host keeps `transform` for the vessel's life.
  UINT CreateAnimation(double initial_state) const;
  ANIMATIONCOMPONENT_HANDLE AddAnimationComponent(
      UINT anim, double state0, double state1,
      const MGROUP_TRANSFORM* transform,
      ANIMATIONCOMPONENT_HANDLE parent = nullptr) const;
  bool SetAnimation(UINT anim, double state) const;

  // Flight state, as of the last host step.
  double GetAirspeed() const;  // m/s
  double GetAltitude() const;  // m
  double GetPitch() const;     // rad
  double GetBank() const;      // rad
  // Current level of the control surfaces of `type`, -1..1.
  double GetControlSurfaceLevel(AIRCTRL_TYPE type) const;
  bool GroundContact() const;

 private:
  OBJHANDLE vessel_;
  [[maybe_unused]] int
      flight_model_;  // as constructed; the host answers queries
};

// ---- VESSEL2 ----

// The callback interface. Every callback has a host default that does
// nothing (and consumes no key, loads no cockpit); a module overrides those
// it needs. Like VESSEL it has no virtual destructor.
class OAPIFUNC VESSEL2 : public VESSEL {
 public:
  VESSEL2(OBJHANDLE vessel, int flight_model = 1);

  // Once, right after construction: the vessel's physical description.
  // `config` is the class configuration file; it may be null.
  virtual void clbkSetClassCaps(FILEHANDLE config);
  // Scenario state; the defaults write and read the host's own items only.
  virtual void clbkSaveState(FILEHANDLE scenario);
  virtual void clbkLoadStateEx(FILEHANDLE scenario, void* status);
  // Once, after clbkSetClassCaps and before the first step.
  virtual void clbkPostCreation();
  // Before and after each simulation step: simulation time, step length
  // (seconds) and modified Julian date.
  virtual void clbkPreStep(double simt, double simdt, double mjd);
  virtual void clbkPostStep(double simt, double simdt, double mjd);
  // A buffered key event: `down` is true on key-down and false on key-up;
  // `kstate` is the keyboard-state table (256 entries, read-only).
  // Returns 1 when the vessel consumed the key, 0 to let the host have it.
  virtual int clbkConsumeBufferedKey(DWORD key, bool down, char* kstate);
  // Cockpit views. clbkLoadVC returns true when the vessel supports the
  // virtual cockpit view `id`.
  virtual bool clbkLoadGenericCockpit();
  virtual bool clbkLoadPanel(int id);
  virtual bool clbkLoadVC(int id);
  virtual bool clbkVCMouseEvent(int id, int event, VECTOR3& p);
  virtual bool clbkVCRedrawEvent(int id, int event, void* surface);
};
