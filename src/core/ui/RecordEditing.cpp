/*
 * Carries one table row through an edit by comparing two states: the row as read (m_loaded) and
 * the row as the user has it (m_record). open() or openRead() must set both up first, since a save
 * in mode None is refused. save() and saveIn() differ only in who owns the transaction; both run
 * the checks, hand a working copy of m_record to writeIn(), and let finishSave() take that copy
 * over once the write succeeds. The difference between the two states decides which columns are
 * written, and comparing the locked row with m_loaded reveals what another workstation stored
 * meanwhile.
 */
#include "core/ui/RecordEditing.h"

#include "core/Amounts.h"
#include "core/OperationLog.h"
#include "core/Session.h"
#include "platform/clock/Clock.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QThread>

namespace kv::ui {

using kv::core::Record;
using kv::core::RecordStore;
using kv::core::TableDef;
using kv::core::ColumnDef;

// Each check runs the whole rule again and answers only for its own field. If the rule fails on
// the second field, the first check passes and the second reports it. The list must name every
// field the rule can return, because a refusal for an unlisted field matches no check.
QList<FieldCheck> OrderedChecks(const QStringList& fields, std::function<Refusal(const Record&)> firstFailure)
{
    QList<FieldCheck> checks;
    for (const QString& field : fields) {
        FieldCheck c;
        c.field = field;
        c.fails = [firstFailure, field](const Record& r) {
            const Refusal no = firstFailure(r);
            return !no.message.isEmpty() && no.field == field;
        };
        c.describe = [firstFailure](const Record& r) { return firstFailure(r).message; };
        checks << c;
    }
    return checks;
}

bool IsEmptyValue(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return true;
    if (value.typeId() == QMetaType::QString)
        return value.toString().isEmpty();
    return false;
}

// The order of the tests matters. Emptiness is settled first, so NULL equals "" but differs from
// 0, which would otherwise convert to the same number.
bool SameValue(const QVariant& a, const QVariant& b)
{
    const bool emptyA = IsEmptyValue(a), emptyB = IsEmptyValue(b);
    if (emptyA || emptyB)
        return emptyA == emptyB;
    auto isNumber = [](const QVariant& v) {
        switch (v.typeId()) {
        case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
        case QMetaType::Long: case QMetaType::Short: case QMetaType::Double: case QMetaType::Float:
            return true;
        default:
            return false;
        }
    };
    // an exact amount (as the amount reader gives it) against a number as read
    auto number = [&](const QVariant& v) {
        // An exact amount and a floating-point number are different variant types, so both go
        // through double: an exact 3.50 read from a field equals a stored 3.5 and does not count
        // as a change.
        if (v.metaType() == QMetaType::fromType<kv::db::ScaledInt>()) {
            const auto x = v.value<kv::db::ScaledInt>();
            return kv::core::ToDouble(kv::core::Decimal{x.units, x.scale});
        }
        return v.toDouble();
    };
    auto isExact = [](const QVariant& v) { return v.metaType() == QMetaType::fromType<kv::db::ScaledInt>(); };
    if ((isNumber(a) || isExact(a)) && (isNumber(b) || isExact(b)))
        return number(a) == number(b);
    const bool dateA = a.typeId() == QMetaType::QDate || a.typeId() == QMetaType::QDateTime;
    const bool dateB = b.typeId() == QMetaType::QDate || b.typeId() == QMetaType::QDateTime;
    // A plain date converts to midnight, so 1 May equals 1 May 00:00 but not 1 May 08:30. Two
    // values of the same type skip this and are compared directly at the end.
    if (dateA && dateB && a.typeId() != b.typeId())
        return a.toDateTime() == b.toDateTime();
    if (a.typeId() == QMetaType::QByteArray || b.typeId() == QMetaType::QByteArray)
        return a.toByteArray() == b.toByteArray();
    if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString)
        return a.toString() == b.toString();
    return a == b;
}

// m_store is built from the moved-in m_spec, so m_spec must stay declared before m_store in the
// class. The table pointer must be set, as it is dereferenced here.
RecordEditing::RecordEditing(EditorSpec spec)
    : m_spec(std::move(spec))
    , m_store(*m_spec.table)
{
}

