// The 18 animations of the Zelvar and their 25 components, as data.
//
// 24 of the transform records are the same for every Zelvar and are built
// once per load of the module. The horizon pitch record is each vessel's
// own: the host makes it a child of the vessel's own horizon roll component.
#include <array>
#include <iterator>
#include <new>
#include <optional>
#include <variant>

#include "vessel/angles.h"
#include "vessel/zelvar.h"

namespace {

enum class Kind { kRotation, kTranslation, kScale };

// One component: for a rotation `vector` is the axis, for a translation the
// shift and for a scaling the factors; `point` is unused by a translation.
struct ComponentSpec {
  Kind kind;
  UINT mesh;  // 0 exterior, 1 cockpit, 2 propeller
  const UINT* groups;
  UINT group_count;
  VECTOR3 point;
  VECTOR3 vector;
  double degrees;
};

template <UINT... kGroups>
struct Groups {
  static constexpr UINT numbers[] = {kGroups...};
  static constexpr UINT count = sizeof...(kGroups);
};

#define GROUPS(...) Groups<__VA_ARGS__>::numbers, Groups<__VA_ARGS__>::count

// clang-format off
enum Component : int {
  k1a, k1b, k2a, k3a, k3b, k4a, k4b, k4c, k5a, k5b, k6a, k7a, k7b,
  k8a, k9a, k10a, k11a, k11b, k12a, k13a, k14a, k15a, k16a, k17a, k18a,
  kComponentCount
};
// clang-format on

constexpr Kind R = Kind::kRotation;
constexpr Kind T = Kind::kTranslation;
constexpr Kind S = Kind::kScale;

// One row per component; a rotation's angle is in degrees.
// clang-format off
const ComponentSpec kComponents[kComponentCount] = {
    {R, 0, GROUPS(15),             {-1.24708, -1.54362, -0.3932629},          {1, 0, 0},      360},
    {R, 0, GROUPS(14),             {1.24708, -1.54362, -0.3932629},           {1, 0, 0},      360},
    {R, 0, GROUPS(16, 17),         {0, -0.4173763, 4.409041},                 {1, 0, 0},      67},
    {R, 0, GROUPS(23),             {-5.912134, 0.6803166, -2.658892},         {0, 1, -0.5},   -18},
    {R, 0, GROUPS(25),             {5.918832, 0.6803166, -2.658892},          {0, 1, -0.5},   -18},
    {R, 0, GROUPS(21),             {0, 0.3209522, 3.281828},                  {1, 0, 0},      -45},
    {T, 1, GROUPS(44, 45),         {0, 0, 0},                                 {0, 0, -0.02},  0},
    {R, 1, GROUPS(52, 53, 54, 55), {0, 0.06957947, 0.2477936},                {1, 0, 0},      -45},
    {R, 0, GROUPS(27),             {-2.830395, 0.083016, -1.62},              {1, 0, 0.2},    -33},
    {R, 1, GROUPS(44, 45),         {0.1037424, -0.07686364, 0.01200089},      {0, 0, 1},      -33},
    {R, 0, GROUPS(19),             {2.830395, 0.083016, -1.62},               {1, 0, -0.2},   33},
    {R, 0, GROUPS(64),             {-0.01903685, 0.1247745, -2.66445},        {0, 0, 1},      360},
    {R, 2, GROUPS(0),              {0, 0, 0},                                 {0, 0, 1},      360},
    {S, 0, GROUPS(65),             {0, 0, 0},                                 {0.001, 0.001, 0.001}, 0},
    {R, 1, GROUPS(64),             {-0.09849975, 0.06358594, 0},              {0, 0, 1},      -222},
    {R, 1, GROUPS(50),             {-0.09431026, 0.02100662, 0},              {0, 0, 1},      360},
    {R, 1, GROUPS(62, 63),         {0, -0.05434419, 0.05973519},              {1, 0, 0},      45},
    {R, 1, GROUPS(61),             {-0.1198337, -0.007673436, 0},             {0, 0, 1},      -200},
    {R, 1, GROUPS(6),              {-0.002371191, 0.0802852, 0},              {0, 0, 1},      360},
    {R, 1, GROUPS(8),              {-0.04866757, 0.06942312, 0},              {0, 0, 1},      -360},
    {R, 1, GROUPS(7),              {-0.04866757, 0.06942312, 0},              {0, 0, 1},      -360},
    {R, 1, GROUPS(56),             {-0.04845047, 0.02742418, 0.06320879},     {1, 0, 0},      -360},
    {R, 1, GROUPS(67),             {-0.04845047, 0.02742418, 0.06320879},     {0, 0, 1},      -360},
    {R, 0, GROUPS(0, 1, 67),       {0.3939091, 0.4020558, 1.008745},          {0, 0, 1},      -90},
    {R, 0, GROUPS(17),             {0, -1.202334, 3.991869},                  {0, 1, 0},      90},
};
// clang-format on

#undef GROUPS

GroupRotation MakeRotation(const ComponentSpec& c) {
  return GroupRotation(c.mesh, c.groups, c.group_count, c.point, c.vector,
                       static_cast<float>(RAD * c.degrees));
}

using TransformRecord =
    std::variant<GroupRotation, GroupTranslation, GroupScale>;

TransformRecord MakeRecord(const ComponentSpec& c) {
  switch (c.kind) {
    case Kind::kTranslation:
      return GroupTranslation(c.mesh, c.groups, c.group_count, c.vector);
    case Kind::kScale:
      return GroupScale(c.mesh, c.groups, c.group_count, c.point, c.vector);
    case Kind::kRotation:
      break;
  }
  return MakeRotation(c);
}

// The shared records, built on the first construction in a load of the
// module and kept, unchanged, until the module is unloaded. Entry k15a stays
// unused: that record is per vessel.
class SharedRecords {
 public:
  SharedRecords() {
    for (int c = 0; c < kComponentCount; ++c) {
      if (c != k15a) records_[c].emplace(MakeRecord(kComponents[c]));
    }
  }
  const MGROUP_TRANSFORM* operator[](int component) const {
    return std::visit(
        [](const auto& record) -> const MGROUP_TRANSFORM* { return &record; },
        *records_[component]);
  }

