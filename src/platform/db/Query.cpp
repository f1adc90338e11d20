/*
 * Runs SQL on Firebird through its object interface: named parameters become positional ones,
 * bound values are packed into an input message, and result messages are decoded into QVariants.
 * prepare() must come first; bind() fills a map of values that exec() checks against the
 * statement's names before it builds the message and opens a cursor or executes at once. next()
 * then decodes one row at a time into shared state, which value() and scaledValue() read. The
 * static helpers run the same bind, exec and read sequence on a statement obtained through
 * KeptStatements.
 */
#include "platform/db/Query.h"

#include "platform/db/Connection.h"
#include "platform/db/FbApi.h"
#include "platform/db/KeptStatements.h"
#include "platform/db/NamedParams.h"
#include "platform/numbers/Numbers.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <cmath>
#include <cstring>
#include <vector>

using namespace Firebird;

namespace kv::db {

namespace {

// The innermost PlanWatch alive on this thread, or null. Being thread-local, it records nothing
// for statements prepared on other threads.
thread_local PlanWatch* planWatch = nullptr;

constexpr unsigned CS_OCTETS = 1;
constexpr unsigned CS_UTF8 = 4;
// Limit in bytes, not characters, for a text sent as VARCHAR; slotFor() caps the room at it and
// buildInput() refuses longer values.
constexpr unsigned kMaxVarchar = 32765;

// One output column as the server describes it. The two offsets point into outBuf, so they hold
// only for the outMeta they were read from.
struct Column {
    QString name;
    unsigned type = 0;
    int subType = 0;
    unsigned length = 0;
    int scale = 0;
    unsigned charSet = 0;
    unsigned offset = 0;
    unsigned nullOffset = 0;
};

ISC_DATE encodeDate(const QDate& d)
{
    return fb::util()->encodeDate(d.year(), d.month(), d.day());
}

ISC_TIME encodeTime(const QTime& t)
{
    // Firebird counts time in ten-thousandths of a second, so 250 ms becomes 2500; decodeTime()
    // divides by 10 to get back, dropping anything finer than a millisecond.
    return fb::util()->encodeTime(t.hour(), t.minute(), t.second(), t.msec() * 10);
}

QDate decodeDate(ISC_DATE v)
{
    unsigned y, m, d;
    fb::util()->decodeDate(v, &y, &m, &d);
    return QDate(int(y), int(m), int(d));
}

QTime decodeTime(ISC_TIME v)
{
    unsigned h, m, s, f;
    fb::util()->decodeTime(v, &h, &m, &s, &f);
    return QTime(int(h), int(m), int(s), int(f / 10));
}

// Text form of a value for VARCHAR slots and blobs. Byte arrays pass through unchanged, and dates
// use a fixed ISO-like pattern so that the result does not depend on the locale.
QByteArray textBytes(const QVariant& v)
{
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toUtf8();
    // 17 significant digits are enough for a double to survive the trip to text and back.
    if (v.typeId() == QMetaType::Double)
        return QByteArray::number(v.toDouble(), 'g', 17);
    return v.toString().toUtf8();
}

} // namespace

// An unknown column or a row out of range gives an invalid QVariant, the same as a NULL field;
// Query::value() by name throws for an unknown column instead.
QVariant RowSet::value(int row, const QString& column) const
{
    const int c = columnIndex(column);
    if (c < 0 || row < 0 || row >= rows.size())
        return {};
    return rows[row][c];
}

namespace {

// A number the database gave as text (a computed or CAST column) read by the
// one grammar, at the scale asked for.
std::optional<qint64> decimalText(const QString& text, int scale)
{
    // Text that does not split as a decimal gives nullopt rather than zero, so a caller can tell
    // it from a real 0.
    const std::optional<kv::numbers::DecimalParts> parts = kv::numbers::SplitDecimal(text);
    return parts ? kv::numbers::UnitsAt(*parts, scale) : std::nullopt;
}

} // namespace

namespace {

// How one parameter travels in the input message. `asServer` keeps the
// type the server described (blobs, NULLs, booleans into a boolean).
struct InSlot {
    bool asServer = true;
    unsigned type = 0;
    unsigned length = 0;
    int scale = 0;
    unsigned charSet = 0;
    // Decides whether the previous input layout can be reused, so a new field that affects the
    // layout has to take part in the comparison.
    bool operator==(const InSlot&) const = default;
};

} // namespace

// Holds the prepared statement, its metadata and the current row. It owns the Firebird interfaces
// and gives them back in release(); the transaction is only pointed to and must outlive the query.
struct Query::Impl {
    Transaction* tr = nullptr;
    QString sql;
    QStringList paramNames;
    // Keyed by upper-case name without the colon. release() leaves it alone, so bindings survive a
    // new prepare().
    QVariantMap values;
    IStatement* stmt = nullptr;
    // Set only while a select still has rows to fetch; null before exec(), after the last row and
    // after close().
    IResultSet* cursor = nullptr;
    IMessageMetadata* outMeta = nullptr;
    // the parameters as the server describes them, and the input layout of
    // the last execution with where each value lies in it
    IMessageMetadata* serverIn = nullptr;
    std::vector<unsigned> serverTypes;
    IMessageMetadata* inMeta = nullptr;
    std::vector<InSlot> inSlots;
    std::vector<unsigned> inTypes, inOffsets, inNullOffsets;
    unsigned inLength = 0;
    std::vector<Column> out;
    std::vector<unsigned char> outBuf;
    // Set for a non-select statement that returned a row, until next() or fetchAll() takes that
    // row. Selects work through the cursor instead.
    bool hasRow = false;
    bool isSelect = false;
    qint64 affected = 0;
    // Parallel to `out`: the value at index i belongs to column i. Empty when no row is current.
    QList<QVariant> row;
    // the stored integer and scale of each integer column of the row, so
    // exact readers need not go through the double in `row`
    std::vector<std::optional<std::pair<qint64, int>>> raw;

