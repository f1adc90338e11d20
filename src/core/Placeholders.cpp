/*
 * Creates and recognises the row with key 1 that stands for "not chosen". The array pairs each
 * accepted table with its complete INSERT, and every function here looks the table name up in it,
 * by exact, case-sensitive match. The functions that write throw for an unlisted table before any
 * SQL runs, whereas HasPlaceholderRow just answers false. Supporting another table means adding
 * its statement to the array.
 */
#include "core/Placeholders.h"

#include "platform/db/Query.h"

namespace kv::core {

namespace {

struct Placeholder {
    const char* table;
    const char* insert;
};

// Statements come from this list only; no table name reaches SQL otherwise.
const Placeholder kPlaceholders[] = {
    {"N_PASNIEDZEJS", "INSERT INTO N_PASNIEDZEJS (ISN, VARDS, UZVARDS) VALUES (1, 'Nav', 'Noteikts')"},
    {"N_STUDENTS", "INSERT INTO N_STUDENTS (ISN, VARDS, UZVARDS) VALUES (1, 'Nav', 'Noteikts')"},
    {"N_TEMA", "INSERT INTO N_TEMA (ISN, ISSTUDKURSS, GNOS) VALUES (1, 1, 'Nav noteikts')"},
    {"N_STUDPROGR", "INSERT INTO N_STUDPROGR (ISN, GNOS, KLASIFNOS) VALUES (1, 'Nav noteikts', 'Nav noteikts')"},
    {"N_STUDKURSS", "INSERT INTO N_STUDKURSS (ISN, ISSTUDPROGR, GNOS) VALUES (1, 1, 'Nav noteikts')"},
    {"N_SEMESTRI", "INSERT INTO N_SEMESTRI (ISN, SEMESTRIS, ISSTUDPROGR, GNOS, MACIBU_GADS) "
                   "VALUES (1, 1, 1, 'Nav noteikts', '2000/2000')"},
    {"N_RAJONS", "INSERT INTO N_RAJONS (ISN, GNOS) VALUES (1, 'Nav noteikts')"},
    {"N_USERGROUP", "INSERT INTO N_USERGROUP (ISN, GNOS) VALUES (1, 'Nav noteikts')"},
    {"N_TELPA", "INSERT INTO N_TELPA (ISN, GNOS) VALUES (1, 'Nav noteikts')"},
    {"N_PRECE", "INSERT INTO N_PRECE (ISN, GNOS) VALUES (1, 'Nav noteikts')"},
};

} // namespace

namespace {

const Placeholder& placeholderOf(const QString& tableName)
{
    for (const Placeholder& p : kPlaceholders)
        if (tableName == QLatin1String(p.table))
            return p;
    throw kv::db::DbError(QStringLiteral("Tabulai %1 nav paredzēts tukšais ieraksts").arg(tableName));
}

} // namespace

void EnsurePlaceholderRow(kv::db::Transaction& tr, const QString& tableName)
{
    // Must come before the query below, which splices tableName into its text: by then the name is
    // known to equal one from the array.
    const Placeholder& p = placeholderOf(tableName);
    if (kv::db::Query::scalar(tr, QStringLiteral("SELECT ISN FROM %1 WHERE ISN=1").arg(tableName)).toInt() == 1)
        return;
    // Key 1 is inserted directly; an existing real row is never renumbered.
    kv::db::Query::execute(tr, QString::fromLatin1(p.insert));
}

void InsertPlaceholderRow(kv::db::Transaction& tr, const QString& tableName)
{
    // The argument is evaluated first, so an unlisted table throws here without reaching the
    // database.
    kv::db::Query::execute(tr, QString::fromLatin1(placeholderOf(tableName).insert));
}

bool HasPlaceholderRow(const QString& tableName)
{
    for (const Placeholder& p : kPlaceholders)
        if (tableName == QLatin1String(p.table))
            return true;
    return false;
}

void EnsurePlaceholderRows(kv::db::Transaction& tr)
{
    // The order matters for rows that point to one another: the N_STUDKURSS row holds ISSTUDPROGR
    // 1 and the N_TEMA row ISSTUDKURSS 1, so the rows they name are made earlier. N_SEMESTRI has a
    // statement in the array but is not made here; EnsurePlaceholderRow accepts it by name.
    for (const char* t : {"N_PASNIEDZEJS", "N_STUDPROGR", "N_STUDKURSS", "N_RAJONS", "N_STUDENTS", "N_TEMA",
                          "N_USERGROUP", "N_TELPA", "N_PRECE"})
        EnsurePlaceholderRow(tr, QString::fromLatin1(t));
}

} // namespace kv::core