bool RecordEditing::open(int editKey)
{
    const auto& s = kv::core::MainFormDati();
    const QDateTime now = kv::clock::now();
    // Everything is reset before loading, so when the row is not found the mode stays None and a
    // later save is refused instead of writing the previous record.
    m_key = 0;
    m_sourceKey = 0;
    m_mode = EditMode::None;
    m_record.clear();
    m_loaded.clear();
    auto stampNew = [&](Record& r) {
        for (const char* c : {"ISUSER_NEW", "ISUSER_EDIT"})
            if (m_spec.table->has(QLatin1String(c)))
                r[QLatin1String(c)] = s.UserIsn;
        for (const char* c : {"IEVDAT_NEW", "IEVDAT_EDIT"})
            if (m_spec.table->has(QLatin1String(c)))
                r[QLatin1String(c)] = now;
    };
    const QString keyCol = m_spec.table->keyColumn;
    if (editKey == 0) {
        m_record = m_store.blank();
        // The stamps go in before startValues runs, so the hook sees them and can replace them.
        stampNew(m_record);
        if (m_spec.startValues)
            m_spec.startValues(m_record);
        m_mode = EditMode::New;
        return true;
    }
    if (editKey < 0) {
        // the copy lives only here until it is saved; closing leaves nothing behind
        m_record = m_store.load(-editKey);
        if (m_record.isEmpty())
            return false;
        // The source's key must not travel with the copy. With m_key still 0 and m_loaded empty,
        // writeIn() inserts a new row; for -17, row 17 is only read and remembered as the source.
        m_record[keyCol] = QVariant();
        stampNew(m_record);
        m_sourceKey = -editKey;
        m_mode = EditMode::Copy;
        return true;
    }
    m_record = m_store.load(editKey);
    if (m_record.isEmpty())
        return false;
    // Taken before the edit stamps are set, so m_loaded holds purely what the database gave.
    m_loaded = m_record;
    if (m_spec.table->has(QStringLiteral("ISUSER_EDIT")))
        m_record[QStringLiteral("ISUSER_EDIT")] = s.UserIsn;
    if (m_spec.table->has(QStringLiteral("IEVDAT_EDIT")))
        m_record[QStringLiteral("IEVDAT_EDIT")] = now;
    m_key = editKey;
    m_mode = EditMode::Edit;
    return true;
}

bool RecordEditing::isStamp(const QString& column) const
{
    return column == QLatin1String("ISUSER_EDIT") || column == QLatin1String("IEVDAT_EDIT")
        || column == QLatin1String("ISUSER_NEW") || column == QLatin1String("IEVDAT_NEW");
}

// Walks the table's columns, not the keys of `values`: a column missing from `values` reads as
// empty and counts as changed if the row held something there. Stamps are skipped because open()
// renews them, which would make an untouched record look edited.
QStringList RecordEditing::changedColumns(const Record& values) const
{
    QStringList out;
    for (const ColumnDef& c : m_spec.table->columns) {
        if (c.name == m_spec.table->keyColumn || isStamp(c.name))
            continue;
        if (!SameValue(values.value(c.name), m_loaded.value(c.name)))
            out << c.name;
    }
    return out;
}

SaveResult RecordEditing::check() const
{
    SaveResult r;
    for (const FieldCheck& c : m_spec.checks) {
        if (c.fails && c.fails(m_record)) {
            r.message = c.describe ? c.describe(m_record) : c.message;
            r.focusField = c.field;
            return r;
        }
    }
    r.ok = true;
    return r;
}

SaveResult RecordEditing::save()
{
    SaveResult r = check();
    if (!r.ok || m_mode == EditMode::None) {
        r.ok = false;
        return r;
    }
    // another workstation saving the same rows holds them for a moment only
    constexpr int attempts = 60;
    constexpr unsigned long pauseMs = 50;
    // Only a lock conflict is retried; failed checks and changed columns return at once. 60
    // attempts have 59 pauses of 50 ms, so the calling thread can be held about 3 seconds plus the
    // attempts themselves.
    for (int attempt = 1;; ++attempt) {
        r = saveOnce();
        if (r.ok || r.failure.kind != WriteFailure::Kind::LockConflict || attempt >= attempts)
            return r;
        QThread::msleep(pauseMs);
    }
}

