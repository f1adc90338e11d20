#pragma once

// A progress that stands in for the user at a long run: hears every step's
// text and presses "Pārtraukt" at the `stopAt`-th step (0: never). Header
// only.

#include "core/ui/Progress.h"

#include <QStringList>

namespace kv::test {

struct StepsHeard : kv::ui::Progress {
    explicit StepsHeard(int stop = 0) : stopAt(stop) {}
    void start(int n) override { total = n; }
    bool step(const QString& text) override
    {
        texts << text;
        return stopAt == 0 || texts.size() < stopAt;
    }
    int stopAt;
    int total = -1;
    QStringList texts;
};

} // namespace kv::test
