#pragma once

#include <string>

namespace marrowfen {

/// A new time-based UUID: 36 characters, in lower case.
std::string CreateUUIDString();

} // namespace marrowfen
