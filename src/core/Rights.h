#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace kv::core {

// A right as the rights editor lists it, and the main-window controls
// (object names) whose view flag it opens.
struct RightInfo {
    QString code;
    QString label;
    QStringList controls;
};

// The rights, in code order ("00", "02" … "44").
const QList<RightInfo>& AllRights();

// Every control the rights pass may disable.
QSet<QString> GuardedControls();

// Flag indexes of a rights entry.
enum RightFlag { View = 0, Edit = 1, New = 2, Delete = 3 };

// The rights test on given values, and on the session's user.
bool HasRight(const QString& userName, const QString& rights, const QString& code, int flag);
bool HasRight(const QString& code, int flag);

// The guarded controls a user may use: all of them for "ADMIN", otherwise
// those of every entry whose view flag is "T".
QSet<QString> EnabledGuardedControls(const QString& userName, const QString& rights);

// Builds a rights entry ("16_FTTT").
QString RightsEntry(const QString& code, bool view, bool edit, bool add, bool del);

} // namespace kv::core