    ~Impl() { release(); }

    void releaseCursor()
    {
        if (cursor) {
            // Uses a status of its own, so that closing does not disturb the status of a call in
            // progress.
            ThrowStatusWrapper st(fb::master()->getStatus());
            try {
                // A successful close() also frees the interface, so release() is called only when
                // close() has failed; doing both would free it twice.
                cursor->close(&st);
            } catch (const FbException&) {
                cursor->release();
            }
            st.dispose();
            cursor = nullptr;
        }
    }

    // Returns to the unprepared state and may be called repeatedly, since each pointer is nulled
    // once released. The cursor goes first because it depends on the statement.
    void release()
    {
        releaseCursor();
        if (inMeta) { inMeta->release(); inMeta = nullptr; }
        if (serverIn) { serverIn->release(); serverIn = nullptr; }
        serverTypes.clear();
        inSlots.clear();
        if (outMeta) { outMeta->release(); outMeta = nullptr; }
        if (stmt) { stmt->release(); stmt = nullptr; }
        out.clear();
        row.clear();
        hasRow = false;
    }

    // Fetches the attachment anew at each use, so a connection closed after the query was made
    // gives a DbError instead of a null pointer call.
    IAttachment* att() const
    {
        IAttachment* a = tr->connection().attachment();
        if (!a)
            throw DbError(QStringLiteral("Datu bāze nav atvērta"), {}, 0, sql);
        return a;
    }

    void prepareStatement(ThrowStatusWrapper& st)
    {
        const PositionalSql pos = toPositional(sql);
        paramNames = pos.names;
        const QByteArray text = pos.sql.toUtf8();
        // A length of 0 tells the server to read up to the terminating zero, which QByteArray
        // supplies. The 3 is the SQL dialect, in which double quotes mark identifiers and not
        // strings.
        stmt = att()->prepare(&st, tr->handle(), 0, text.constData(), 3, IStatement::PREPARE_PREFETCH_METADATA);
        const unsigned type = stmt->getType(&st);
        // SELECT and SELECT FOR UPDATE are read through a cursor; exec() runs any other type
        // directly, even one that returns columns.
        isSelect = type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd;
        outMeta = stmt->getOutputMetadata(&st);
        const unsigned n = outMeta->getCount(&st);
        out.resize(n);
        for (unsigned i = 0; i < n; ++i) {
            Column& c = out[i];
            // Names are kept in upper case because columnIndex() upper-cases what it looks for.
            // The alias wins over the field name, so "ID AS Nr" is found as NR.
            c.name = QString::fromUtf8(outMeta->getAlias(&st, i)).trimmed().toUpper();
            if (c.name.isEmpty())
                c.name = QString::fromUtf8(outMeta->getField(&st, i)).trimmed().toUpper();
            // The lowest bit of a Firebird type code only says that the column may be NULL; it is
            // cleared so that the type compares equal to the SQL_ constants.
            c.type = outMeta->getType(&st, i) & ~1u;
            c.subType = outMeta->getSubType(&st, i);
            c.length = outMeta->getLength(&st, i);
            c.scale = outMeta->getScale(&st, i);
            c.charSet = outMeta->getCharSet(&st, i);
            c.offset = outMeta->getOffset(&st, i);
            c.nullOffset = outMeta->getNullOffset(&st, i);
        }
        // Sized for one whole row; each fetch overwrites it, so values must be decoded out of it
        // before the next one.
        outBuf.assign(outMeta->getMessageLength(&st), 0);
        // Recorded at prepare time, so a statement executed many times after one prepare() appears
        // once.
        if (planWatch) {
            const char* plan = stmt->getPlan(&st, false);
            planWatch->m_seen.append({sql, plan ? QString::fromUtf8(plan).trimmed() : QString()});
        }
    }

