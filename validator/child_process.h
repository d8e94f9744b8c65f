// Another program run to its end, with what it prints kept apart from the
// validator's own output.
#pragma once

#include <string>
#include <vector>

namespace validator {

// Runs `arguments` (the program first) with its standard output and error
// going to `output_file`, and waits for it. Returns "" if it exited with
// code 0, else how it ended ("exited with code 3", "killed by signal ...",
// "cannot start ...").
std::string RunProgram(const std::vector<std::string>& arguments,
                       const std::string& output_file);

}  // namespace validator
