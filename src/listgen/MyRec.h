#pragma once

#include <QString>

namespace kv::listgen {

// One field of a field dictionary. Every chosen column, candidate entry and
// filter row holds a copy of its own (the browse window writes Width into
// the chosen column's copy).
struct MyRec {
    QString FIELD_DESC;
    QString FIELD_NAME; // TABLE.COLUMN, upper case; a table row: the dictionary's own name
    QString FIELD_TYPE; // "C" text, "D" date, "N" number
    QString FILE_RELA;  // TABLE.COLUMN of the referenced key, upper case; empty when none
    QString CALL_KLASF; // source of example values
    int FIELD_LEN = 0;
    int FIELD_DEC = 0;
    int Width = 0;
};

// The text before the first point ("" when there is none).
QString TablePart(const QString& name);
// The column after the first point.
QString ColumnPart(const QString& name);
// Whether a name is a plain upper-case SQL identifier (letters, digits, _ and $).
bool IsIdentifier(const QString& name);
// Whether a name is TABLE.COLUMN of two plain identifiers: the only form
// that ever reaches a generated statement.
bool IsQualifiedColumn(const QString& name);
// The dictionary that describes a table: "D" and the name without its first letter.
QString DictionaryOf(const QString& table);

} // namespace kv::listgen