SaveResult RecordEditing::saveOnce()
{
    SaveResult r;
    // Hooks may alter the record, so each attempt starts from a fresh copy. What beforeWrite
    // changed in a failed attempt is dropped with the copy, and the hook runs again on the next
    // one.
    Record work = m_record;
    try {
        kv::db::UnitOfWork unit(kv::core::sessionConnection());
        r = writeIn(unit.transaction(), work);
        if (!r.ok)
            return r; // leaving the scope rolls the unit back
        unit.commit();
    } catch (const kv::db::DbError& e) {
        r.ok = false;
        r.failure = DescribeFailure(e);
        r.error = e.serverText();
        return r;
    }
    finishSave(work, r.key);
    return r;
}

SaveResult RecordEditing::saveIn(kv::db::Transaction& tr)
{
    SaveResult r = check();
    if (!r.ok || m_mode == EditMode::None) {
        r.ok = false;
        return r;
    }
    Record work = m_record;
    // The savepoint limits the undo to this record's writes; what the caller did earlier in the
    // transaction stays. Unlike save(), a lock conflict is not retried here.
    kv::db::Savepoint sp(tr);
    try {
        r = writeIn(tr, work);
    } catch (const kv::db::DbError& e) {
        r.ok = false;
        r.failure = DescribeFailure(e);
        r.error = e.serverText();
        return r;
    }
    if (!r.ok)
        return r; // the savepoint undoes what was begun
    sp.commit();
    finishSave(work, r.key);
    return r;
}

void RecordEditing::openRead(const Record& read)
{
    // Used for its reset; the new record it prepares is replaced below. `read` must hold a
    // non-zero key, since with m_key 0 a save would insert instead of update.
    open(0);
    const QString keyCol = m_spec.table->keyColumn;
    m_record = m_store.blank();
    for (auto it = read.cbegin(); it != read.cend(); ++it)
        m_record[it.key()] = it.value();
    m_loaded = m_record;
    const auto& s = kv::core::MainFormDati();
    if (m_spec.table->has(QStringLiteral("ISUSER_EDIT")))
        m_record[QStringLiteral("ISUSER_EDIT")] = s.UserIsn;
    if (m_spec.table->has(QStringLiteral("IEVDAT_EDIT")))
        m_record[QStringLiteral("IEVDAT_EDIT")] = kv::clock::now();
    m_key = read.value(keyCol).toInt();
    m_mode = EditMode::Edit;
}

void RecordEditing::finishSave(const Record& work, int key)
{
    // m_loaded moves along with the record, so the next save compares with what was just written.
    // m_mode stays as opened: a new record saved twice is still New, but its key is now set and
    // the second save updates.
    m_record = work;
    m_loaded = work;
    m_key = key;
}

// A result that is not ok, or a thrown DbError, can leave rows already written by the hooks or the
// insert, so the caller must undo the unit.
SaveResult RecordEditing::writeIn(kv::db::Transaction& tr, Record& work)
{
    SaveResult r;
    const bool inserting = m_key == 0;
    QStringList clash;
    if (m_spec.beforeWrite)
        m_spec.beforeWrite(tr, work);
    if (m_spec.verify) {
        const Refusal no = m_spec.verify(tr, work, m_loaded);
        if (!no.message.isEmpty()) {
            r.message = no.message;
            r.focusField = no.field;
            return r;
        }
    }
    int key = m_key;
    if (inserting) {
        key = m_spec.insert ? m_spec.insert(tr, work) : m_store.insert(tr, work);
        if (m_mode == EditMode::Copy)
            m_store.copyOtherColumns(tr, m_sourceKey, key);
    } else {
        work[m_spec.table->keyColumn] = key;
        // Computed after beforeWrite, so columns the hook changed are written too. With nothing
        // changed the row and its stamps are left alone, but the later hooks and the log still
        // run.
        const QStringList changed = changedColumns(work);
        if (!changed.isEmpty()) {
            // only what the user changed, and only while it still holds what was read
            const Record now = m_store.lockColumns(tr, key, changed);
            if (now.isEmpty()) {
                r.failure.kind = WriteFailure::Kind::Gone;
                r.error = RowGoneMessage;
                return r;
            }
            // A column clashes only when the stored value differs from both what was read and what
            // is to be written. Read 5, stored now 7: writing 8 clashes, writing 7 does not.
            // Changes by others in columns not being written go unnoticed here.
            for (const QString& c : changed)
                if (!SameValue(now.value(c), m_loaded.value(c)) && !SameValue(now.value(c), work.value(c)))
                    clash << c;
            if (clash.isEmpty()) {
                Record values;
                for (const QString& c : changed)
                    values.insert(c, work.value(c));
                // changedColumns() leaves the stamps out, so they are added by hand.
                for (const char* stamp : {"ISUSER_EDIT", "IEVDAT_EDIT"})
                    if (m_spec.table->has(QLatin1String(stamp)))
                        values.insert(QLatin1String(stamp), work.value(QLatin1String(stamp)));
                m_store.updateColumns(tr, key, values);
            }
        }
    }
    if (!clash.isEmpty()) {
        // nothing was written; the caller rolls back
        takeChangedRow(tr, clash);
        r.conflict = true;
        r.conflictColumns = clash;
        r.message = ChangedMeanwhileMessage;
        return r;
    }
    // A new row gets its key only now; the hooks below, the log and finishSave() rely on finding
    // it in `work`.
    work[m_spec.table->keyColumn] = key;
    if (m_spec.verifyWritten) {
        const Refusal no = m_spec.verifyWritten(tr, work, m_loaded);
        if (!no.message.isEmpty()) {
            r.message = no.message;
            r.focusField = no.field;
            return r; // the caller takes the write back
        }
    }
    if (m_spec.afterWrite)
        m_spec.afterWrite(tr, work, key);
    if (m_spec.log && m_spec.writeLog) {
        m_spec.writeLog(tr, work, key, inserting);
    } else if (m_spec.log) {
        const QString number = m_spec.logNumber ? m_spec.logNumber(work) : work.value(QStringLiteral("GNOS")).toString();
        kv::core::WriteOperationLog(tr, inserting ? QStringLiteral("J") : QStringLiteral("L"), number, m_spec.table->name,
                                    QDateTime(kv::clock::today(), QTime(0, 0)), key);
    }
    r.ok = true;
    r.key = key;
    return r;
}

