#pragma once

// Reading a laid-out printout back in tests: the texts of the items a
// report names. Only for test binaries that link the report engine.

#include "platform/report/PageModel.h"

#include <QStringList>
#include <algorithm>

namespace kv::test {

// Every text named so on every page, in page order and top to bottom.
inline QStringList namedTexts(const kv::report::Document& document, const QString& name)
{
    QStringList out;
    for (const kv::report::Page& page : document.pages) {
        QList<const kv::report::TextItem*> items = page.findAllNamed(name);
        std::stable_sort(items.begin(), items.end(), [](const kv::report::TextItem* a, const kv::report::TextItem* b) {
            return a->rect.top() < b->rect.top();
        });
        for (const kv::report::TextItem* t : items)
            out << t->text;
    }
    return out;
}

} // namespace kv::test