 private:
  std::array<std::optional<TransformRecord>, kComponentCount> records_;
};

const SharedRecords& Shared() {
  static const SharedRecords records;
  return records;
}

}  // namespace

struct Zelvar::AnimationSpec {
  UINT Zelvar::*number;
  double initial_state;
  std::array<int, 3> components;
  int component_count;
};

// Animations 1 to 14 and 17, 18, in the order they are created. The
// horizon pair (15, 16) is linked parent to child and is made between them.
const Zelvar::AnimationSpec Zelvar::kAnimations[] = {
    {&Zelvar::anim_wheels, 0.0, {k1a, k1b}, 2},
    {&Zelvar::anim_nose_gear, 0.0, {k2a}, 1},
    {&Zelvar::anim_rudder, 0.5, {k3a, k3b}, 2},
    {&Zelvar::anim_elevator, 0.5, {k4a, k4b, k4c}, 3},
    {&Zelvar::anim_aileron_left, 0.5, {k5a, k5b}, 2},
    {&Zelvar::anim_aileron_right, 0.5, {k6a}, 1},
    {&Zelvar::anim_prop, 0.0, {k7a, k7b}, 2},
    {&Zelvar::anim_group_scale, 0.0, {k8a}, 1},
    {&Zelvar::anim_pitch_gauge, 0.5, {k9a}, 1},
    {&Zelvar::anim_compass, 0.15, {k10a}, 1},
    {&Zelvar::anim_throttle, 0.0, {k11a, k11b}, 2},
    {&Zelvar::anim_airspeed, 0.0, {k12a}, 1},
    {&Zelvar::anim_alt_hundreds, 0.0, {k13a}, 1},
    {&Zelvar::anim_alt_thousands, 0.0, {k14a}, 1},
    {&Zelvar::anim_canopy, 0.0, {k17a}, 1},
    {&Zelvar::anim_nose_steer, 0.5, {k18a}, 1},
};

void Zelvar::AddAnimation(const AnimationSpec& animation) {
  this->*animation.number = CreateAnimation(animation.initial_state);
  for (int i = 0; i < animation.component_count; ++i) {
    AddAnimationComponent(this->*animation.number, 0.0, 1.0,
                          Shared()[animation.components[i]]);
  }
}

void Zelvar::DefineAnimations() {
  constexpr std::size_t kBeforeHorizon = 14;
  const SharedRecords& shared = Shared();
  for (std::size_t a = 0; a < kBeforeHorizon; ++a) AddAnimation(kAnimations[a]);

  const ComponentSpec& pitch = kComponents[k15a];
  horizon_pitch_rotation.reset(new (std::nothrow)
                                   GroupRotation(MakeRotation(pitch)));
  anim_horizon_pitch = CreateAnimation(0.5);
  anim_horizon_bank = CreateAnimation(0.5);
  ANIMATIONCOMPONENT_HANDLE roll =
      AddAnimationComponent(anim_horizon_bank, 0.0, 1.0, shared[k16a]);
  // Without memory for its record the horizon only rolls; the vessel
  // still flies.
  if (horizon_pitch_rotation != nullptr) {
    AddAnimationComponent(anim_horizon_pitch, 0.0, 1.0,
                          horizon_pitch_rotation.get(), roll);
  }

  for (std::size_t a = kBeforeHorizon; a < std::size(kAnimations); ++a) {
    AddAnimation(kAnimations[a]);
  }
}
