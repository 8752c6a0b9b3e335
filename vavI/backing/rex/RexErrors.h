#pragma once

#include "backing/rex/RexLibrary.h"

namespace marrowfen {

/// Logs and throws a DException for every result but NoError.
void CheckREXError(RexResult result);

} // namespace marrowfen
