/*
 * Draws a numeric code from libsodium's generator, and throws rather than return one when the
 * library cannot start.
 */
#include "core/RandomCodes.h"

#include <sodium.h>
#include <stdexcept>

namespace kv::core {

QString RandomCode6()
{
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("libsodium could not be initialised");
    // 100000 up to but not including 999999.
    return QString::number(100000 + randombytes_uniform(999999 - 100000));
}

} // namespace kv::core
