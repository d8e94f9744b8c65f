// The 18 animations and 25 components made at construction.
#include "tests/support/module_fixture.h"

namespace {

// Degrees to radians. Transform scales each component's angle by it and narrows the result to
// float, so expected and recorded rotations round the same way.
const double kRad = 3.14159265358979 / 180.0;

// One animation component as the module is expected to hand it to the host. Transform builds a
// transform from it with the same Group* constructors, so its formatted text can be compared with
// the recorded call.
struct Component {
  char kind;  // 'R' rotation, 'T' translation, 'S' scaling
  UINT mesh;
  std::vector<UINT> groups;
  VECTOR3 point;
  VECTOR3 vector;  // axis, shift or scale factors
  // Rotation angle in degrees; Transform ignores it for 'T' and 'S'.
  double degrees;
};

// The components in the order they are added to the host.
const Component kComponents[] = {
    {'R', 0, {15}, {-1.24708, -1.54362, -0.3932629}, {1, 0, 0}, 360},
    {'R', 0, {14}, {1.24708, -1.54362, -0.3932629}, {1, 0, 0}, 360},
    {'R', 0, {16, 17}, {0, -0.4173763, 4.409041}, {1, 0, 0}, 67},
    {'R', 0, {23}, {-5.912134, 0.6803166, -2.658892}, {0, 1, -0.5}, -18},
    {'R', 0, {25}, {5.918832, 0.6803166, -2.658892}, {0, 1, -0.5}, -18},
    {'R', 0, {21}, {0, 0.3209522, 3.281828}, {1, 0, 0}, -45},
    {'T', 1, {44, 45}, {}, {0, 0, -0.02}, 0},
    {'R', 1, {52, 53, 54, 55}, {0, 0.06957947, 0.2477936}, {1, 0, 0}, -45},
    {'R', 0, {27}, {-2.830395, 0.083016, -1.62}, {1, 0, 0.2}, -33},
    {'R', 1, {44, 45}, {0.1037424, -0.07686364, 0.01200089}, {0, 0, 1}, -33},
    {'R', 0, {19}, {2.830395, 0.083016, -1.62}, {1, 0, -0.2}, 33},
    {'R', 0, {64}, {-0.01903685, 0.1247745, -2.66445}, {0, 0, 1}, 360},
    {'R', 2, {0}, {0, 0, 0}, {0, 0, 1}, 360},
    {'S', 0, {65}, {0, 0, 0}, {0.001, 0.001, 0.001}, 0},
    {'R', 1, {64}, {-0.09849975, 0.06358594, 0}, {0, 0, 1}, -222},
    {'R', 1, {50}, {-0.09431026, 0.02100662, 0}, {0, 0, 1}, 360},
    {'R', 1, {62, 63}, {0, -0.05434419, 0.05973519}, {1, 0, 0}, 45},
    {'R', 1, {61}, {-0.1198337, -0.007673436, 0}, {0, 0, 1}, -200},
    {'R', 1, {6}, {-0.002371191, 0.0802852, 0}, {0, 0, 1}, 360},
    {'R', 1, {8}, {-0.04866757, 0.06942312, 0}, {0, 0, 1}, -360},
    {'R', 1, {7}, {-0.04866757, 0.06942312, 0}, {0, 0, 1}, -360},
    // horizon roll (16a), then pitch (15a) as its child
    {'R', 1, {67}, {-0.04845047, 0.02742418, 0.06320879}, {0, 0, 1}, -360},
    {'R', 1, {56}, {-0.04845047, 0.02742418, 0.06320879}, {1, 0, 0}, -360},
    {'R', 0, {0, 1, 67}, {0.3939091, 0.4020558, 1.008745}, {0, 0, 1}, -90},
    {'R', 0, {17}, {0, -1.202334, 3.991869}, {0, 1, 0}, 90},
};
// Indices into kComponents of the horizon pair. Both are added only after animations 14 and 15
// exist: roll first, to animation 15, then pitch to animation 14 with the roll component as its
// parent. The pitch is the one component a second vessel does not share.
constexpr int kHorizonRoll = 21;
constexpr int kHorizonPitch = 22;

std::string Transform(const Component& c) {
  const UINT* groups = c.groups.data();
  const auto count = static_cast<UINT>(c.groups.size());
  // Any kind other than 'T' or 'S' falls through to rotation. A translation uses only the mesh
  // groups and the vector, a scale the point and the vector.
  switch (c.kind) {
    case 'T':
      return orbiter_host::FormatTransform(
          GroupTranslation(c.mesh, groups, count, c.vector));
    case 'S':
      return orbiter_host::FormatTransform(
          GroupScale(c.mesh, groups, count, c.point, c.vector));
    default:
      return orbiter_host::FormatTransform(
          GroupRotation(c.mesh, groups, count, c.point, c.vector,
                        static_cast<float>(kRad * c.degrees)));
  }
}

// Animations in creation order: initial state and the components they get
// (indices into kComponents), with the horizon pair's special order.
std::vector<std::string> ExpectedAnimations() {
  // Animations 0 to 13, numbered by their position in the array; the horizon, canopy and steering
  // animations follow by hand below.
  struct Animation {
    double initial;
    std::vector<int> components;
  };
  const Animation animations[] = {
      {0.0, {0, 1}}, {0.0, {2}},   {0.5, {3, 4}},   {0.5, {5, 6, 7}},
      {0.5, {8, 9}}, {0.5, {10}},  {0.0, {11, 12}}, {0.0, {13}},
      {0.5, {14}},   {0.15, {15}}, {0.0, {16, 17}}, {0.0, {18}},
      {0.0, {19}},   {0.0, {20}},
  };
  std::vector<std::string> calls;
  int component = 0;
  // Component handles count from 1 across all animations, in the order added. After the loop 21
  // components are in and `component` is 21. The roll then becomes component#22, the pitch #23
  // with parent component#22, the canopy #24 and the steering #25.
  auto add = [&](UINT anim, int c, const std::string& parent) {
    calls.push_back("AddAnimationComponent(" + std::to_string(anim) +
                    ", 0, 1, " + Transform(kComponents[c]) + ", " + parent +
                    ") = component#" + std::to_string(++component));
  };
  UINT anim = 0;
  for (const Animation& a : animations) {
    calls.push_back("CreateAnimation(" + orbiter_host::FormatNumber(a.initial) +
                    ") = " + std::to_string(anim));
    for (int c : a.components) add(anim, c, "null");
    ++anim;
  }
  calls.push_back("CreateAnimation(0.5) = 14");  // horizon pitch
  calls.push_back("CreateAnimation(0.5) = 15");  // horizon bank
  add(15, kHorizonRoll, "null");
  // The parent string is built before this add runs, while `component` still holds the roll's
  // number, 22.
  add(14, kHorizonPitch, "component#" + std::to_string(component));
  calls.push_back("CreateAnimation(0) = 16");  // canopy
  add(16, 23, "null");
  calls.push_back("CreateAnimation(0.5) = 17");  // nose steering
  add(17, 24, "null");
  return calls;
}

// Collects, in recorded order, the `kept` pointer of each AddAnimationComponent call made for
// `vessel`. Position c then matches kComponents[c], because every vessel adds its components in
// the same order.
std::vector<const void*> Transforms(
    const std::vector<orbiter_host::RecordedCall>& calls, OBJHANDLE vessel) {
  std::vector<const void*> transforms;
  for (const auto& call : calls) {
    if (call.vessel == vessel &&
        call.text.rfind("AddAnimationComponent", 0) == 0) {
      transforms.push_back(call.kept);
    }
  }
  return transforms;
}

class AnimationSetTest : public ZelvarTest {};

TEST_F(AnimationSetTest, CreatesEighteenAnimationsWithTwentyFiveComponents) {
  host.Clear();
  Construct(host.NewVessel());
  std::vector<std::string> calls = host.Texts();
  calls.erase(calls.begin(), calls.begin() + 5);  // base and meshes
  EXPECT_TRUE(SameCalls(calls, ExpectedAnimations()));
}

TEST_F(AnimationSetTest, SecondVesselSharesAllRecordsButItsOwnHorizonPitch) {
  OBJHANDLE first = host.NewVessel();
  OBJHANDLE second = host.NewVessel();
  Construct(first);
  Construct(second);
  // Equal pointers mean both vessels handed the host the same transform record.
  const auto mine = Transforms(host.calls(), first);
  const auto yours = Transforms(host.calls(), second);
  ASSERT_EQ(mine.size(), 25u);
  ASSERT_EQ(yours.size(), 25u);
  for (int c = 0; c < 25; ++c) {
    SCOPED_TRACE(c);
    if (c == kHorizonPitch) {
      EXPECT_NE(mine[c], yours[c]);
    } else {
      EXPECT_EQ(mine[c], yours[c]);
    }
  }
  // Each vessel's horizon pitch hangs from its own roll component.
  std::vector<std::string> second_calls = host.Texts(second);
  // Animation numbers are per vessel: the second vessel's first animation is again number 0.
  EXPECT_NE(std::find(second_calls.begin(), second_calls.end(),
                      "CreateAnimation(0) = 0"),
            second_calls.end());
  // Counting back from the end of the second vessel's calls: steering add, CreateAnimation 17,
  // canopy add, CreateAnimation 16, then the pitch add fifth and the roll add sixth. This relies
  // on construction being the last thing recorded for that vessel.
  const std::string& pitch = second_calls[second_calls.size() - 5];
  const std::string& roll = second_calls[second_calls.size() - 6];
  // The roll call ends in "= component#N", so this takes "component#N", which must appear as the
  // pitch call's last argument.
  const std::string roll_handle = roll.substr(roll.rfind("component#"));
  EXPECT_NE(pitch.find(", " + roll_handle + ") ="), std::string::npos) << pitch;
}

}  // namespace
