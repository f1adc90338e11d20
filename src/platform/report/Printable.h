#pragma once

#include "platform/report/PageModel.h"

#include <functional>

namespace kv::report {

struct LayoutResult {
    enum class Status {
        Ok,        // pages laid out
        NoData,    // no rows and no page asked for when empty: the caller says "Nav datu"
        Cancelled, // a before-print hook stopped the drawing
    };
    Status status = Status::Ok;
    Document document;
    bool ok() const { return status == Status::Ok; }
};

// Anything that lays out pages: a report or several reports in a row.
class Printable {
public:
    virtual ~Printable() = default;
    // Shown as the preview's caption and used as the print job's name.
    virtual QString title() const = 0;
    // Lays the pages out afresh: hooks, counters and sums start over, so two
    // layouts of unchanged data give the same pages.
    virtual LayoutResult layout() = 0;

    void setOnPreviewClosed(std::function<void()> hook) { m_onClosed = std::move(hook); }
    void setOnDrawCancelled(std::function<void()> hook) { m_onCancelled = std::move(hook); }
    void notifyPreviewClosed() { if (m_onClosed) m_onClosed(); }

protected:
    void notifyDrawCancelled() { if (m_onCancelled) m_onCancelled(); }

private:
    std::function<void()> m_onClosed;
    std::function<void()> m_onCancelled;
};

} // namespace kv::report
