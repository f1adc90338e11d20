#include "core/GridLayouts.h"

#include "platform/settings/Settings.h"

#include <QHeaderView>
#include <QTableView>

namespace kv::core {

namespace {
QString valueName(const QTableView* grid, const QString& windowName)
{
    return QStringLiteral("GridSetup/") + windowName + u'.' + grid->objectName();
}
} // namespace

void SaveGridColumns(const QTableView* grid, const QString& windowName)
{
    if (!grid)
        return;
    const QHeaderView* h = grid->horizontalHeader();
    const QString value = QString::number(h->count()) + u'|' + QString::fromLatin1(h->saveState().toBase64());
    if (auto s = kv::settings::kolvara())
        s->setValue(valueName(grid, windowName), value);
}

void LoadGridColumns(QTableView* grid, const QString& windowName)
{
    if (!grid)
        return;
    const auto s = kv::settings::kolvara();
    if (!s)
        return; // the grid as designed
    const QString value = s->value(valueName(grid, windowName)).toString();
    const qsizetype bar = value.indexOf(u'|');
    if (bar <= 0)
        return;
    QHeaderView* h = grid->horizontalHeader();
    if (value.left(bar).toInt() != h->count())
        return;
    const QByteArray designed = h->saveState();
    if (!h->restoreState(QByteArray::fromBase64(value.mid(bar + 1).toLatin1())) || h->count() != value.left(bar).toInt())
        h->restoreState(designed);
}

void ClearGridLayouts()
{
    auto s = kv::settings::kolvara();
    if (!s)
        return;
    s->remove(QStringLiteral("GridSetup"));
    s.sync();
}

} // namespace kv::core
