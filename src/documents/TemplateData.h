#pragma once

#include "platform/codepage/Cp1257.h"
#include "platform/db/Query.h"

#include <QChar>
#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

namespace kv::documents {

// One fetched data set of a fill with its current record.
struct DataSet {
    kv::db::RowSet rows;
    int current = 0;

    // Column of a field, letter case ignored; -1 when the set has none.
    int fieldIndex(const QString& name) const;
    bool hasField(const QString& name) const { return fieldIndex(name) >= 0; }
    QVariant value(int column) const;
    int size() const { return rows.size(); }
    // Position of the current record, 1 for the first; 0 when empty.
    int recordNumber() const { return rows.isEmpty() ? 0 : current + 1; }
};

// A failure while a range is evaluated; the text is shown after "Kļūda!!!!! ".
class EvalError : public std::runtime_error {
public:
    explicit EvalError(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString& text() const { return m_text; }

private:
    QString m_text;
};

// A failure that ends the whole fill (a number that does not read inside a
// repeating block); nothing is written then.
class FillAborted : public EvalError {
public:
    using EvalError::EvalError;
};

// What one fill works with: the data sets, the count of detail tables met so
// far, the decimal separator numbers are written with, and the messages for
// the user, shown together when the fill ends.
struct FillContext {
    DataSet* main = nullptr;
    DataSet* second = nullptr;
    int detailTableCount = 0;
    QChar decimalPoint = QLatin1Char('.');
    // The fields meant to hold several lines (an order's wording): their
    // values keep their line breaks; every other value is one line.
    QStringList multiLine;
    QStringList messages;

    void report(const QString& message);

    // The set a field marker of a range reads: by the detail tables met.
    DataSet* fieldSource(const QString& name) const;
    DataSet* sumSource(const QString& name) const;
    DataSet* recordNumberSource() const;
    // What control characters a field's value keeps in the document.
    kv::cp1257::Kept kept(const QString& name) const;
};

// The text a field shows: dates "dd.MM.yyyy" (with the time when it has
// one), numbers in the general format, blanks trimmed; line ends as "\n".
// Every control character `kept` does not name (a tab or a line feed in a
// name) is a blank, so a value of one line never splits in the document.
QString ValueText(const QVariant& value, QChar decimalPoint, kv::cp1257::Kept kept = kv::cp1257::Kept::Nothing);
// A field's value as a number for sums; nullopt when it is none.
std::optional<double> ValueNumber(const QVariant& value);

} // namespace kv::documents