void RecordEditing::takeChangedRow(kv::db::Transaction& tr, const QStringList& clash)
{
    const Record fresh = m_store.load(tr, m_key);
    if (fresh.isEmpty())
        return;
    // the user's changes that nobody else touched stay; the rest shows the row as stored
    const QStringList mine = changedColumns(m_record);
    Record merged = fresh;
    for (const QString& c : mine)
        if (!clash.contains(c))
            merged[c] = m_record.value(c);
    for (const char* stamp : {"ISUSER_EDIT", "IEVDAT_EDIT"})
        if (m_spec.table->has(QLatin1String(stamp)))
            merged[QLatin1String(stamp)] = m_record.value(QLatin1String(stamp));
    // With the fresh row as the new baseline, the next save no longer clashes over the same
    // change.
    m_loaded = fresh;
    m_record = merged;
}

// Runs none of the spec's checks or hooks, and tries only once, so a lock conflict is reported
// immediately.
RecordEditing::ColumnWrite RecordEditing::writeColumnsNow(const Record& values, QString* error)
{
    auto keep = [&] {
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            m_record[it.key()] = it.value();
    };
    if (m_key == 0) {
        keep();
        return ColumnWrite::Pending;
    }
    try {
        kv::db::UnitOfWork unit(kv::core::sessionConnection());
        // the same rule as a save: nothing another workstation stored meanwhile is overwritten
        const Record now = m_store.lockColumns(unit.transaction(), m_key, values.keys());
        if (now.isEmpty()) {
            if (error)
                *error = RowGoneMessage;
            return ColumnWrite::Failed;
        }
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            if (!SameValue(now.value(it.key()), m_loaded.value(it.key())) && !SameValue(now.value(it.key()), it.value())) {
                if (error)
                    *error = ChangedMeanwhileMessage;
                return ColumnWrite::Failed;
            }
        m_store.updateColumns(unit.transaction(), m_key, values);
        unit.commit();
        // Only after the commit, so a failure leaves the record untouched.
        keep();
        // The baseline must follow. If 5 was read and 7 stored here, a user then typing 8 would
        // otherwise be refused, because the stored 7 would look like someone else's change.
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            m_loaded[it.key()] = it.value();
        return ColumnWrite::Stored;
    } catch (const kv::db::DbError& e) {
        if (error)
            *error = e.isLockConflict() ? WriteFailureText(WriteAction::Save, DescribeFailure(e)) + u'\n' + e.serverText()
                                        : e.serverText();
        return ColumnWrite::Failed;
    }
}

} // namespace kv::ui
