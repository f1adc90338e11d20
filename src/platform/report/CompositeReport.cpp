/*
 * Lays out the parts in the order they were added and joins their pages into one document.
 */
#include "platform/report/CompositeReport.h"

namespace kv::report {

LayoutResult CompositeReport::layout()
{
    LayoutResult result;
    result.status = LayoutResult::Status::NoData;
    for (Printable* part : m_parts) {
        const LayoutResult r = part->layout();
        if (r.status == LayoutResult::Status::Cancelled) {
            notifyDrawCancelled();
            return {LayoutResult::Status::Cancelled, {}};
        }
        if (r.status == LayoutResult::Status::Ok) {
            result.status = LayoutResult::Status::Ok;
            result.document.append(r.document);
        }
    }
    result.document.title = m_title;
    // Must wait until the last part is appended, as only then is the total page count known.
    result.document.numberPages();
    return result;
}

} // namespace kv::report
