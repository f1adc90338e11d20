#include "support/ProgramSeams.h"

#include <algorithm>
#include <atomic>

// The program's own answer, which the linker's --wrap names __real_ (see
// SettingsFolders.cpp), and what it hands the program's calls to instead.
int realProgressShowDelay() __asm__("__real__ZN2kv2ui19ProgressShowDelayMsEv");
int progressShowDelayAsSet() __asm__("__wrap__ZN2kv2ui19ProgressShowDelayMsEv");

namespace {

std::atomic<int> g_delaySet{-1}; // -1: none set

} // namespace

int progressShowDelayAsSet()
{
    const int set = g_delaySet;
    return set < 0 ? realProgressShowDelay() : set;
}

namespace kv::test {

void setProgressShowDelay(std::optional<int> milliseconds)
{
    g_delaySet = milliseconds ? std::max(*milliseconds, 0) : -1;
}

} // namespace kv::test
