/*
 * Implements the backend that holds the simulated vessels and answers the host's calls for them.
 * Vessels are owned in vessels_ and found by handle with a linear search. Most calls look up the
 * vessel's Description, store what they are given and return quietly when the handle names no
 * vessel. Calls that change the vessel's shape (size, meshes and their offsets and visibility,
 * drag elements, animation components) run Reshaped so that the derived airframe points and
 * contact reach follow. Airfoils, surfaces, tanks, thrusters and groups are handed back as the
 * addresses of their entries, while meshes and animation components get counted numbers.
 */
#include "flight_host/physics/physics_backend.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "common/date_int.h"
#include "flight_host/physics/airframe.h"
#include "flight_host/physics/contact_points.h"

namespace flight_host {
namespace {

// Animation component handles are this base plus a running count, which keeps them apart from mesh
// handles, since those count up from 1.
constexpr std::uintptr_t kFirstComponentHandle = 0x10000000;
// More groups than any mesh has: a count past it is not believed.
constexpr UINT kMaxGroups = 4096;

// The description's shape changed: the airframe's points are derived again.
void Reshaped(Description& d) {
  d.airframe = DeriveAirframe(d);
  d.contact_reach_m = ContactReach(d);
}

}  // namespace

// The vessel lives on the heap behind a unique_ptr, so the returned reference still points at it
// after later additions grow vessels_; only the name is set here.
SimulatedVessel& PhysicsBackend::AddVessel(const std::string& name) {
  vessels_.push_back(std::make_unique<SimulatedVessel>());
  vessels_.back()->name = name;
  return *vessels_.back();
}

void PhysicsBackend::RemoveVessel(OBJHANDLE handle) {
  // The focus is cleared while the vessel it points to still exists; the erase then destroys every
  // vessel with that handle.
  if (focus_ != nullptr && HandleOf(*focus_) == handle) focus_ = nullptr;
  vessels_.erase(
      std::remove_if(vessels_.begin(), vessels_.end(),
                     [&](const auto& v) { return HandleOf(*v) == handle; }),
      vessels_.end());
}

// Linear search by HandleOf, giving nullptr when no vessel has the handle.
SimulatedVessel* PhysicsBackend::Find(OBJHANDLE handle) const {
  for (const auto& v : vessels_) {
    if (HandleOf(*v) == handle) return v.get();
  }
  return nullptr;
}

Description* PhysicsBackend::DescriptionOf(OBJHANDLE handle) const {
  SimulatedVessel* vessel = Find(handle);
  return vessel != nullptr ? &vessel->description : nullptr;
}

// Mesh handles are 1-based indices into mesh_names_, as LoadMeshGlobal hands them out, so zero or
// an id past the end gives the static "?" instead.
const std::string& PhysicsBackend::MeshName(MESHHANDLE mesh) const {
  static const std::string unknown = "?";
  const auto id = reinterpret_cast<std::uintptr_t>(mesh);
  return id >= 1 && id <= mesh_names_.size() ? mesh_names_[id - 1] : unknown;
}

int PhysicsBackend::Date2Int(const char* date) { return DateInt(date); }

// A notice for an unknown handle is ignored.
void PhysicsBackend::VesselConstructed(OBJHANDLE vessel, int flight_model) {
  if (SimulatedVessel* v = Find(vessel)) v->flight_model = flight_model;
}

// An unknown handle reports flight model 1.
int PhysicsBackend::GetFlightModel(OBJHANDLE vessel) {
  const SimulatedVessel* v = Find(vessel);
  return v != nullptr ? v->flight_model : 1;
}

// ---- Physical description: stored as given ----

#define WITH_DESCRIPTION(handle)          \
  Description* d = DescriptionOf(handle); \
  if (d == nullptr) return

// WITH_DESCRIPTION declares d and returns from the setter when the handle names no vessel, so each
// setter below does nothing for an unknown handle.
void PhysicsBackend::SetSize(OBJHANDLE v, double size) {
  WITH_DESCRIPTION(v);
  d->size_m = size;
  // The size changes the shape, so the airframe points and contact reach are derived again.
  Reshaped(*d);
}
void PhysicsBackend::SetEmptyMass(OBJHANDLE v, double mass) {
  WITH_DESCRIPTION(v);
  d->empty_mass_kg = mass;
}
void PhysicsBackend::SetCW(OBJHANDLE v, double z_pos, double z_neg, double x,
                           double y) {
  WITH_DESCRIPTION(v);
  // The order is the one AirframeDrag reads: forward, backward, x, y.
  d->cw = {z_pos, z_neg, x, y};
}
void PhysicsBackend::SetWingAspect(OBJHANDLE v, double aspect) {
  WITH_DESCRIPTION(v);
  d->wing_aspect = aspect;
}
void PhysicsBackend::SetWingEffectiveness(OBJHANDLE v, double eff) {
  WITH_DESCRIPTION(v);
  d->wing_effectiveness = eff;
}
void PhysicsBackend::SetCrossSections(OBJHANDLE v, const VECTOR3& cs) {
  WITH_DESCRIPTION(v);
  // AirframeDrag uses these as the area across each vessel axis.
  d->cross_sections_m2 = ToEigen(cs);
}
void PhysicsBackend::SetRotDrag(OBJHANDLE v, const VECTOR3& rd) {
  WITH_DESCRIPTION(v);
  // RotationalDrag treats a negative entry as zero.
  d->rot_drag = ToEigen(rd);
}
void PhysicsBackend::SetPitchMomentScale(OBJHANDLE v, double scale) {
  WITH_DESCRIPTION(v);
  // WeathervaneWrench scales the pitch moment by this value, and the bank moment by the one set
  // below.
  d->pitch_moment_scale = scale;
}
void PhysicsBackend::SetBankMomentScale(OBJHANDLE v, double scale) {
  WITH_DESCRIPTION(v);
  d->bank_moment_scale = scale;
}
void PhysicsBackend::SetPMI(OBJHANDLE v, const VECTOR3& pmi) {
  WITH_DESCRIPTION(v);
  d->pmi_m2 = ToEigen(pmi);
}
void PhysicsBackend::SetTrimScale(OBJHANDLE v, double scale) {
  WITH_DESCRIPTION(v);
  d->trim_scale = scale;
}
void PhysicsBackend::SetTouchdownPoints(OBJHANDLE v, const VECTOR3& p1,
                                        const VECTOR3& p2, const VECTOR3& p3) {
  WITH_DESCRIPTION(v);
  // Setting the points marks the vessel as having touchdown points at all.
  d->touchdown = {ToEigen(p1), ToEigen(p2), ToEigen(p3)};
  d->has_touchdown = true;
  // The min keeps, for each point, the lowest y it has ever been given, even if a later call
  // raises it.
  for (std::size_t i = 0; i < d->touchdown.size(); ++i) {
    d->touchdown_lowest_y[i] =
        std::min(d->touchdown_lowest_y[i], d->touchdown[i].y());
  }
  // Only the reach is recomputed here; the airframe points are left as they were.
  d->contact_reach_m = ContactReach(*d);
}
void PhysicsBackend::SetCameraOffset(OBJHANDLE v, const VECTOR3& offset) {
  WITH_DESCRIPTION(v);
  d->camera_offset = ToEigen(offset);
}
void PhysicsBackend::SetCameraDefaultDirection(OBJHANDLE v,
                                               const VECTOR3& dir) {
  WITH_DESCRIPTION(v);
  d->camera_direction = ToEigen(dir);
}
void PhysicsBackend::SetCameraRotationRange(OBJHANDLE v, double left,
                                            double right, double up,
                                            double down) {
  WITH_DESCRIPTION(v);
  d->camera_range = {left, right, up, down};
}

// ---- Aerodynamics ----

AIRFOILHANDLE PhysicsBackend::CreateAirfoil(
    OBJHANDLE v, AIRFOIL_ORIENTATION orientation, const VECTOR3& ref,
    AirfoilCoeffFunc coefficients, double chord, double area, double aspect) {
  Description* d = DescriptionOf(v);
  // An airfoil without a coefficient function is refused with a null handle.
  if (d == nullptr || coefficients == nullptr) return nullptr;
  d->airfoils.push_back(
      {orientation, ToEigen(ref), coefficients, chord, area, aspect});
  // The handle is the address of the new entry in the description's airfoil list.
  return reinterpret_cast<AIRFOILHANDLE>(&d->airfoils.back());
}

CTRLSURFHANDLE PhysicsBackend::CreateControlSurface(OBJHANDLE v,
                                                    AIRCTRL_TYPE type,
                                                    double area, double dcl,
                                                    const VECTOR3& ref,
                                                    int axis, UINT anim) {
  Description* d = DescriptionOf(v);
  if (d == nullptr) return nullptr;
  // The animation index is stored as given; ShowControlSurfaces skips one past the end of the
  // animation list.
  d->surfaces.push_back({type, area, dcl, ToEigen(ref), axis, anim});
  return reinterpret_cast<CTRLSURFHANDLE>(&d->surfaces.back());
}

void PhysicsBackend::CreateVariableDragElement(OBJHANDLE v, const double* drag,
                                               double factor,
                                               const VECTOR3& ref) {
  WITH_DESCRIPTION(v);
  // A null pointer is refused, since DragElementWrench reads through it on every call.
  if (drag == nullptr) return;
  d->drag_elements.push_back({drag, factor, ToEigen(ref)});
  // A drag element counts as a change of shape, so Reshaped runs here too.
  Reshaped(*d);
}

// ---- Propulsion ----

PROPELLANT_HANDLE PhysicsBackend::CreatePropellantResource(OBJHANDLE v,
                                                           double max_mass,
                                                           double mass,
                                                           double eff) {
  Description* d = DescriptionOf(v);
  if (d == nullptr) return nullptr;
  // Both values end up in 0..max_mass: max 20 with mass 30 gives 20, and a negative max becomes 0.
  max_mass = std::max(max_mass, 0.0);
  // A negative initial mass fills the tank.
  mass = mass < 0.0 ? max_mass : std::min(mass, max_mass);
  // eff is stored as given; BurnPropellant treats a non-positive efficiency as 1.
  d->tanks.push_back({max_mass, mass, eff});
  return reinterpret_cast<PROPELLANT_HANDLE>(&d->tanks.back());
}

THRUSTER_HANDLE PhysicsBackend::CreateThruster(
    OBJHANDLE v, const VECTOR3& pos, const VECTOR3& dir, double max_thrust,
    PROPELLANT_HANDLE tank, double isp0, double isp_ref, double p_ref) {
  Description* d = DescriptionOf(v);
  if (d == nullptr) return nullptr;
  // A null tank handle, or one that names no tank of this vessel, leaves the thruster without a
  // tank, and ThrusterForce then gives it no thrust.
  Tank* own_tank = nullptr;
  for (Tank& t : d->tanks) {
    if (reinterpret_cast<PROPELLANT_HANDLE>(&t) == tank) own_tank = &t;
  }
  Vector3d direction = ToEigen(dir);
  // A zero direction stays zero rather than being divided by a zero norm, so that thruster pushes
  // nothing.
  if (direction.norm() > 0.0) direction.normalize();
  d->thrusters.push_back(
      {ToEigen(pos), direction, max_thrust, own_tank, isp0, isp_ref, p_ref});
  return reinterpret_cast<THRUSTER_HANDLE>(&d->thrusters.back());
}

namespace {

// Maps a handle back to its thruster by comparing addresses, giving nullptr for a handle that
// names no thruster of this vessel.
Thruster* OwnThruster(Description& d, THRUSTER_HANDLE handle) {
  for (Thruster& t : d.thrusters) {
    if (reinterpret_cast<THRUSTER_HANDLE>(&t) == handle) return &t;
  }
  return nullptr;
}

}  // namespace

THGROUP_HANDLE PhysicsBackend::CreateThrusterGroup(
    OBJHANDLE v, const THRUSTER_HANDLE* thrusters, int count,
    THGROUP_TYPE type) {
  Description* d = DescriptionOf(v);
  // A null array or a negative count is refused with a null handle.
  if (d == nullptr || thrusters == nullptr || count < 0) return nullptr;
  std::vector<Thruster*> group;
  // Handles that name no thruster of this vessel are left out of the group; a main group also
  // flags each of its members.
  for (int i = 0; i < count; ++i) {
    if (Thruster* t = OwnThruster(*d, thrusters[i])) {
      group.push_back(t);
      if (type == THGROUP_MAIN) t->in_main_group = true;
    }
  }
  d->thruster_groups.push_back(std::move(group));
  return reinterpret_cast<THGROUP_HANDLE>(&d->thruster_groups.back());
}

void PhysicsBackend::SetThrusterMax0(OBJHANDLE v, THRUSTER_HANDLE th,
                                     double max_thrust) {
  WITH_DESCRIPTION(v);
  // An unknown thruster handle is ignored.
  if (Thruster* t = OwnThruster(*d, th)) t->max_thrust0_n = max_thrust;
}

double PhysicsBackend::GetThrusterLevel(OBJHANDLE v, THRUSTER_HANDLE th) {
  Description* d = DescriptionOf(v);
  if (d == nullptr) return 0.0;
  const Thruster* t = OwnThruster(*d, th);
  return t != nullptr ? t->level : 0.0;
}

void PhysicsBackend::SetFuelMass(OBJHANDLE v, double mass) {
  WITH_DESCRIPTION(v);
  // A NaN mass, or a vessel without tanks, leaves things unchanged; otherwise the first tank is
  // set, clamped to 0..its capacity.
  if (d->tanks.empty() || std::isnan(mass)) return;
  Tank& tank = d->tanks.front();
  tank.mass_kg = std::clamp(mass, 0.0, tank.max_mass_kg);
}

void PhysicsBackend::AddForce(OBJHANDLE v, const VECTOR3& force,
                              const VECTOR3& point) {
  if (SimulatedVessel* vessel = Find(v)) {
    // Forces pile up in added_forces, which AddedForceWrench sums.
    vessel->added_forces.emplace_back(ToEigen(force), ToEigen(point));
  }
}

// ---- Meshes: no files, a handle per name ----

MESHHANDLE PhysicsBackend::LoadMeshGlobal(const char* name) {
  // A null name gets the same key as an empty name.
  const std::string key = name != nullptr ? name : "";
  // emplace inserts only a name it has not seen, so loading a name again returns its first id. A
  // new id is the next 1-based index into mesh_names_, so the third distinct name gets 3.
  auto [it, inserted] =
      mesh_ids_.emplace(key, static_cast<int>(mesh_names_.size()) + 1);
  if (inserted) mesh_names_.push_back(key);
  return reinterpret_cast<MESHHANDLE>(static_cast<std::uintptr_t>(it->second));
}

namespace {

Vector3d MeshOffset(const VECTOR3* offset) {
  return offset != nullptr ? ToEigen(*offset) : Vector3d::Zero();
}

}  // namespace

UINT PhysicsBackend::AddMesh(OBJHANDLE v, MESHHANDLE mesh,
                             const VECTOR3* offset) {
  Description* d = DescriptionOf(v);
  if (d == nullptr) return 0;
  // The three mesh lists grow together and stay the same length; a new mesh starts out externally
  // visible.
  d->meshes.push_back(mesh);
  d->mesh_visibility.push_back(MESHVIS_EXTERNAL);
  d->mesh_offsets.push_back(MeshOffset(offset));
  Reshaped(*d);
  return static_cast<UINT>(d->meshes.size() - 1);
}

UINT PhysicsBackend::InsertMesh(OBJHANDLE v, MESHHANDLE mesh, UINT index,
                                const VECTOR3* offset) {
  Description* d = DescriptionOf(v);
  // For an unknown vessel the asked-for index comes back unchanged.
  if (d == nullptr) return index;
  // An index past the end appends instead, so the returned index can differ from the one asked
  // for.
  if (index >= d->meshes.size()) {
    return AddMesh(v, mesh, offset);
  }
  d->meshes[index] = mesh;
  const Vector3d moved = MeshOffset(offset);
  // Reshaped runs only when the offset changes; swapping the mesh alone does not call it.
  if (moved != d->mesh_offsets[index]) {
    d->mesh_offsets[index] = moved;
    Reshaped(*d);
  }
  return index;
}

void PhysicsBackend::SetMeshVisibilityMode(OBJHANDLE v, UINT index, WORD mode) {
  WITH_DESCRIPTION(v);
  // An index out of range, or a mode already set, returns without reshaping.
  if (index >= d->mesh_visibility.size() || d->mesh_visibility[index] == mode)
    return;
  d->mesh_visibility[index] = mode;
  Reshaped(*d);
}

// ---- Animations ----

UINT PhysicsBackend::CreateAnimation(OBJHANDLE v, double initial_state) {
  Description* d = DescriptionOf(v);
  if (d == nullptr) return 0;
  // initial_animations keeps each starting state next to the current one; both lists grow
  // together, so the returned index is valid in each.
  d->animations.push_back(initial_state);
  d->initial_animations.push_back(initial_state);
  return static_cast<UINT>(d->animations.size() - 1);
}

ANIMATIONCOMPONENT_HANDLE PhysicsBackend::AddAnimationComponent(
    OBJHANDLE v, UINT anim, double first_state, double last_state,
    const MGROUP_TRANSFORM* transform, ANIMATIONCOMPONENT_HANDLE parent) {
  // Above every mesh handle, so that no two handles are equal.
  const auto handle = reinterpret_cast<ANIMATIONCOMPONENT_HANDLE>(
      kFirstComponentHandle + static_cast<std::uintptr_t>(++components_));
  Description* d = DescriptionOf(v);
  if (d == nullptr) return handle;
  // Nothing is drawn here; the copy is for the flight's replay.
  AnimationComponent c;
  c.animation = anim;
  c.first_state = first_state;
  c.last_state = last_state;
  const auto parent_number = reinterpret_cast<std::uintptr_t>(parent);
  // The parent is found by matching its handle against the recorded ones; a null or unknown parent
  // leaves c.parent at its default.
  for (std::size_t i = 0; i < d->components.size(); ++i) {
    if (d->component_handles[i] == parent_number)
      c.parent = static_cast<int>(i);
  }
  if (transform != nullptr) {
    c.kind = static_cast<AnimationComponent::Kind>(transform->Type());
    c.mesh = transform->mesh;
    if (transform->grp != nullptr) {
      // No more than kMaxGroups group indices are copied, whatever ngrp claims.
      c.groups.assign(transform->grp,
                      transform->grp + std::min(transform->ngrp, kMaxGroups));
    }
    // The record's kind says which class it is: that is the host contract.
    switch (transform->Type()) {
      case MGROUP_TRANSFORM::ROTATE: {
        const auto& r = static_cast<const GroupRotation&>(*transform);
        c.reference = ToEigen(r.ref);
        c.vector = ToEigen(r.axis);
        c.angle_rad = r.angle;
        break;
      }
      case MGROUP_TRANSFORM::TRANSLATE:
        c.vector =
            ToEigen(static_cast<const GroupTranslation&>(*transform).shift);
        break;
      case MGROUP_TRANSFORM::SCALE: {
        const auto& sc = static_cast<const GroupScale&>(*transform);
        c.reference = ToEigen(sc.ref);
        c.vector = ToEigen(sc.scale);
        break;
      }
      default:
        // Any other kind is recorded as kNone, keeping its mesh and groups.
        c.kind = AnimationComponent::kNone;
    }
  }
  d->components.push_back(std::move(c));
  // components and component_handles stay index-aligned, which the parent lookup above relies on.
  d->component_handles.push_back(reinterpret_cast<std::uintptr_t>(handle));
  // A new component can change the shape, so the airframe points and contact reach are derived
  // again.
  Reshaped(*d);
  return handle;
}

bool PhysicsBackend::SetAnimation(OBJHANDLE v, UINT anim, double state) {
  Description* d = DescriptionOf(v);
  // Gives false for an unknown vessel or an animation index past the end; the state itself is
  // stored without a range check.
  if (d == nullptr || anim >= d->animations.size()) return false;
  d->animations[anim] = state;
  return true;
}

// ---- Flight state ----

double PhysicsBackend::GetAirspeed(OBJHANDLE v) {
  const SimulatedVessel* vessel = Find(v);
  // These getters report the vessel's stored readings and give zero or false for an unknown
  // handle.
  return vessel != nullptr ? vessel->readings.airspeed_mps : 0.0;
}
double PhysicsBackend::GetAltitude(OBJHANDLE v) {
  const SimulatedVessel* vessel = Find(v);
  return vessel != nullptr ? vessel->readings.altitude_m : 0.0;
}
double PhysicsBackend::GetPitch(OBJHANDLE v) {
  const SimulatedVessel* vessel = Find(v);
  return vessel != nullptr ? vessel->readings.pitch_rad : 0.0;
}
double PhysicsBackend::GetBank(OBJHANDLE v) {
  const SimulatedVessel* vessel = Find(v);
  return vessel != nullptr ? vessel->readings.bank_rad : 0.0;
}
double PhysicsBackend::GetControlSurfaceLevel(OBJHANDLE v, AIRCTRL_TYPE type) {
  const SimulatedVessel* vessel = Find(v);
  if (vessel == nullptr) return 0.0;
  return vessel->controls.Level(type);
}
bool PhysicsBackend::GroundContact(OBJHANDLE v) {
  const SimulatedVessel* vessel = Find(v);
  return vessel != nullptr && vessel->readings.ground_contact;
}

// ---- Simulation-wide ----

double PhysicsBackend::GetTimeAcceleration() { return time_acceleration_; }

void PhysicsBackend::SetTimeAcceleration(double acceleration) {
  // The host runs between one-tenth speed and its own ceiling; a request
  // outside that, or not a number, is ignored.
  if (std::isfinite(acceleration) && acceleration >= 0.1 &&
      acceleration <= 100000.0) {
    time_acceleration_ = acceleration;
  }
}

int PhysicsBackend::GetFocusHeading(double* heading) {
  // Only a null pointer fails; with no focus vessel the call still succeeds and reports a heading
  // of 0.
  if (heading == nullptr) return 0;
  *heading = focus_ != nullptr ? focus_->readings.heading_rad : 0.0;
  return 1;
}

double PhysicsBackend::GetInducedDrag(double cl, double aspect, double eff) {
  // Passes straight through; no vessel state is involved.
  return orbiter_host::InducedDragCoefficient(cl, aspect, eff);
}

#undef WITH_DESCRIPTION

}  // namespace flight_host
