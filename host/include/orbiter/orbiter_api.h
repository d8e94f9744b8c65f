// Host interface: the types, codes and free functions the simulator host
// offers to vessel modules.
//
// The host loads a vessel module as a shared library and drives it through
// the module's exported entry points and the VESSEL2 callbacks (vessel_api.h).
// Everything declared here is *defined by the host*: a module only calls it.
// On this platform the definitions live in the host runtime library
// (liborbiter_host), which forwards every call to a back end that the host
// program installs (host_backend.h).
//
// Threading: every function here is called on the host's simulation thread,
// one call at a time, except InitLib, which a module calls from its
// load-time entry on the loader's thread.
#pragma once

#include <cstdint>

#if defined(_WIN32)
#include <windows.h>
#if defined(ORBITER_HOST_BUILD)
#define OAPIFUNC __declspec(dllexport)
#else
#define OAPIFUNC __declspec(dllimport)
#endif
// Marks a function that the host looks up by name in a module.
#define MODULE_EXPORT extern "C" __declspec(dllexport)
#else
#define OAPIFUNC __attribute__((visibility("default")))
#define MODULE_EXPORT extern "C" __attribute__((visibility("default")))
// The operating system's handle of a loaded module.
typedef void* HINSTANCE;
typedef std::uint32_t DWORD;
typedef std::uint16_t WORD;
typedef unsigned int UINT;
#endif

// A vector in the vessel frame: x right, y up, z forward; metres for
// positions, newtons for forces, unit-free for directions.
struct VECTOR3 {
  double x, y, z;
};

// Opaque handles. The host creates them and the module passes them back
// unchanged; a module never dereferences or tests one.
typedef struct OrbiterObject* OBJHANDLE;              // a vessel
typedef struct OrbiterMesh* MESHHANDLE;               // a mesh template
typedef struct OrbiterThruster* THRUSTER_HANDLE;      // a thruster
typedef struct OrbiterPropellant* PROPELLANT_HANDLE;  // a propellant tank
typedef struct OrbiterThGroup* THGROUP_HANDLE;        // a thruster group
typedef struct OrbiterAirfoil* AIRFOILHANDLE;         // an airfoil
typedef struct OrbiterCtrlSurf* CTRLSURFHANDLE;       // a control surface
typedef struct OrbiterAnimComp* ANIMATIONCOMPONENT_HANDLE;
typedef struct OrbiterFile* FILEHANDLE;  // a configuration or scenario file

// Airfoil coefficient function. The host calls it while it computes forces,
// with the airfoil's angle of attack in radians (expected in -pi..pi), the
// Mach number and the Reynolds number, and reads back the lift, moment and
// drag coefficients. It must not call back into the vessel.
typedef void (*AirfoilCoeffFunc)(double aoa, double mach, double reynolds,
                                 double* cl, double* cm, double* cd);

// Airfoil orientation (CreateAirfoil).
enum AIRFOIL_ORIENTATION { LIFT_VERTICAL = 0, LIFT_HORIZONTAL = 1 };

// Control surface types (CreateControlSurface, GetControlSurfaceLevel).
enum AIRCTRL_TYPE {
  AIRCTRL_ELEVATOR = 0,
  AIRCTRL_RUDDER = 1,
  AIRCTRL_AILERON = 2,
  AIRCTRL_FLAP = 3,
  AIRCTRL_ELEVATORTRIM = 4,
  AIRCTRL_RUDDERTRIM = 5,
};

// Axis about which a control surface's lift acts (CreateControlSurface).
enum AIRCTRL_AXIS {
  AIRCTRL_AXIS_AUTO = 0,
  AIRCTRL_AXIS_YPOS = 1,
  AIRCTRL_AXIS_YNEG = 2,
  AIRCTRL_AXIS_XPOS = 3,
  AIRCTRL_AXIS_XNEG = 4,
};

// Thruster group types (CreateThrusterGroup).
enum THGROUP_TYPE { THGROUP_MAIN = 0, THGROUP_RETRO = 1, THGROUP_HOVER = 2 };

// When the host draws a mesh (SetMeshVisibilityMode).
enum MESH_VISIBILITY : WORD {
  MESHVIS_NEVER = 0,
  MESHVIS_EXTERNAL = 1,
  MESHVIS_COCKPIT = 2,
  MESHVIS_ALWAYS = MESHVIS_EXTERNAL | MESHVIS_COCKPIT,
  MESHVIS_VC = 4,
};

// Keyboard codes passed to clbkConsumeBufferedKey: PC keyboard scan codes.
enum OAPI_KEY : DWORD {
  OAPI_KEY_0 = 0x0B,  // the 0 key of the main row
  OAPI_KEY_G = 0x22,
  OAPI_KEY_H = 0x23,
  OAPI_KEY_J = 0x24,
};

// ---- Library functions -----------------------------------------------------

// Registers a module with the host. A module calls it once from its load-time
// entry, on the loader's thread, with its own module handle.
OAPIFUNC void InitLib(HINSTANCE module);

// Converts a date text such as "Apr 25 2006" into a non-zero version number.
// The text is read, never kept.
OAPIFUNC int Date2Int(const char* date);

// ---- Free host functions ---------------------------------------------------

// The current time-acceleration factor (1 is real time, below 1 slow motion).
OAPIFUNC double oapiGetTimeAcceleration();

// Requests a new time-acceleration factor.
OAPIFUNC void oapiSetTimeAcceleration(double acceleration);

// Writes the heading of the camera's focus vessel, in radians, through
// `heading`, which must point to a double. The int result carries no
// information a module relies on.
OAPIFUNC int oapiGetFocusHeading(double* heading);

// The induced drag coefficient for lift coefficient `cl`, wing aspect ratio
// `aspect_ratio` and wing efficiency `efficiency`. Pure; may be called from
// an airfoil coefficient function.
OAPIFUNC double oapiGetInducedDrag(double cl, double aspect_ratio,
                                   double efficiency);

// Loads a mesh template by name, a path relative to the host's mesh folder
// with backslashes and without extension ("Q58\\Zelvar"). The host owns the
// template and returns the same handle for the same name; a mesh that cannot
// be loaded gives a handle the host chooses (possibly null).
OAPIFUNC MESHHANDLE oapiLoadMeshGlobal(const char* name);
