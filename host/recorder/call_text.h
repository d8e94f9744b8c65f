// How a host call reads as text: numbers in their shortest exact form,
// vectors and transform records spelled out, handles by the name the caller
// gives them, for example
//   SetCW(0.3, 0.3, 0.67, 0.92)
//   InsertMesh(mesh "Q58\Zelvar-Prop", 2, (-0.01903685, 0.1247745, -2.85)) = 2
// A null pointer reads "null" wherever one may arrive.
#pragma once

#include <string>

#include "orbiter/vessel_api.h"

namespace orbiter_host {

std::string FormatNumber(double value);
std::string FormatVector(const VECTOR3& v);
std::string FormatTransform(const MGROUP_TRANSFORM& transform);

namespace call_text {

// Argument forms beyond numbers and handles.
struct Quoted {  // a text argument, in quotes
  const char* text;
};
struct Offset {  // an optional offset vector: "none" when absent
  const VECTOR3* offset;
};
struct Transform {  // a transform record the host keeps
  const MGROUP_TRANSFORM* transform;
};
struct Label {  // a pointer the host keeps, shown by what it is
  const void* pointer;
  const char* label;
};
struct AnimationNumber {
  UINT number;
};
struct HandleList {  // [name, name, ...]
  const void* const* handles;
  int count;
};

// `Names` is whatever names handles: it has std::string Name(const void*).
template <typename Names>
class Formatter {
 public:
  explicit Formatter(const Names& names) : names_(names) {}

  std::string Arg(double v) const { return FormatNumber(v); }
  std::string Arg(int v) const { return std::to_string(v); }
  std::string Arg(UINT v) const { return std::to_string(v); }
  std::string Arg(bool v) const { return v ? "true" : "false"; }
  std::string Arg(const char* literal) const { return literal; }
  std::string Arg(const std::string& text) const { return text; }
  std::string Arg(const VECTOR3& v) const { return FormatVector(v); }
  std::string Arg(const void* handle) const { return names_.Name(handle); }
  std::string Arg(Quoted q) const {
    return q.text != nullptr ? "\"" + std::string(q.text) + "\"" : "null";
  }
  std::string Arg(Offset o) const {
    return o.offset != nullptr ? FormatVector(*o.offset) : "none";
  }
  std::string Arg(Transform t) const {
    return t.transform != nullptr ? FormatTransform(*t.transform) : "null";
  }
  std::string Arg(Label l) const {
    return l.pointer != nullptr ? l.label : "null";
  }
  std::string Arg(AnimationNumber a) const {
    return "anim " + std::to_string(a.number);
  }
  std::string Arg(HandleList list) const {
    if (list.handles == nullptr) return "null";
    std::string text = "[";
    for (int i = 0; i < list.count; ++i) {
      text += (i > 0 ? ", " : "") + Arg(list.handles[i]);
    }
    return text + "]";
  }

  // name(arg, arg, ...)
  template <typename... Args>
  std::string Call(const char* name, const Args&... args) const {
    std::string text = name;
    text += '(';
    [[maybe_unused]] const char* separator = "";
    ((text += separator, text += Arg(args), separator = ", "), ...);
    return text + ')';
  }

 private:
  const Names& names_;
};

}  // namespace call_text
}  // namespace orbiter_host
