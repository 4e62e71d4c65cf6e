#pragma once

#include <string>
#include <vector>

namespace quorvia::art {

// Screens put together from the pictures the way the views lay them out on a
// 640 x 1136 screen, to judge how the artwork works together. Writes
// PREFIX-NAME.png for each screen; false if a picture is missing.
bool writeMockups(const std::string& prefix, std::vector<std::string>* written);

}  // namespace quorvia::art
