// Every host call that takes a pointer, with null pointers, through each
// back end: none may throw or crash, the tracer records each null as
// "null" (a mesh offset as "none") and answers what the back end behind
// it answers.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "host/recorder/scripted_backend.h"
#include "host/recorder/tracing_backend.h"
#if defined(HAVE_PHYSICS_BACKEND)
#include "flight_host/physics/physics_backend.h"
#endif

namespace orbiter_host {
namespace {

// Handles by whether there is one: back ends of one kind made apart hand
// out different addresses.
std::string Text(const void* handle) {
  return handle != nullptr ? "handle" : "null";
}
std::string Text(double value) { return FormatNumber(value); }

const VECTOR3 kZero = {0, 0, 0};
const UINT kGroups[] = {1, 2};
// A record whose group list is missing while its count says two.
const GroupRotation kNoGroups(0, nullptr, 2, {0, 0, 0}, {1, 0, 0}, 0.5f);

struct Case {
  const char* name;
  // Makes the call on `vessel` and gives the answer as text ("" for none).
  std::function<std::string(HostBackend&, OBJHANDLE vessel)> call;
  // What the tracer records in front of a fresh scripted back end, for the
  // null vessel.
  std::string text;
};

const Case kCases[] = {
    {"module",
     [](HostBackend& h, OBJHANDLE) {
       h.InitLib(nullptr);
       return "";
     },
     "InitLib(null)"},
    {"date",
     [](HostBackend& h, OBJHANDLE) { return Text(h.Date2Int(nullptr)); },
     "Date2Int(null) = 60425"},
    {"vessel",
     [](HostBackend& h, OBJHANDLE v) {
       h.VesselConstructed(v, 1);
       return Text(h.GetFlightModel(v)) + Text(h.GetAirspeed(v));
     },
     "VESSEL2(null, 1)"},
    {"coefficient function",
     [](HostBackend& h, OBJHANDLE v) {
       return Text(h.CreateAirfoil(v, LIFT_VERTICAL, kZero, nullptr, 1, 2, 3));
     },
     "CreateAirfoil(0, (0, 0, 0), null, 1, 2, 3) = airfoil#1"},
    {"drag factor",
     [](HostBackend& h, OBJHANDLE v) {
       h.CreateVariableDragElement(v, nullptr, 1, kZero);
       return "";
     },
     "CreateVariableDragElement(null, 1, (0, 0, 0))"},
    {"tank",
     [](HostBackend& h, OBJHANDLE v) {
       return Text(h.CreateThruster(v, kZero, {0, 0, 1}, 1, nullptr, 1, 2, 3));
     },
     "CreateThruster((0, 0, 0), (0, 0, 1), 1, null, 1, 2, 3) = thruster#1"},
    {"thruster list",
     [](HostBackend& h, OBJHANDLE v) {
       return Text(h.CreateThrusterGroup(v, nullptr, 2, THGROUP_MAIN));
     },
     "CreateThrusterGroup(null, 2, 0) = thgroup#1"},
    {"thruster in a list",
     [](HostBackend& h, OBJHANDLE v) {
       const THRUSTER_HANDLE list[] = {nullptr};
       return Text(h.CreateThrusterGroup(v, list, 1, THGROUP_MAIN));
     },
     "CreateThrusterGroup([null], 1, 0) = thgroup#1"},
    {"thruster",
     [](HostBackend& h, OBJHANDLE v) {
       h.SetThrusterMax0(v, nullptr, 5);
       return "";
     },
     "SetThrusterMax0(null, 5)"},
    {"thruster asked",
     [](HostBackend& h, OBJHANDLE v) {
       return Text(h.GetThrusterLevel(v, nullptr));
     },
     "GetThrusterLevel(null) = 0"},
    {"mesh name",
     [](HostBackend& h, OBJHANDLE) { return Text(h.LoadMeshGlobal(nullptr)); },
     "oapiLoadMeshGlobal(null) = mesh null"},
    {"mesh and offset",
     [](HostBackend& h, OBJHANDLE v) {
       return Text(h.AddMesh(v, nullptr, nullptr));
     },
     "AddMesh(null, none) = 0"},
    {"inserted mesh and offset",
     [](HostBackend& h, OBJHANDLE v) {
       return Text(h.InsertMesh(v, nullptr, 3, nullptr));
     },
     "InsertMesh(null, 3, none) = 3"},
    {"transform and parent",
     [](HostBackend& h, OBJHANDLE v) {
       return Text(h.AddAnimationComponent(v, 0, 0, 1, nullptr, nullptr));
     },
     "AddAnimationComponent(0, 0, 1, null, null) = component#1"},
    {"group list",
     [](HostBackend& h, OBJHANDLE v) {
       return Text(h.AddAnimationComponent(v, 0, 0, 1, &kNoGroups, nullptr));
     },
     "AddAnimationComponent(0, 0, 1, rotation mesh 0 groups null ref "
     "(0, 0, 0) axis (1, 0, 0) angle 0.5, null) = component#1"},
    {"heading",
     [](HostBackend& h, OBJHANDLE) { return Text(h.GetFocusHeading(nullptr)); },
     "oapiGetFocusHeading(null) = 0"},
};

template <typename Backend>
void ExpectTracedAsAlone(const char* backend,
                         const std::function<OBJHANDLE(Backend&)>& vessel_in,
                         bool check_text) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(backend) + ", null " + c.name);
    Backend alone;
    const std::string answer = c.call(alone, vessel_in(alone));
    Backend inner;
    TracingBackend tracer(inner);
    const std::string traced = c.call(tracer, vessel_in(inner));
    EXPECT_EQ(traced, answer);
    ASSERT_FALSE(tracer.calls().empty());
    if (check_text) {
      EXPECT_EQ(tracer.calls().front().text, c.text);
    }
  }
}

