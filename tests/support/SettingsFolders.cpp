#include "support/ProgramSeams.h"

// The program's own answers, which the linker's --wrap names __real_ (the
// names are the functions' own: a function renamed or changed leaves its
// __real_ name undefined, and the link fails), and what the linker hands
// the program's calls to instead, which it names __wrap_.
QString realSettingsRoot() __asm__("__real__ZN2kv8settings4rootEv");
QString realDataFolder() __asm__("__real__ZN2kv8settings10dataFolderEv");
QString settingsRootAsSet() __asm__("__wrap__ZN2kv8settings4rootEv");
QString dataFolderAsSet() __asm__("__wrap__ZN2kv8settings10dataFolderEv");

namespace {

// Read by what the windows write at the toolkit's exit() too, after the
// statics made since that writer was registered are gone (a test sets them
// after its first window): never destroyed, like the rest of what that
// writer uses.
QString& rootSet()
{
    static auto* r = new QString;
    return *r;
}

QString& dataSet()
{
    static auto* d = new QString;
    return *d;
}

} // namespace

QString settingsRootAsSet()
{
    return rootSet().isEmpty() ? realSettingsRoot() : rootSet();
}

QString dataFolderAsSet()
{
    return dataSet().isEmpty() ? realDataFolder() : dataSet();
}

namespace kv::test {

void setSettingsRoot(const QString& folder)
{
    rootSet() = folder;
}

void setDataFolder(const QString& folder)
{
    dataSet() = folder;
}

} // namespace kv::test