    // The server's description of the parameters, read once per statement.
    void readServerInput(ThrowStatusWrapper& st)
    {
        if (serverIn)
            return;
        serverIn = stmt->getInputMetadata(&st);
        const unsigned n = serverIn->getCount(&st);
        serverTypes.resize(n);
        for (unsigned i = 0; i < n; ++i)
            serverTypes[i] = serverIn->getType(&st, i) & ~1u;
    }

    // The slot of one bound value; a text is given room for its bytes,
    // rounded up so that the rows of one statement share one layout.
    static InSlot slotFor(const QVariant& v, unsigned serverType, QByteArray& text)
    {
        InSlot s;
        // Tested before the NULL check, so blobs stay in the server's type whatever is bound;
        // buildInput() then stores either the NULL flag or a blob id.
        if (serverType == SQL_BLOB)
            return s;
        if (!v.isValid() || v.isNull()) {
            // A parameter of type SQL_NULL, as in "? IS NULL", has no data type of its own, so a
            // minimal VARCHAR stands in to carry the NULL flag.
            if (serverType == SQL_NULL) {
                s = {false, SQL_VARYING, 1, 0, CS_UTF8};
            }
            return s;
        }
        auto fixed = [&](unsigned type, unsigned length, int scale = 0) { return InSlot{false, type, length, scale, 0}; };
        // ScaledInt is a custom metatype that the switch below cannot name. Firebird counts
        // decimals with a negative scale: units 1250 at scale 2 travel as 1250 with scale -2,
        // which is 12.50 exactly.
        if (v.metaType() == QMetaType::fromType<ScaledInt>())
            return fixed(SQL_INT64, 8, -v.value<ScaledInt>().scale);
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
        case QMetaType::Short:
            return fixed(SQL_INT64, 8);
        case QMetaType::Bool:
            // For a target that is not BOOLEAN, such as a SMALLINT flag, the value travels as
            // integer 1 or 0.
            return serverType == SQL_BOOLEAN ? s : fixed(SQL_INT64, 8);
        case QMetaType::Double:
        case QMetaType::Float:
            return fixed(SQL_DOUBLE, 8);
        case QMetaType::QDate:
            return fixed(SQL_TYPE_DATE, 4);
        case QMetaType::QDateTime:
            return fixed(SQL_TIMESTAMP, 8);
        case QMetaType::QTime:
            return fixed(SQL_TYPE_TIME, 4);
        default: {
            text = textBytes(v);
            // Doubling from 32 gives 64 for a text of 45 bytes. One of 20000 bytes reaches 32768,
            // which the min() below cuts to 32765, still enough.
            unsigned room = 32;
            while (room < unsigned(text.size()) && room < kMaxVarchar)
                room *= 2;
            // Byte arrays are marked OCTETS so that the server does not treat them as UTF-8 text.
            const bool octets = v.typeId() == QMetaType::QByteArray;
            return InSlot{false, SQL_VARYING, std::min(room, kMaxVarchar), 0, octets ? CS_OCTETS : CS_UTF8};
        }
        }
    }

