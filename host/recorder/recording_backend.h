// The test host: a TracingBackend in front of its own ScriptedBackend, in
// one object. Install it, load a module, set the answers (Answers, the
// simulation-wide fields below), drive the module, read back its calls.
//
// A host that traces in front of a back end of its own uses TracingBackend
// directly.
#pragma once

#include "host/recorder/scripted_backend.h"
#include "host/recorder/tracing_backend.h"

namespace orbiter_host {

namespace detail {
// Built before the tracer that answers from it.
struct OwnScript {
  ScriptedBackend script;
};
}  // namespace detail

class RecordingBackend final : private detail::OwnScript,
                               public TracingBackend {
 public:
  RecordingBackend() : TracingBackend(script) {}
  // Traces in front of `answers_from` instead of the own script, whose
  // answers are then unused. Kept for the callers that predate
  // TracingBackend; new code uses TracingBackend(*answers_from). Null: the
  // own script answers.
  explicit RecordingBackend(HostBackend* answers_from)
      : TracingBackend(answers_from != nullptr
                           ? *answers_from
                           : static_cast<HostBackend&>(script)) {}
  // A copy would answer from the original's script.
  RecordingBackend(const RecordingBackend&) = delete;
  RecordingBackend& operator=(const RecordingBackend&) = delete;

  // A new, distinct vessel handle ("vessel#1", "vessel#2", ...).
  OBJHANDLE NewVessel() { return Named(script.NewVessel(), "vessel"); }
  VesselAnswers& Answers(OBJHANDLE vessel) { return script.Answers(vessel); }

  // The script's simulation-wide answers (ScriptedBackend).
  double& time_acceleration = script.time_acceleration;
  bool& keeps_time_acceleration = script.keeps_time_acceleration;
  double& focus_heading = script.focus_heading;
  bool& writes_focus_heading = script.writes_focus_heading;
  int& date_version = script.date_version;
};

}  // namespace orbiter_host
