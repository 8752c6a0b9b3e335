#pragma once

/// Compiles a function twice, for every x86-64 processor and for those with AVX2; the loader picks one. Fused
/// multiply-add is left out so that both give the same bits. ThreadSanitizer isn't running yet when the loader picks,
/// and crashes there.
#if defined(__x86_64__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define TDSP_VECTOR_KERNEL __attribute__((target_clones("default", "avx2")))
#else
#define TDSP_VECTOR_KERNEL
#endif

/// Promises that no pass of the following loop writes what another reads.
#if defined(__clang__)
#define TDSP_INDEPENDENT_ITERATIONS
#else
#define TDSP_INDEPENDENT_ITERATIONS _Pragma("GCC ivdep")
#endif

namespace TDSP {

inline constexpr int kSSE2Enabled = 4;

/// The level of vector instructions that the library counts on. The first query writes it to the debug log.
int ProcessorType();

} // namespace TDSP
