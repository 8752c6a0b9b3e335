/*
 * Builds a one-channel plug-in whose entry point and callbacks all work on the single global
 * probe. A host calls VSTPluginMain, which fills in the effect table, then sends opcodes through
 * Dispatch, whose answers come from the fields that the test has set. Loading again reuses the
 * same effect, so two instances would share their state.
 */
#include "ProbePlugin.h"

#include <algorithm>

using namespace marrowfen;
using vst::Request;

extern "C" {
test::ProbePlugin probe;
vst::Effect* VSTPluginMain(vst::Dispatcher host);
}

namespace {

intptr_t Dispatch(vst::Effect* effect, int32_t opcode, int32_t, intptr_t value, void* pointer, float)
{
    static vst::EditorRect rect{10, 20, 110, 320};
    // emplace_back returns the stored element, so a request is noted before it is answered, even
    // one that falls to the default.
    switch (probe.requests.emplace_back(static_cast<Request>(opcode))) {
    case Request::Open:
        probe.blockFramesWhenOpened =
            probe.host(effect, static_cast<int32_t>(vst::HostRequest::GetBlockSize), 0, 0, nullptr, 0);
        return 0;
    case Request::GetInterfaceVersion:
        return probe.version;
    case Request::GetEditorRect:
        *static_cast<vst::EditorRect**>(pointer) = &rect;
        return 1;
    case Request::OpenEditor:
        probe.editorParent = pointer;
        return 1;
    case Request::GetChunk:
        *static_cast<char**>(pointer) = probe.chunk.data();
        // The host gets a pointer into the probe's own vector, good until the chunk is next
        // changed.
        return std::ssize(probe.chunk);
    case Request::SetChunk:
        probe.chunk.assign(static_cast<char*>(pointer), static_cast<char*>(pointer) + value);
        return 1;
    default:
        return 0;
    }
}

} // namespace

vst::Effect* VSTPluginMain(vst::Dispatcher host)
{
    probe.host = host;
    // The chunk and parameters start afresh, while version, flags and the noted requests keep what
    // the test left there.
    probe.chunk.clear();
    std::fill(std::begin(probe.parameters), std::end(probe.parameters), 0.0f);

    vst::Effect& effect = probe.effect = {};
    effect.magic = vst::kMagic;
    effect.flags = probe.flags;
    effect.parameterCount = std::size(probe.parameters);
    effect.inputCount = effect.outputCount = 1;
    effect.dispatch = Dispatch;
    effect.setParameter = [](vst::Effect*, int32_t index, float value) { probe.parameters[index] = value; };
    effect.getParameter = [](vst::Effect*, int32_t index) { return probe.parameters[index]; };
    effect.processReplacing = [](vst::Effect*, float** inputs, float** outputs, int32_t frames) {
        std::transform(inputs[0], inputs[0] + frames, outputs[0], [](float sample) { return sample / 2; });
    };
    return &effect;
}
