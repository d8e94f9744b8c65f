/*
 * Gives host-call arguments their text form: numbers as the shortest text that reads back to the
 * same value, vectors as three such numbers in parentheses, and transform records as kind, mesh,
 * group list and kind-specific vectors. FormatTransform builds on FormatGroups, FormatVector and
 * FormatFloat, and the Formatter in call_text.h calls these for its VECTOR3, Offset and Transform
 * arguments.
 */
#include "host/recorder/call_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace orbiter_host {
namespace {

// Tries 1 to 9 significant digits and keeps the first that strtof reads back as the same float; 9
// digits always round-trip a float.
std::string FormatFloat(float value) {
  char text[32];
  for (int digits = 1; digits <= 9; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits,
                  static_cast<double>(value));
    if (std::strtof(text, nullptr) == value) break;
  }
  return text;
}

std::string FormatGroups(const MGROUP_TRANSFORM& t) {
  // A record with no group array reads "null" rather than an empty list.
  if (t.grp == nullptr) return "null";
  std::string text = "{";
  for (UINT i = 0; i < t.ngrp; ++i) {
    if (i > 0) text += ", ";
    text += std::to_string(t.grp[i]);
  }
  return text + "}";
}

}  // namespace

// Fixed decimals from 0 to 24 first, inside [1e-6, 1e16); anything else falls to %g, where 17
// digits always round-trip a finite double.
std::string FormatNumber(double value) {
  char text[400];
  // Plain decimals where they stay short, the shortest that reads back
  // exactly; exponent form for the rest.
  const double magnitude = std::fabs(value);
  if (magnitude >= 1e-6 && magnitude < 1e16) {
    for (int decimals = 0; decimals <= 24; ++decimals) {
      std::snprintf(text, sizeof text, "%.*f", decimals, value);
      if (std::strtod(text, nullptr) == value) return text;
    }
  }
  for (int digits = 1; digits <= 17; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    if (std::strtod(text, nullptr) == value) break;
  }
  return text;
}

std::string FormatVector(const VECTOR3& v) {
  return "(" + FormatNumber(v.x) + ", " + FormatNumber(v.y) + ", " +
         FormatNumber(v.z) + ")";
}

std::string FormatTransform(const MGROUP_TRANSFORM& t) {
  const std::string groups =
      "mesh " + std::to_string(t.mesh) + " groups " + FormatGroups(t);
  switch (t.Type()) {
    case MGROUP_TRANSFORM::ROTATE: {
      // The cast relies on Type() naming the record's actual derived class.
      const auto& r = static_cast<const GroupRotation&>(t);
      return "rotation " + groups + " ref " + FormatVector(r.ref) + " axis " +
             FormatVector(r.axis) + " angle " + FormatFloat(r.angle);
    }
    case MGROUP_TRANSFORM::TRANSLATE: {
      const auto& s = static_cast<const GroupTranslation&>(t);
      return "translation " + groups + " shift " + FormatVector(s.shift);
    }
    case MGROUP_TRANSFORM::SCALE: {
      const auto& s = static_cast<const GroupScale&>(t);
      return "scale " + groups + " ref " + FormatVector(s.ref) + " factors " +
             FormatVector(s.scale);
    }
  }
  return "unknown transform " + std::to_string(t.Type());
}

}  // namespace orbiter_host
