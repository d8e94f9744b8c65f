/*
 * Lists every check the validator knows, each with the id that --check and the child's --run-check
 * match, the title printed on its result line, and the function that runs it.
 */
#include "validator/checks.h"

namespace validator {

const std::vector<Check>& AllChecks() {
  // Built once on first use; main runs the entries in this order.
  static const std::vector<Check> checks = {
      {"load", "load and exports", CheckLoadAndExports},
      {"cycles", "load and unload cycles", CheckLoadUnloadCycles},
      {"call-orders", "call orders", CheckCallOrders},
      {"hostile", "hostile host values", CheckHostileValues},
      {"keys", "keys", CheckKeys},
      {"soak", "seeded soak", CheckSoak},
      {"determinism", "determinism", CheckDeterminism},
      {"sound-matrix", "sound library matrix", CheckSoundLibraryMatrix},
      {"sound-log", "sound log", CheckSoundLog},
      {"hygiene", "hot-path hygiene", CheckHotPathHygiene},
  };
  return checks;
}

}  // namespace validator