    // The message layout of `slots`, built through the server's builder only
    // when it differs from the layout of the last execution: an import runs
    // one statement for thousands of rows of the same shape, and building
    // the layout costs more than the rest of binding them.
    void layoutFor(ThrowStatusWrapper& st, const std::vector<InSlot>& slots)
    {
        // Texts of 10 and 30 bytes both ask for 32 bytes of room, so the layout is reused; one of
        // 40 asks for 64 and forces a rebuild.
        if (inMeta && slots == inSlots)
            return;
        if (inMeta) {
            inMeta->release();
            inMeta = nullptr;
        }
        inSlots.clear(); // a layout half built is never taken for this one
        IMetadataBuilder* b = serverIn->getBuilder(&st);
        try {
            for (unsigned i = 0; i < slots.size(); ++i) {
                const InSlot& s = slots[i];
                // The builder starts from the server's own description, so a slot skipped here
                // keeps its type, length and character set.
                if (s.asServer)
                    continue;
                b->setType(&st, i, s.type);
                b->setLength(&st, i, s.length);
                b->setScale(&st, i, s.scale);
                b->setSubType(&st, i, 0);
                if (s.type == SQL_VARYING)
                    b->setCharSet(&st, i, s.charSet);
            }
            inMeta = b->getMetadata(&st);
        } catch (...) {
            b->release();
            throw;
        }
        b->release();
        inTypes.resize(slots.size());
        inOffsets.resize(slots.size());
        inNullOffsets.resize(slots.size());
        for (unsigned i = 0; i < slots.size(); ++i) {
            // Read back from the finished metadata, because changing the type or length of one
            // slot can move the ones after it.
            inTypes[i] = inMeta->getType(&st, i) & ~1u;
            inOffsets[i] = inMeta->getOffset(&st, i);
            inNullOffsets[i] = inMeta->getNullOffset(&st, i);
        }
        inLength = inMeta->getMessageLength(&st);
        inSlots = slots;
    }

    // Builds the input message: each parameter's type follows the bound
    // value, except blobs, which keep the server's type and get a new blob.
    // The layout stays with the statement (inMeta); nothing to release.
    std::vector<unsigned char> buildInput(ThrowStatusWrapper& st, IMessageMetadata*& meta)
    {
        readServerInput(st);
        const unsigned n = unsigned(serverTypes.size());
        if (n == 0) {
            // With no parameters there is no layout to build; the empty buffer makes exec() pass a
            // null message.
            meta = serverIn;
            return {};
        }
        std::vector<QVariant> vals(n);
        std::vector<QByteArray> texts(n);
        std::vector<InSlot> slots(n);
        for (unsigned i = 0; i < n; ++i) {
            // A name used twice in the SQL looks up the same value for both positions.
            vals[i] = i < unsigned(paramNames.size()) ? values.value(paramNames[i]) : QVariant();
            slots[i] = slotFor(vals[i], serverTypes[i], texts[i]);
        }
        // All slots must be known before this call, since the offsets used below depend on the
        // whole layout.
        layoutFor(st, slots);
        meta = inMeta;

        std::vector<unsigned char> buf(inLength, 0);
        for (unsigned i = 0; i < n; ++i) {
            const QVariant& v = vals[i];
            const unsigned type = inTypes[i];
            unsigned char* p = buf.data() + inOffsets[i];
            short* nullInd = reinterpret_cast<short*>(buf.data() + inNullOffsets[i]);
            if (!v.isValid() || v.isNull()) {
                *nullInd = -1;
                // The indicator alone carries the NULL; the data bytes stay zero and are not read
                // from the value.
                continue;
            }
            *nullInd = 0;
            // Switches on the type in the layout, not on the column's type; turning, say, a BIGINT
            // into the column's own type is left to the server.
            switch (type) {
            case SQL_INT64: {
                if (v.metaType() == QMetaType::fromType<ScaledInt>()) {
                    const qint64 units = v.value<ScaledInt>().units;
                    std::memcpy(p, &units, sizeof units);
                    break;
                }
                const qint64 x = v.typeId() == QMetaType::Bool ? (v.toBool() ? 1 : 0) : v.toLongLong();
                std::memcpy(p, &x, sizeof x);
                break;
            }
            case SQL_BOOLEAN: {
                *p = v.toBool() ? 1 : 0;
                break;
            }
            case SQL_DOUBLE: {
                const double x = v.toDouble();
                std::memcpy(p, &x, sizeof x);
                break;
            }
            case SQL_TYPE_DATE: {
                const ISC_DATE x = encodeDate(v.toDate());
                std::memcpy(p, &x, sizeof x);
                break;
            }
            case SQL_TYPE_TIME: {
                const ISC_TIME x = encodeTime(v.toTime());
                std::memcpy(p, &x, sizeof x);
                break;
            }
            case SQL_TIMESTAMP: {
                const QDateTime dt = v.toDateTime();
                ISC_TIMESTAMP x{encodeDate(dt.date()), encodeTime(dt.time())};
                std::memcpy(p, &x, sizeof x);
                break;
            }
            case SQL_VARYING: {
                const QByteArray& bytes = texts[i];
                // The slot has room for at most kMaxVarchar bytes, so a longer value must stop
                // here or the copy below would run past it. Bytes count, not letters: 20000
                // two-byte letters make 40000 bytes and are refused.
                if (bytes.size() > qsizetype(kMaxVarchar))
                    throw DbError(QStringLiteral("Parametra %1 vērtība ir par garu").arg(paramNames.value(int(i))), {}, 0, sql);
                const unsigned short len = static_cast<unsigned short>(bytes.size());
                std::memcpy(p, &len, sizeof len);
                // A VARYING field is a two-byte length followed by the bytes, hence the offset of
                // 2.
                std::memcpy(p + 2, bytes.constData(), len);
                break;
            }
            case SQL_BLOB: {
                const QByteArray bytes = textBytes(v);
                ISC_QUAD id;
                IBlob* blob = att()->createBlob(&st, tr->handle(), &id, 0, nullptr);
                qsizetype pos = 0;
                while (pos < bytes.size()) {
                    // Segment lengths are 16-bit, so the data goes out in pieces: 70000 bytes are
                    // written as 32000, 32000 and 6000. An empty value makes a blob with no
                    // segments.
                    const unsigned chunk = unsigned(std::min<qsizetype>(32000, bytes.size() - pos));
                    blob->putSegment(&st, chunk, bytes.constData() + pos);
                    pos += chunk;
                }
                blob->close(&st);
                // The message carries only the blob's id. The blob is created in the same
                // transaction that runs the statement.
                std::memcpy(p, &id, sizeof id);
                break;
            }
            default:
                throw DbError(QStringLiteral("Neatbalstīts parametra tips"), {}, 0, sql);
            }
        }
        return buf;
    }

