/*
 * Runs each fuzzer input through the import check, then the definition check, and aborts at the
 * first problem, so the second check sees only input the first let pass.
 */
#include "FuzzChecks.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (const kv::fuzz::Problem p = kv::fuzz::CheckImportText(data, size)) {
        std::fprintf(stderr, "import lines: %s\n", p->c_str());
        std::abort();
    }
    if (const kv::fuzz::Problem p = kv::fuzz::CheckDefinitionText(data, size)) {
        std::fprintf(stderr, "definition text: %s\n", p->c_str());
        std::abort();
    }
    return 0;
}
