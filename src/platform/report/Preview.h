#pragma once

#include "platform/report/Printable.h"

namespace kv::report {

class PreviewWindow;

enum class PreviewResult {
    Closed,      // shown, and closed by the user
    AlreadyOpen, // this report's preview was open already: raised, returned at once
    NoData,      // nothing to show: the caller tells the user ("Nav datu")
    Cancelled,   // a before-print hook stopped the drawing
};

struct PreviewOptions {
    bool maximized = true;
    bool fitWidth = true;
};

// Lays the report out and shows it in a preview window; returns when the
// window closes, while the rest of the program keeps running. The report's
// "preview closed" hook runs then.
PreviewResult preview(Printable& report, const PreviewOptions& options = {});

// The open preview of a report, if any.
PreviewWindow* openPreview(const Printable& report);

} // namespace kv::report
