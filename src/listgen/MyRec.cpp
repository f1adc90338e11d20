/*
 * Splits names at their first point and tests whether the parts are plain identifiers.
 */
#include "listgen/MyRec.h"

#include <QRegularExpression>

namespace kv::listgen {

QString TablePart(const QString& name)
{
    const qsizetype dot = name.indexOf(u'.');
    return dot < 0 ? QString() : name.left(dot);
}

QString ColumnPart(const QString& name)
{
    const qsizetype dot = name.indexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot + 1);
}

bool IsIdentifier(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Z][A-Z0-9_$]{0,62}$"));
    return re.match(name).hasMatch();
}

bool IsQualifiedColumn(const QString& name)
{
    const qsizetype dot = name.indexOf(u'.');
    // A second point stays in the column part, where IsIdentifier refuses it, so A.B.C fails.
    return dot > 0 && IsIdentifier(name.left(dot)) && IsIdentifier(name.mid(dot + 1));
}

QString DictionaryOf(const QString& table)
{
    // T_ABC gives D_ABC; an empty name stays empty.
    return table.isEmpty() ? QString() : QStringLiteral("D") + table.mid(1);
}

} // namespace kv::listgen
