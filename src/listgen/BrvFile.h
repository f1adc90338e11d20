#pragma once

#include "core/ui/ListedResult.h"
#include "listgen/FieldDictionary.h"
#include "listgen/FilterGrid.h"
#include "listgen/ListChoices.h"
#include "listgen/SqlGeneration.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kv::listgen {

// The lines of a list definition (.BRV): the SQL lines in the file form with
// the settings in comment lines around them.
QStringList DefinitionLines(const QString& dictTable, const GeneratedList& g, const ListSettings& s);
// The file's bytes: CR LF after every line; code page 1257, or UTF-8 with a
// byte-order mark when a text has characters the code page lacks.
QByteArray DefinitionBytes(const QStringList& lines);

// A settings text that would end the comment line it is written in.
QString RefusedSettingText(const ListSettings& s);

// What a definition restores. Built whole from the file and checked before
// anything of the window's current list is replaced.
struct LoadedDefinition {
    ListChoices choices;
    FilterGrid filter;
    ListSettings settings; // the window's settings with those the file holds
};

struct LoadResult {
    bool ok = false;
    QString message; // why the file is refused (nothing was changed)
    LoadedDefinition definition;
    // The columns and conditions on fields the window does not offer,
    // dropped as its other choices of such fields are: each as its line and
    // text (its beginning).
    QStringList passedOver;
    // What only those brought and goes with them, each with its line: a
    // table, a join, a grouping or an order by such a field.
    QStringList goneWith;
};

// Largest definition file read.
inline constexpr qint64 MaxDefinitionBytes = 1024 * 1024;
// The most columns, GROUP BY or ORDER BY items, or filter items (conditions,
// "VAI", parentheses) a definition brings: far beyond any list made in the
// window, and a bound on what a file fills the window with.
inline constexpr int MaxDefinitionItems = 500;

// Reads a definition file's bytes against the window's dictionary, as the
// engine reads the file's statement (its lines; a comment, "/* */" also
// over several lines, "--" to its line's end, is none of it). Columns, ticks
// and conditions of fields the tree does not offer are dropped, with the
// tables, joins, grouping and order only they brought (told in passedOver
// and goneWith). A definition of another dictionary, a file too large or one
// that does not decode whole (a byte-order mark names the encoding, without
// one code page 1257: kv::cp1257::decodeFile, its reason in the message),
// one that does not end with the line every definition ends with (cut
// short), and one whose statement the list would not run as it stands refuse
// the whole file, naming the line and quoting at most its beginning: a
// clause repeated or out of its order, any other clause (HAVING, ROWS,
// FETCH), a SELECT line of other items than fields (DISTINCT, an
// expression), a FROM line of other tables than its fields bring (a JOIN, a
// WHERE), two fields compared other than as the join the program writes for
// the file's fields before the filter, a join it writes left out, a
// condition the grid has no row for or a value that is no value of its
// field's type, a filter the grid's check refuses (a "VAI" or parenthesis
// with a side empty), a GROUP BY line of other items than fields or an
// ORDER BY line of other items than the SELECT line's column numbers, sums
// or a grouping other than the program writes for the definition's columns
// and settings, or more than MaxDefinitionItems of anything.
LoadResult ParseDefinition(const QByteArray& bytes, const QString& dictTable, const FieldDictionary& dict,
                           const ListSettings& current);

// "Saraksta definīcijas N. rindā: …": a definition's line named.
QString DefinitionLineMessage(int lineNo, const QString& text);
// The one box that tells what a definition's reading passed over and what
// went with it (its first lines; all of them behind its details).
kv::ui::ListedMessage PassedOverMessage(const QStringList& passedOver, const QStringList& goneWith);

// What a WHERE text holds besides the filter's rows.
struct FilterReading {
    QStringList joins;      // two fields compared, "TABLE.COLUMN = TABLE.COLUMN" in the names the engine reads
    QStringList joinTexts;  // each as written
    QStringList fields;     // the field of every condition, offered or not
    QStringList passedOver; // the conditions on fields the tree does not offer, as written
};

// Rebuilds filter rows from a WHERE text as the engine reads it: AND, OR and
// parentheses between blanks or tabs, in any case of letters, cut, but not
// inside quotes; the parentheses the program writes around a filter after
// its joins taken away. A condition is a field (TABLE.COLUMN: plain names in
// any case of letters, a name in double quotes as written, blanks or none
// between the parts), one of the engine's comparisons and a value, or IS
// [NOT] NULL. Values are read as the engine reads them (ReadTextLiteral).
// Two fields compared for equality before the filter are joins, given back
// in `read` to be checked. Returns false with a message when a condition is
// none of these (NOT, LIKE, IN, BETWEEN, a function, no field, "=="), a
// value is not closed, is empty, is no text of a text or date field or no
// number of a number field, two fields are compared inside the filter, or
// an AND has no condition on one side, or the filter has more than
// MaxDefinitionItems items.
bool ParseFilterExpression(const QString& where, const FieldDictionary& dict, FilterGrid& grid, FilterReading& read,
                           QString& message);

} // namespace kv::listgen
