// In a source of its own: DialogProgress reaches it through the linker,
// which a test binary has hand it the delay its tests set
// (tests/support/ProgramSeams.h). The program holds no such switch.
#include "core/ui/Progress.h"

namespace kv::ui {

int ProgressShowDelayMs()
{
    return 500;
}

} // namespace kv::ui