TEST(NullArgumentsTest, ScriptedBackend) {
  ExpectTracedAsAlone<ScriptedBackend>(
      "scripted", [](ScriptedBackend&) -> OBJHANDLE { return nullptr; }, true);
}

TEST(NullArgumentsTest, ScriptedBackendWithAVessel) {
  ExpectTracedAsAlone<ScriptedBackend>(
      "scripted with a vessel",
      [](ScriptedBackend& h) { return h.NewVessel(); }, false);
}

// A list with a real thruster and a null one, and a record with groups,
// read through: what the null leaves out shows.
TEST(NullArgumentsTest, TheTracerNamesWhatIsThere) {
  ScriptedBackend inner;
  TracingBackend tracer(inner);
  const OBJHANDLE v = inner.NewVessel();
  const THRUSTER_HANDLE list[] = {
      tracer.CreateThruster(v, kZero, kZero, 1, nullptr, 1, 1, 1), nullptr};
  tracer.CreateThrusterGroup(v, list, 2, THGROUP_RETRO);
  const GroupTranslation shift(1, kGroups, 2, {0, 0.5, 0});
  tracer.AddAnimationComponent(v, 3, 0, 1, &shift, nullptr);
  double heading = 7.0;
  tracer.GetFocusHeading(&heading);
  EXPECT_EQ(heading, 0.0);
  const auto texts = tracer.Texts(v);
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[1],
            "CreateThrusterGroup([thruster#1, null], 2, 1) = thgroup#1");
  EXPECT_EQ(texts[2],
            "AddAnimationComponent(3, 0, 1, translation mesh 1 groups {1, 2} "
            "shift (0, 0.5, 0), null) = component#1");
  EXPECT_EQ(tracer.Texts().back(), "oapiGetFocusHeading() = 0");
}

#if defined(HAVE_PHYSICS_BACKEND)
// The flight host's back end takes the same nulls, on a vessel it knows.
TEST(NullArgumentsTest, PhysicsBackend) {
  using flight_host::PhysicsBackend;
  ExpectTracedAsAlone<PhysicsBackend>(
      "physics",
      [](PhysicsBackend& h) {
        return PhysicsBackend::HandleOf(h.AddVessel("Zelvar"));
      },
      false);
}
#endif

}  // namespace
}  // namespace orbiter_host
