#pragma once

#include "platform/numbers/Numbers.h"

#include <QString>
#include <QStringList>

namespace kv::core {

// Money rounding: half away from zero, where 0.49999999 of the last kept
// decimal already counts as a half (so 1.005 gives 1.01 although it is held
// as 1.00499999…). The system's one rounding, kept in platform/numbers.
using kv::numbers::RoundDigits;

// 1-based position in `text` of the n-th occurrence of `searched`
// (occurrences may overlap), or 0 when there are fewer or n < 1.
int PosNth(const QString& searched, const QString& text, int n);

// Each character of `text` found at position j of `find` becomes character j
// of `replace`, or is dropped when `replace` is shorter.
QString TranslateChars(const QString& text, const QString& find, const QString& replace);

// Every occurrence of `searched`, left to right, replaced; inserted text is
// never searched again. An empty `searched` leaves the text as it is.
QString ReplaceAll(const QString& text, const QString& searched, const QString& replacement);

// The text cut into pieces of `width` characters, each trimmed and followed by
// one space (a report then breaks long names into lines). A width below 1
// keeps the text as one piece.
QString WrapByWidth(const QString& text, int width);

// Latvian letters with diacritics replaced by their plain Latin letters.
QString StripLatvianDiacritics(const QString& text);

// The word that goes with a count in Latvian: `one` for 1, 21, 101 … (a
// number ending in 1 but not in 11), `many` for every other ("1 studentam",
// "11 studentiem", "21 studentam").
QString CountWord(qint64 n, const QString& one, const QString& many);

} // namespace kv::core
