#pragma once

#include "platform/db/Query.h"
#include "platform/report/Report.h"

#include <QStringList>
#include <QVariantList>

namespace kv::report::test {

inline kv::db::RowSet rowSet(const QStringList& columns, const QList<QVariantList>& rows)
{
    kv::db::RowSet set;
    for (const QString& c : columns)
        set.columns << c.toUpper();
    set.rows = rows;
    return set;
}

// Every text named so on every page, in page order.
inline QStringList namedTexts(const Document& document, const QString& name)
{
    QStringList out;
    for (const Page& page : document.pages) {
        QList<const TextItem*> items = page.findAllNamed(name);
        std::stable_sort(items.begin(), items.end(),
                         [](const TextItem* a, const TextItem* b) { return a->rect.top() < b->rect.top(); });
        for (const TextItem* t : items)
            out << t->text;
    }
    return out;
}

} // namespace kv::report::test
