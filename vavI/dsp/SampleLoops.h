#pragma once

#include <cstddef>

namespace TDSP {

/// out[i] = operation(in[i]...), in a shape that the compiler vectorises. `out` may be one of the inputs. It is
/// always inlined so that it takes on the instruction set of the kernel that calls it.
template <typename Operation, typename... Inputs>
[[gnu::always_inline]] inline void MapSamples(float* out, size_t count, Operation operation, const Inputs*... in)
{
    for (size_t i = 0; i < count; ++i)
        out[i] = operation(in[i]...);
}

} // namespace TDSP