    QVariant readBlob(ThrowStatusWrapper& st, const ISC_QUAD& id, bool text)
    {
        IBlob* blob = att()->openBlob(&st, tr->handle(), const_cast<ISC_QUAD*>(&id), 0, nullptr);
        QByteArray data;
        char chunk[32768];
        for (;;) {
            unsigned got = 0;
            const int rc = blob->getSegment(&st, sizeof chunk, chunk, &got);
            // RESULT_SEGMENT means the segment did not fit in the chunk and the next call
            // continues it, so its bytes are kept just like those of a complete one.
            if (rc == IStatus::RESULT_OK || rc == IStatus::RESULT_SEGMENT)
                data.append(chunk, got);
            else
                break;
        }
        blob->close(&st);
        // Decoded only after all pieces are joined, since a multi-byte character may be split
        // between two of them.
        if (text)
            return QString::fromUtf8(data);
        return data;
    }

    // Turns the message in outBuf into `row` and `raw`. Each column must append exactly one value,
    // also when it is NULL or of an unhandled type, or the later values would shift to wrong
    // columns.
    void decodeRow(ThrowStatusWrapper& st)
    {
        row.clear();
        row.reserve(int(out.size()));
        raw.assign(out.size(), std::nullopt);
        const unsigned char* buf = outBuf.data();
        for (const Column& c : out) {
            const short nullInd = *reinterpret_cast<const short*>(buf + c.nullOffset);
            // Uses the current size of `row` as the column index, so it has to be called before
            // the value is appended.
            auto keepRaw = [&](qint64 x) { raw[size_t(row.size())] = std::pair<qint64, int>(x, -c.scale); };
            if (nullInd) {
                row << QVariant();
                continue;
            }
            const unsigned char* p = buf + c.offset;
            auto scaled = [&](qint64 units) -> QVariant {
                // A stored 1234 with scale -2 becomes the double 12.34. That may be inexact, while
                // `raw` keeps the pair 1234 and 2 for scaledValue().
                if (c.scale < 0)
                    return double(units) / std::pow(10.0, -c.scale);
                return units;
            };
            switch (c.type) {
            case SQL_VARYING: {
                unsigned short len;
                std::memcpy(&len, p, sizeof len);
                const char* s = reinterpret_cast<const char*>(p + 2);
                if (c.charSet == CS_OCTETS)
                    row << QByteArray(s, len);
                else
                    row << QString::fromUtf8(s, len);
                break;
            }
            case SQL_TEXT: {
                const char* s = reinterpret_cast<const char*>(p);
                if (c.charSet == CS_OCTETS) {
                    // Binary CHAR keeps its full length, because a trailing byte equal to a space
                    // may be data.
                    row << QByteArray(s, c.length);
                } else {
                    // CHAR values arrive padded with spaces to the full field length, so "AB   "
                    // is returned as "AB".
                    int len = int(c.length);
                    while (len > 0 && s[len - 1] == ' ') --len;
                    row << QString::fromUtf8(s, len);
                }
                break;
            }
            case SQL_SHORT: {
                qint16 x; std::memcpy(&x, p, sizeof x);
                keepRaw(x);
                row << (c.scale < 0 ? scaled(x) : QVariant(int(x)));
                break;
            }
            case SQL_LONG: {
                qint32 x; std::memcpy(&x, p, sizeof x);
                keepRaw(x);
                row << (c.scale < 0 ? scaled(x) : QVariant(int(x)));
                break;
            }
            case SQL_INT64: {
                qint64 x; std::memcpy(&x, p, sizeof x);
                keepRaw(x);
                row << (c.scale < 0 ? scaled(x) : QVariant(qlonglong(x)));
                break;
            }
            case SQL_FLOAT: {
                float x; std::memcpy(&x, p, sizeof x);
                row << double(x);
                break;
            }
            case SQL_DOUBLE:
            case SQL_D_FLOAT: {
                double x; std::memcpy(&x, p, sizeof x);
                row << x;
                break;
            }
            case SQL_TYPE_DATE: {
                ISC_DATE x; std::memcpy(&x, p, sizeof x);
                row << decodeDate(x);
                break;
            }
            case SQL_TYPE_TIME: {
                ISC_TIME x; std::memcpy(&x, p, sizeof x);
                row << decodeTime(x);
                break;
            }
            case SQL_TIMESTAMP: {
                ISC_TIMESTAMP x; std::memcpy(&x, p, sizeof x);
                row << QDateTime(decodeDate(x.timestamp_date), decodeTime(x.timestamp_time));
                break;
            }
            case SQL_BOOLEAN:
                row << bool(*p);
                break;
            case SQL_BLOB: {
                ISC_QUAD id; std::memcpy(&id, p, sizeof id);
                // Subtype 1 is Firebird's text blob and gives a QString; other subtypes give the
                // raw bytes.
                row << readBlob(st, id, c.subType == 1);
                break;
            }
            default:
                // An unhandled type reads as an invalid value, just like NULL, and keeps the
                // following columns in place.
                row << QVariant();
            }
        }
    }
};

