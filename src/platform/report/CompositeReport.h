#pragma once

#include "platform/report/Printable.h"

#include <QList>

namespace kv::report {

// Several reports one after another in one preview or print job; each starts
// on a new page and the pages are numbered through.
class CompositeReport : public Printable {
public:
    void setTitle(const QString& title) { m_title = title; }
    QString title() const override { return m_title; }

    // Parts are not owned; they must outlive the composite's layouts.
    void add(Printable& part) { m_parts.append(&part); }
    void clear() { m_parts.clear(); }

    // Any part cancelled cancels the whole; parts without data add no pages,
    // and when none has data the composite has none.
    LayoutResult layout() override;

private:
    QString m_title;
    QList<Printable*> m_parts;
};

} // namespace kv::report
