#pragma once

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
};

// Largest definition file read.
inline constexpr qint64 MaxDefinitionBytes = 1024 * 1024;

// Reads a definition file's bytes against the window's dictionary. Columns,
// ticks and conditions of fields the tree does not offer are dropped; a
// definition of another dictionary, a file too large or one that does not
// decode whole (a byte-order mark names the encoding, without one code page
// 1257: kv::cp1257::decodeFile, its reason in the message), one that does not
// end with the line every definition ends with (cut short), a filter
// condition the grid has no row for or a filter value that is no value of
// its field's type refuses the whole file (a refused condition or value with
// the file's line named).
LoadResult ParseDefinition(const QByteArray& bytes, const QString& dictTable, const FieldDictionary& dict,
                           const ListSettings& current);

// Rebuilds filter rows from a WHERE text as the engine reads it: AND, OR and
// parentheses between blanks or tabs, in any case of letters, cut, but not
// inside quotes; a join condition is told by what stands outside them. A
// condition is a field (TABLE.COLUMN: plain names in any case of letters, a
// name in double quotes as written, blanks or none between the parts), one
// of the engine's comparisons and a value, or IS [NOT] NULL. Values are read
// as the engine reads them (ReadTextLiteral). Returns false with a message
// when a condition is none of these (NOT, LIKE, IN, BETWEEN, a function, no
// field), or a value is not closed, is no text of a text or date field, or
// no number of a number field.
bool ParseFilterExpression(const QString& where, const FieldDictionary& dict, FilterGrid& grid, QString& message);

} // namespace kv::listgen
