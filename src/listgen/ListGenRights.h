#pragma once

#include <QString>

namespace kv::listgen::rights {

// The right that opens the list generator window of a start dictionary
// (the same codes guard the menu items).
inline QString ForDictionary(const QString& dictTable)
{
    if (dictTable == QStringLiteral("D_STUDENTS"))
        return QStringLiteral("21");
    if (dictTable == QStringLiteral("D_PAVELE_DT"))
        return QStringLiteral("22");
    if (dictTable == QStringLiteral("D_TEST_RESULT"))
        return QStringLiteral("23");
    if (dictTable == QStringLiteral("D_OPERACIJAS"))
        return QStringLiteral("30");
    if (dictTable == QStringLiteral("D_LOGON"))
        return QStringLiteral("31");
    if (dictTable == QStringLiteral("D_APMAKS_DT"))
        return QStringLiteral("36");
    if (dictTable == QStringLiteral("D_PAVOUT_DT"))
        return QStringLiteral("37");
    if (dictTable == QStringLiteral("D_STUDPLANI"))
        return QStringLiteral("41");
    return {};
}

} // namespace kv::listgen::rights
