#include "core/GridLayouts.h"

#include <QHeaderView>
#include <QStringList>
#include <QTableView>

namespace kv::core {

namespace {

// The grid's property holding the window name and the layout it showed when
// it was loaded (or last saved).
constexpr char kLoaded[] = "kvGridLayoutLoaded";

QString valueName(const QTableView* grid, const QString& windowName)
{
    return QStringLiteral("GridSetup/") + windowName + u'.' + grid->objectName();
}

// The layout as the user changes it: the columns in display order, each
// hidden or with its width. The last one shown stretches with the window,
// and the sort mark follows the list's own sort setting, so neither counts.
QString userLayout(const QTableView* grid)
{
    const QHeaderView* h = grid->horizontalHeader();
    int stretched = -1;
    if (h->stretchLastSection())
        for (int v = h->count() - 1; v >= 0 && stretched < 0; --v)
            if (!h->isSectionHidden(h->logicalIndex(v)))
                stretched = h->logicalIndex(v);
    QStringList columns;
    for (int v = 0; v < h->count(); ++v) {
        const int c = h->logicalIndex(v);
        columns << QString::number(c) + u':'
                + (h->isSectionHidden(c) ? QStringLiteral("-") : c == stretched ? QStringLiteral("*") : QString::number(h->sectionSize(c)));
    }
    return columns.join(u',');
}

void markLoaded(QTableView* grid, const QString& windowName)
{
    grid->setProperty(kLoaded, QStringList{windowName, userLayout(grid)});
}

// Whether the grid shows the layout loaded for `windowName` (or saved since).
bool asLoaded(const QTableView* grid, const QString& windowName)
{
    const QStringList loaded = grid->property(kLoaded).toStringList();
    return loaded.size() == 2 && loaded[0] == windowName && loaded[1] == userLayout(grid);
}

} // namespace

void SaveGridColumns(QTableView* grid, const QString& windowName)
{
    if (!grid || asLoaded(grid, windowName))
        return;
    const QHeaderView* h = grid->horizontalHeader();
    const QString value = QString::number(h->count()) + u'|' + QString::fromLatin1(h->saveState().toBase64());
    auto s = kv::settings::kolvara();
    if (!s)
        return;
    s->setValue(valueName(grid, windowName), value);
    if (s.sync())
        markLoaded(grid, windowName);
}

void LoadGridColumns(QTableView* grid, const QString& windowName)
{
    if (!grid)
        return;
    grid->setProperty(kLoaded, QVariant());
    const auto s = kv::settings::kolvara();
    if (!s) {
        // the designed columns shown in place of a layout that may be kept:
        // saved only once the user changes them
        markLoaded(grid, windowName);
        return;
    }
    // No layout kept, or one that no longer fits the grid: the grid keeps
    // its design and saves its layout when the window ends, as a first start does.
    const QString value = s->value(valueName(grid, windowName)).toString();
    const qsizetype bar = value.indexOf(u'|');
    if (bar <= 0)
        return;
    QHeaderView* h = grid->horizontalHeader();
    if (value.left(bar).toInt() != h->count())
        return;
    const QByteArray designed = h->saveState();
    if (!h->restoreState(QByteArray::fromBase64(value.mid(bar + 1).toLatin1())) || h->count() != value.left(bar).toInt()) {
        h->restoreState(designed);
        return;
    }
    markLoaded(grid, windowName);
}

void AdjustGridColumns(QTableView* grid, const std::function<void()>& adjust)
{
    const QStringList loaded = grid->property(kLoaded).toStringList();
    const bool unchanged = loaded.size() == 2 && asLoaded(grid, loaded[0]);
    adjust();
    if (unchanged)
        markLoaded(grid, loaded[0]);
}

std::optional<kv::settings::Refusal> ClearGridLayouts()
{
    auto s = kv::settings::kolvara();
    if (!s)
        return s.refusal();
    s->remove(QStringLiteral("GridSetup"));
    if (!s.sync())
        return s.failure();
    return std::nullopt;
}

} // namespace kv::core
