#pragma once

#include "listgen/MyRec.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace kv::listgen {

inline const QString OrMarker = QStringLiteral("--------- VAI ----------");
inline const QString OpenMarker = QStringLiteral("---------- ( -----------");
inline const QString CloseMarker = QStringLiteral("---------- ) -----------");

// One condition row of the filter grid: the field (title and its own copy
// of the record), the operator word or a marker, and the example value.
struct FilterRow {
    QString field;
    MyRec rec;
    QString op;
    QString value;

    bool isMarker() const { return op == OrMarker || op == OpenMarker || op == CloseMarker; }
    bool isBlank() const { return field.isEmpty() && !isMarker(); }
};

// Where a field's example values come from.
struct ExampleSource {
    enum class Kind { Free, List, Lookup } kind = Kind::Free;
    QStringList items;               // a fixed list
    QString table, listField, keyField; // a lookup (checked plain identifiers)
};
ExampleSource ParseExampleSource(const QString& callKlasf);

// An example value typed or pasted into the grid, as the grid takes it:
// without the control characters around it that a copied spreadsheet cell
// brings along (its line end, the tab to the next cell), which the grid
// shows as blanks and nobody means to filter by. None when a line end
// stands inside it (the lines or cells of several values): a row filters by
// one value.
std::optional<QString> TypedExample(const QString& typed);

// The operator words offered for a field type.
QStringList OperatorsFor(const QString& fieldType);

// The condition rows of the filter grid (the header is the window's). The
// last row serves as the empty entry row.
class FilterGrid {
public:
    FilterGrid() { clear(); }

    std::vector<FilterRow> rows;

    // One empty condition row.
    void clear();
    void appendRow();
    // Deletes the current row unless it is the last; returns the new current row.
    int deleteRow(int current);
    // Inserts the OR marker (or, with parenthesis, the opening or closing
    // one) at the current row; returns the row of the marker. No row is
    // lost: the grid grows unless the current row is blank and not the last.
    int insertOr(int current);
    int insertParenthesis(int current);
    void setField(int row, const MyRec& rec);
    void setOperator(int row, const QString& op);
    // Takes an example value and keeps an empty entry row at the end.
    void setValue(int row, const QString& value);
    void ensureEntryRow();
    int count() const { return static_cast<int>(rows.size()); }

private:
    int insertMarker(int current, const QString& marker);
};

// Every occurrence of search replaced, left to right.
QString ReplaceAll(const QString& text, const QString& search, const QString& replacement);

} // namespace kv::listgen
