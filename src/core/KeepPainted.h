#pragma once

#include <functional>

namespace kv::core {

// Runs `work` on a worker thread while the calling (window) thread keeps
// painting its windows, and returns when the work is done. User input waits
// meanwhile, so nothing can start a second sending while one runs. Off the
// window thread (or without an application) the work simply runs inline.
// `work` must not touch widgets and must not throw.
void RunKeepingWindowsPainted(const std::function<void()>& work);

} // namespace kv::core
