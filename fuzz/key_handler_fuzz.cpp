// Fuzzes a Zelvar's key handler between steps: any key code, down or up,
// with any airspeed, altitude and attitude the host answers. The three
// command keys are consumed on key-down and nothing else ever is; the gear
// and canopy stay within their travel.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "orbiter/host_backend.h"
#include "orbiter/vessel_api.h"

extern "C" VESSEL* ovcInit(OBJHANDLE vessel, int flight_model);
extern "C" void ovcExit(VESSEL* vessel);

namespace {

// Answers from the fuzzer's bytes; watches the gear and canopy animations.
class FuzzHost final : public orbiter_host::HostBackend {
 public:
  double GetAirspeed(OBJHANDLE) override { return value; }
  double GetAltitude(OBJHANDLE) override { return value * 31.0; }
  double GetPitch(OBJHANDLE) override { return value; }
  double GetBank(OBJHANDLE) override { return -value; }
  bool GroundContact(OBJHANDLE) override { return contact; }
  double GetControlSurfaceLevel(OBJHANDLE, AIRCTRL_TYPE) override {
    return value;
  }
  double GetThrusterLevel(OBJHANDLE, THRUSTER_HANDLE) override { return value; }
  UINT CreateAnimation(OBJHANDLE, double) override { return animations++; }
  bool SetAnimation(OBJHANDLE, UINT anim, double state) override {
    // Animations 1 and 16 are the nose gear and the canopy.
    if ((anim == 1 || anim == 16) && !(state >= 0.0 && state <= 1.0)) {
      std::abort();
    }
    return true;
  }

  double value = 0.0;
  bool contact = true;
  UINT animations = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  FuzzHost host;
  orbiter_host::InstallHostBackend(&host);
  auto* zelvar =
      static_cast<VESSEL2*>(ovcInit(reinterpret_cast<OBJHANDLE>(0x10), 1));
  zelvar->clbkSetClassCaps(nullptr);
  zelvar->clbkPostCreation();
  char keys[256] = {};
  // Each record: key code, flags (down, ground contact, steps), a double.
  constexpr std::size_t kRecord = 2 + sizeof(double);
  for (std::size_t at = 0; at + kRecord <= size; at += kRecord) {
    const DWORD key = data[at];
    const bool down = (data[at + 1] & 1) != 0;
    host.contact = (data[at + 1] & 2) != 0;
    std::memcpy(&host.value, data + at + 2, sizeof(double));
    const int consumed = zelvar->clbkConsumeBufferedKey(key, down, keys);
    const bool command = key == 0x0B || key == 0x22 || key == 0x24;
    if (consumed != (down && command ? 1 : 0)) std::abort();
    for (int step = 0; step <= (data[at + 1] >> 2); ++step) {
      zelvar->clbkPostStep(0.0, 0.02, 0.0);
    }
  }
  ovcExit(zelvar);
  orbiter_host::InstallHostBackend(nullptr);
  return 0;
}
