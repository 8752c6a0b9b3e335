/*
 * Passes a level on to its node, except for a silence already shown.
 */
#include "engine/LevelMeters.h"

#include "foundation/parameters/DControlFloatNode.h"

namespace marrowfen {

void ShowLevel(DControlFloatNode* meter, float level)
{
    if (meter && (level > 0.0f || meter->GetValue() > 0.0f))
        meter->SetValue(level);
}

} // namespace marrowfen
