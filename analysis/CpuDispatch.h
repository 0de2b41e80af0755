#pragma once

// A hot loop compiled twice, for AVX2 and for the baseline processor, with the
// copy picked at run time. The compilers' own cloning attribute is not used:
// clang leaves the out-of-line template code that a cloned body calls
// (std::vector's members, for one) undefined, so analysis/ would not link.
//
//   LEXITRAK_AVX2_CLONES(name, (parameters), (arguments))
//
// defines `void name(parameters)`, which calls `nameBody(arguments)`, an
// always-inlined function of the same file, through one of the two copies.
// Both copies run the same lane-by-lane arithmetic, so results do not depend
// on the processor.

namespace analysis {

inline bool cpuHasAvx2()
{
#if defined(__x86_64__) || defined(__i386__)
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
#else
    return false;
#endif
}

} // namespace analysis

#if defined(__x86_64__) || defined(__i386__)
#define LEXITRAK_AVX2_CLONES(name, parameters, arguments)                                                              \
    [[gnu::target("avx2")]] void name##Avx2 parameters { name##Body arguments; }                                       \
    void name##Baseline parameters { name##Body arguments; }                                                           \
    void name parameters                                                                                               \
    {                                                                                                                  \
        if (::analysis::cpuHasAvx2()) name##Avx2 arguments;                                                            \
        else name##Baseline arguments;                                                                                 \
    }
#else
#define LEXITRAK_AVX2_CLONES(name, parameters, arguments)                                                              \
    void name parameters { name##Body arguments; }
#endif
