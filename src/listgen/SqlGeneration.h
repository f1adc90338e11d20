#pragma once

#include "listgen/FilterGrid.h"
#include "listgen/ListChoices.h"
#include "listgen/MyRec.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>
#include <set>
#include <vector>

namespace kv::listgen {

// The statement of a list, built from the user's choices. Every table and
// column name comes from the dictionary (checked plain identifiers),
// operators from the fixed list, and every filter value travels as a bound
// parameter typed by its field: the executed text holds no user text.
// The file form (the definition's SQL lines) writes the values as literals,
// for people and for reading the definition back; it is never executed.
struct GeneratedList {
    QString selectList, fromList, whereText, groupByList, orderByList;
    QString filterText;         // the filter as literals (the printout's filter line)
    QString groupSubtotalList, sumSubtotalList;
    QStringList widths;
    QStringList sqlLines;       // SELECT, FROM, WHERE, GROUP BY, ORDER BY lines (file form)
    QString sql;                // the executed statement, values as :P1, :P2 …
    QVariantMap params;
    QString error;              // a refused choice or filter value (nothing is saved or run)
    QString cannotRun;          // a list that is saved but not run (no column chosen)
    bool ok() const { return error.isEmpty() && cannotRun.isEmpty(); }
};

// One item of a filter as its rows give it: a condition (its text in the
// file form and in the parameter form), "VAI", "(" or ")"; `row` is its
// grid row, counted from 1.
struct FilterItem {
    enum Kind { Condition, Or, Open, Close };
    FilterItem(Kind k, int r) : kind(k), row(r) {}
    Kind kind;
    int row;
    QString field, lit, par;
};
// Why the items are not one well-formed condition, naming the row at
// fault ("VAI" with nothing on one side, a parenthesis without its pair,
// empty parentheses); empty when they are.
QString FilterStructureError(const std::vector<FilterItem>& items);

// Builds the list's statement. Blank and half-filled filter rows are passed
// over; a filter that is not one well-formed condition, or a value that is
// no value of its field, is refused in `error` and nothing is built to run
// or save. A list without columns is built (its definition may be saved)
// and refused to run in `cannotRun`.
// The statement that runs leaves out the placeholder row (key 1) of each
// table whose rows it lists, not of the tables those rows refer to.
GeneratedList GenerateSql(const ListChoices& choices, const ListSettings& settings, const FilterGrid& filter,
                          const std::vector<MyRec>& fieldList);

// The table a select item or filter field belongs to (inside a function call too).
QString TableOfField(const QString& fieldName);

// The tables and join conditions a list's fields bring, as its statement
// names them: each field's table, and from it every table whose fields refer
// to it, and on from those (the dictionary's references followed backwards).
// A referenced column is joined once, by the first field met that refers to
// it; a cyclic or self-referring dictionary ends.
class JoinWalk {
public:
    explicit JoinWalk(const std::vector<MyRec>& fieldList) : m_fieldList(fieldList) {}
    void addField(const QString& fieldName);
    QString fromList() const;  // the tables, ", " between them
    QString joinText() const;  // the conditions, " AND " between them

    QStringList tables;         // in the order first met
    QStringList conditions;     // FIELD_NAME = FILE_RELA, in the order written
    std::set<QString> referenced; // tables a join reaches through a reference

private:
    void addTable(const QString& table);
    void addJoinsForTable(const QString& fieldName);
    const std::vector<MyRec>& m_fieldList;
    std::set<QString> m_walking; // tables on the current walk
};

// The operator text of an operator word ("Vienāds" " = "); empty when unknown.
QString OperatorText(const QString& word);

// A text or date example in the file form: between single quotes, a quote
// inside doubled. A line end in it (a value of the database's own, picked
// from a look-up) is written as the character it is, ASCII_CHAR(13) or
// ASCII_CHAR(10), joined to the quoted rest by " || ", so the definition's
// line holds the value whole and it reads back as it was.
QString TextLiteral(const QString& value);
// The value of a text expression as the engine reads it: quoted parts (a
// doubled quote inside is one), ASCII_CHAR(10) and ASCII_CHAR(13) in any
// case of letters, joined by || with or without blanks; what TextLiteral
// writes among them. None when the text is no such expression, with
// `notClosed` set when it ends inside a quoted part.
std::optional<QString> ReadTextLiteral(const QString& literal, bool* notClosed = nullptr);

// A filter value the database cannot compare, as the imports tell it: the
// refusal naming the field and the character that code page 1257 lacks
// (kv::ui::CharacterOutsideCodePage); empty when it can.
QString FilterValueOutsideCodePage(const QString& field, const QString& value);

// A number example as a plain decimal ("12,5" "12.5"); empty when it is none.
QString PlainDecimal(const QString& value);

} // namespace kv::listgen
