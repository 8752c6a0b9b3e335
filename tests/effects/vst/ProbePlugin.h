#pragma once

#include "effects/vst/PluginInterface.h"

#include <vector>

namespace marrowfen::test {

/// The state of a small plug-in that halves its one channel and notes what it is asked. It lives in the plug-in's
/// library, as "probe", for a test to set up and look at.
struct ProbePlugin {
    vst::Effect effect{};
    vst::Dispatcher host = nullptr;
    int32_t version = vst::kVersion;
    int32_t flags = vst::kHasEditor;
    float parameters[3] = {};
    std::vector<char> chunk;
    std::vector<vst::Request> requests;
    intptr_t blockFramesWhenOpened = 0;
    void* editorParent = nullptr;
};

} // namespace marrowfen::test
