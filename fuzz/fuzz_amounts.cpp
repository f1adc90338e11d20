/*
 * Gives each fuzzer input to the amount check and aborts the process when it reports a problem.
 */
#include "FuzzChecks.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (const kv::fuzz::Problem p = kv::fuzz::CheckAmount(data, size)) {
        std::fprintf(stderr, "amount reader: %s\n", p->c_str());
        std::abort();
    }
    return 0;
}