// Only stores the pointer; nothing reaches the server until prepare().
Query::Query(Transaction& transaction)
    : d(std::make_unique<Impl>())
{
    d->tr = &transaction;
}

Query::Query(Connection& connection)
    : Query(connection.defaultTransaction())
{
}

PlanWatch::PlanWatch()
    : m_outer(planWatch)
{
    // Watches nest: the new one takes over recording on this thread and the destructor hands it
    // back to the outer one, so they must be destroyed in reverse order of creation.
    planWatch = this;
}

PlanWatch::~PlanWatch()
{
    planWatch = m_outer;
}

Query::Query(Transaction& transaction, const QString& sql)
    : Query(transaction)
{
    prepare(sql);
}

Query::Query(Connection& connection, const QString& sql)
    : Query(connection.defaultTransaction(), sql)
{
}

// Defined here because destroying the unique_ptr needs the complete Impl type.
Query::~Query() = default;

// Drops the former statement, its cursor and row before preparing the new text. When the server
// refuses the SQL, the half-built state is released too, and exec() then reports an unprepared
// query.
void Query::prepare(const QString& sql)
{
    d->release();
    d->sql = sql;
    ThrowStatusWrapper st(fb::master()->getStatus());
    try {
        d->prepareStatement(st);
        st.dispose();
    } catch (const FbException& e) {
        st.dispose();
        d->release();
        fb::rethrow(e, sql);
    }
}

