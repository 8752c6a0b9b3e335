#pragma once

#include <string>

namespace marrowfen {

/// A fresh time-based UUID: 36 characters, lower case. Any thread.
std::string CreateUUIDString();

} // namespace marrowfen
