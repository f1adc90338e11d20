#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace kv::core {

// Key lists travel between windows as text: keys joined by "," ("12,34").
// Before such a list reaches a statement it is read here, so only whole
// numbers ever become part of SQL.

// The keys of a list text; blanks around items are allowed, an empty text
// gives an empty list. Nothing when an item is not a whole number.
std::optional<QList<int>> ParseKeyList(const QString& text);

// The most keys the database takes in one "IN (…)".
constexpr int MaxKeysPerIn = 1500;

// The keys cut into runs of at most MaxKeysPerIn, for one statement per run.
QList<QList<int>> SplitKeys(const QList<int>& keys, int perRun = MaxKeysPerIn);

// "(COLUMN IN (1,2,…) OR COLUMN IN (…))" with a run of at most MaxKeysPerIn
// keys per IN; "(1=0)" for no keys. `column` is a name from the calling code
// ("O_STUDPLANI.ISN"); anything else throws std::invalid_argument.
QString KeyInCondition(const QString& column, const QList<int>& keys);

// A student key list as it passes between windows: keys joined by ",".
QString JoinKeys(const QList<int>& keys);

} // namespace kv::core