Query& Query::bind(const QString& name, const QVariant& value)
{
    // Matches the form toPositional() stores, so "id", "ID" and ":id" all bind the same parameter.
    // Whether the statement has such a name is checked only in exec().
    const QString key = name.startsWith(u':') ? name.mid(1).toUpper() : name.toUpper();
    d->values.insert(key, value);
    return *this;
}

Query& Query::bind(const QVariantMap& values)
{
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        bind(it.key(), it.value());
    return *this;
}

// Values stay bound after exec(), so a repeated run needs only the changed ones. Clear them before
// moving to SQL with other names, since exec() rejects leftovers.
void Query::clearBindings()
{
    d->values.clear();
}

// Both name checks run before the old cursor is closed, so a binding mistake leaves the previous
// result readable.
void Query::exec()
{
    if (!d->stmt)
        throw DbError(QStringLiteral("Vaicājums nav sagatavots"));
    // a misspelt name must not quietly become NULL, nor a value go nowhere
    for (const QString& name : std::as_const(d->paramNames))
        if (!d->values.contains(name))
            throw DbError(QStringLiteral("Parametram :%1 nav dota vērtība").arg(name), {}, 0, d->sql);
    for (auto it = d->values.cbegin(); it != d->values.cend(); ++it)
        if (!d->paramNames.contains(it.key()))
            throw DbError(QStringLiteral("Vaicājumā nav parametra :%1").arg(it.key()), {}, 0, d->sql);
    // The statement may still have an open cursor from its last run, which has to be closed before
    // it runs again.
    d->releaseCursor();
    d->hasRow = false;
    d->row.clear();
    d->affected = 0;
    ThrowStatusWrapper st(fb::master()->getStatus());
    IMessageMetadata* inMeta = nullptr;
    try {
        std::vector<unsigned char> in = d->buildInput(st, inMeta);
        ITransaction* tr = d->tr->handle();
        if (d->isSelect) {
            // Opening the cursor fetches nothing into outBuf; the first row comes with next().
            d->cursor = d->stmt->openCursor(&st, tr, inMeta, in.empty() ? nullptr : in.data(), d->outMeta, 0);
        } else {
            // A statement with output columns, such as INSERT with RETURNING, delivers its single
            // row straight into outBuf, where it is decoded at once.
            IMessageMetadata* om = d->out.empty() ? nullptr : d->outMeta;
            d->stmt->execute(&st, tr, inMeta, in.empty() ? nullptr : in.data(), om,
                             om ? d->outBuf.data() : nullptr);
            d->affected = qint64(d->stmt->getAffectedRecords(&st));
            if (om) {
                d->decodeRow(st);
                d->hasRow = true;
            }
        }
        st.dispose();
    } catch (const FbException& e) {
        st.dispose();
        fb::rethrow(e, d->sql);
    }
}

bool Query::next()
{
    if (!d->cursor) {
        // a RETURNING row is read once
        if (d->hasRow && !d->isSelect) {
            // Only the flag is cleared, so value() can still read the row after next() has
            // returned true.
            d->hasRow = false;
            return !d->row.isEmpty();
        }
        return false;
    }
    ThrowStatusWrapper st(fb::master()->getStatus());
    try {
        const int rc = d->cursor->fetchNext(&st, d->outBuf.data());
        if (rc == IStatus::RESULT_OK) {
            d->decodeRow(st);
            st.dispose();
            return true;
        }
        st.dispose();
        // At the end the cursor is closed and the row emptied, so further calls return false and
        // value() by index gives an invalid QVariant.
        d->releaseCursor();
        d->row.clear();
        return false;
    } catch (const FbException& e) {
        st.dispose();
        fb::rethrow(e, d->sql);
    }
}

// Ends the fetching early but keeps the statement prepared, the bindings and the last decoded row.
void Query::close()
{
    d->releaseCursor();
}

int Query::columnCount() const
{
    return int(d->out.size());
}

QString Query::columnName(int i) const
{
    return i >= 0 && i < int(d->out.size()) ? d->out[size_t(i)].name : QString();
}

// Ignores case. When two columns share a name, the first one is found.
int Query::columnIndex(const QString& name) const
{
    const QString n = name.toUpper();
    for (size_t i = 0; i < d->out.size(); ++i)
        if (d->out[i].name == n)
            return int(i);
    return -1;
}

