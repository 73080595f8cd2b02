#pragma once

// ORVANE_TARGET_CLONES marks a block-level DSP function that is compiled three times: for CPUs
// with AVX-512 (the x86-64-v4 level), for CPUs with AVX2 and for the x86-64 baseline. The loader
// picks one copy for the machine it runs on, once. No copy may fuse a multiply and an add: the
// AVX-512 level has fused instructions, so the library is built with -ffp-contract=off, and the
// AVX2 target leaves FMA out. So every copy performs the same IEEE operations in the same order and
// gives the same output bits; the wider copies only do more of them per instruction, with more
// registers to keep them in.
//
// Mark functions that each process a whole block or chunk: a marked function cannot be inlined
// into its caller, and everything it inlines is compiled for its target.
//
// A ThreadSanitizer build compiles one copy: the loader runs the copy-picking functions before the
// sanitizer's runtime has started, and their instrumented code crashes there. The address and
// undefined-behaviour sanitizer build compiles one copy too, the baseline: its unoptimised compile
// of every DSP loop is done once instead of three times, and its tests run the baseline copy while
// the release tests run the widest copy the machine has.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__linux__) && \
    !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
#define ORVANE_TARGET_CLONES __attribute__ ((target_clones ("arch=x86-64-v4", "avx2", "default")))
#else
#define ORVANE_TARGET_CLONES
#endif
