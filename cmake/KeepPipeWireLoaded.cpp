// Linked into every program of a build under AddressSanitizer.
//
// ALSA loads its PipeWire plug-in while the audio devices are listed, and unloads it with PipeWire's library soon
// after. That library's set-up, which it never undoes, is then left with nothing pointing at it, and LeakSanitizer
// reports it at exit from a module that it can no longer name. Kept loaded, the library still points at what it set
// up, and nothing needs to be passed over.

#include <dlfcn.h>

namespace {

[[gnu::constructor]] void KeepPipeWireLoaded()
{
    dlopen("libpipewire-0.3.so.0", RTLD_LAZY | RTLD_NODELETE);
}

} // namespace