QVariant Query::value(int i) const
{
    return i >= 0 && i < d->row.size() ? d->row[i] : QVariant();
}

// A name missing from the result is an error, while a known column without a current row gives an
// invalid QVariant.
QVariant Query::value(const QString& name) const
{
    const int i = columnIndex(name);
    if (i < 0)
        throw DbError(QStringLiteral("Nav lauka %1").arg(name), {}, 0, d->sql);
    return value(i);
}

std::optional<qint64> Query::scaledValue(int i, int scale) const
{
    // This test must precede the use of `raw`, which is not emptied together with `row` and may
    // still hold the previous row's numbers.
    if (i < 0 || i >= d->row.size())
        return std::nullopt;
    // Exact path for integer and NUMERIC columns: 123.45 is held as 12345 with scale 2 and goes to
    // RoundUnits() without passing through a double.
    if (size_t(i) < d->raw.size() && d->raw[size_t(i)])
        return kv::numbers::RoundUnits(d->raw[size_t(i)]->first, d->raw[size_t(i)]->second, scale);
    const QVariant& v = d->row[i];
    if (!v.isValid())
        return std::nullopt;
    // the binary value of a decimal may lie a hair below its half: rounded with the tolerance
    if (v.typeId() == QMetaType::Double)
        return kv::numbers::UnitsOf(v.toDouble(), scale);
    if (v.typeId() == QMetaType::QString)
        return decimalText(v.toString(), scale);
    return std::nullopt;
}

std::optional<qint64> Query::scaledValue(const QString& name, int scale) const
{
    const int i = columnIndex(name);
    if (i < 0)
        throw DbError(QStringLiteral("Nav lauka %1").arg(name), {}, 0, d->sql);
    return scaledValue(i, scale);
}

// Stays 0 for a select, since only the direct execution in exec() sets it.
qint64 Query::rowsAffected() const
{
    return d->affected;
}

// Gives the column names even when there are no rows. It reads from the current position, so rows
// already taken by next() are not included.
RowSet Query::fetchAll()
{
    RowSet rs;
    for (int i = 0; i < columnCount(); ++i)
        rs.columns << columnName(i);
    if (!d->isSelect) {
        if (d->hasRow) {
            rs.rows << d->row;
            d->hasRow = false;
        }
        return rs;
    }
    while (next())
        rs.rows << d->row;
    return rs;
}

namespace {

// The statement of a one-call helper: the transaction's kept one when it
// keeps them, else a new one held in `own`.
Query& helperStatement(Transaction& tr, const QString& sql, std::unique_ptr<Query>& own)
{
    return KeptStatements::statementFor(tr, sql, own);
}

} // namespace

RowSet Query::select(Transaction& tr, const QString& sql, const QVariantMap& params)
{
    std::unique_ptr<Query> own;
    Query& q = helperStatement(tr, sql, own);
    q.bind(params);
    q.exec();
    return q.fetchAll();
}

// Returns the first column of the first row, or an invalid QVariant when there is no row, which
// looks the same as a NULL in that column.
QVariant Query::scalar(Transaction& tr, const QString& sql, const QVariantMap& params)
{
    std::unique_ptr<Query> own;
    Query& q = helperStatement(tr, sql, own);
    q.bind(params);
    q.exec();
    QVariant value;
    if (q.next())
        value = q.value(0);
    // Further rows may remain unread, so the cursor is closed here instead of staying open on a
    // statement that may be kept.
    q.close();
    return value;
}

qint64 Query::execute(Transaction& tr, const QString& sql, const QVariantMap& params)
{
    std::unique_ptr<Query> own;
    Query& q = helperStatement(tr, sql, own);
    q.bind(params);
    q.exec();
    return q.rowsAffected();
}

// Expects SQL that returns the new key as its first column; no returned row is treated as a failed
// insert and throws.
int Query::insertReturningIsn(Transaction& tr, const QString& sql, const QVariantMap& params)
{
    std::unique_ptr<Query> own;
    Query& q = helperStatement(tr, sql, own);
    q.bind(params);
    q.exec();
    if (!q.next())
        throw DbError(QStringLiteral("Ieraksts netika pievienots"), {}, 0, sql);
    return q.value(0).toInt();
}

} // namespace kv::db

// The text as given to prepare(), with its named parameters. It is still available after a failed
// prepare().
QString kv::db::Query::sql() const
{
    return d->sql;
}
