#include "platform/workbook/XlsWriter.h"

#include "platform/codepage/Cp1257.h"
#include "platform/settings/Settings.h"
#include "platform/settings/WriteRefusal.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <vector>

namespace kv::workbook {

namespace {

constexpr int kMaxRows = 65536;
constexpr int kMaxColumns = 256;
constexpr int kMaxText = 32767;
constexpr int kMaxRecordData = 8224; // a record's data, continued in CONTINUE records beyond
constexpr size_t kMaxBuckets = 128;  // the shared-string index's buckets
constexpr quint16 kCellXf = 15; // the first cell format after the 15 style formats
constexpr quint16 kDateXf = 16;
constexpr quint16 kDateFormat = 164; // the first number format a workbook may define

void put16(QByteArray& b, quint16 v)
{
    char c[2];
    qToLittleEndian(v, c);
    b.append(c, 2);
}
void put32(QByteArray& b, quint32 v)
{
    char c[4];
    qToLittleEndian(v, c);
    b.append(c, 4);
}
void putDouble(QByteArray& b, double v)
{
    quint64 bits;
    std::memcpy(&bits, &v, sizeof bits);
    char c[8];
    qToLittleEndian(bits, c);
    b.append(c, 8);
}
void set32(QByteArray& b, int at, quint32 v) { qToLittleEndian(v, b.data() + at); }

void utf16(QByteArray& b, const QString& s)
{
    for (QChar ch : s)
        put16(b, ch.unicode());
}

void record(QByteArray& out, quint16 type, const QByteArray& data)
{
    put16(out, type);
    put16(out, quint16(data.size()));
    out += data;
}

// The shared strings (SST) with their CONTINUE records and the index of
// every eighth string (EXTSST) that readers use to find them quickly.
class StringTable {
public:
    quint32 add(const QString& s)
    {
        ++m_total;
        const auto [it, added] = m_index.try_emplace(s, quint32(m_strings.size()));
        if (added)
            m_strings.push_back(s);
        return it->second;
    }

    // Appends SST and EXTSST to `out`, whose end is the position in the stream.
    void write(QByteArray& out) const
    {
        QByteArray current; // data of the record being filled
        put32(current, m_total);
        put32(current, quint32(m_strings.size()));
        quint16 type = 0x00FC; // SST, then CONTINUE
        // The index holds at most 128 buckets, so it stays one small record
        // however many strings there are: each bucket is every n-th string,
        // n at least 8.
        const size_t perBucket = std::max<size_t>(8, (m_strings.size() + kMaxBuckets - 1) / kMaxBuckets);
        QByteArray buckets;
        const auto flush = [&] {
            record(out, type, current);
            current.clear();
            type = 0x003C;
        };
        for (size_t i = 0; i < m_strings.size(); ++i) {
            const QString& s = m_strings[i];
            // a string's header never splits: it starts a new record when it does not fit
            if (current.size() + 3 + 2 > kMaxRecordData)
                flush();
            if (i % perBucket == 0) {
                put32(buckets, quint32(out.size() + 4 + current.size()));
                put16(buckets, quint16(4 + current.size()));
                put16(buckets, 0);
            }
            put16(current, quint16(s.size()));
            current.append('\x01'); // characters as UTF-16
            int from = 0;
            while (from < s.size()) {
                const int room = (kMaxRecordData - current.size()) / 2;
                if (room == 0) {
                    flush();
                    current.append('\x01'); // a continued string repeats its flags
                    continue;
                }
                const int n = std::min(room, int(s.size()) - from);
                utf16(current, s.mid(from, n));
                from += n;
            }
        }
        flush();
        QByteArray ext;
        put16(ext, quint16(perBucket));
        ext += buckets;
        record(out, 0x00FF, ext);
    }

private:
    quint32 m_total = 0;
    std::map<QString, quint32> m_index;
    std::vector<QString> m_strings;
};

QByteArray bof(quint16 kind)
{
    QByteArray d;
    put16(d, 0x0600); // BIFF8
    put16(d, kind);
    put16(d, 0x0DBB);
    put16(d, 0x07CC);
    put32(d, 0);
    put32(d, 0x06);
    return d;
}

QByteArray font()
{
    QByteArray d;
    put16(d, 200);    // 10 points
    put16(d, 0);
    put16(d, 0x7FFF); // automatic colour
    put16(d, 400);    // normal weight
    put16(d, 0);
    d.append(4, '\0');
    const QByteArray name = "Arial";
    d.append(char(name.size()));
    d.append('\0');
    d += name;
    return d;
}

QByteArray xf(bool style, quint16 format)
{
    QByteArray d;
    put16(d, 0);
    put16(d, format);
    put16(d, style ? 0xFFF5 : 0x0001); // locked; a style has no parent, a cell the Normal style
    d.append('\x20');                  // bottom aligned
    d.append('\0');
    d.append('\0');
    d.append(style ? '\0' : '\xF8');
    put32(d, 0);
    put32(d, 0);
    put16(d, 0x20C0);
    return d;
}

QByteArray globals(const QString& sheet, const StringTable& strings, quint32 sheetOffset)
{
    QByteArray out;
    record(out, 0x0809, bof(0x0005));
    {
        QByteArray d;
        put16(d, 1200); // UTF-16 text
        record(out, 0x0042, d);
    }
    {
        QByteArray d;
        for (quint16 v : {0, 0, 0x3000, 0x1E00, 0x0038, 0, 0, 1, 0x0258})
            put16(d, v);
        record(out, 0x003D, d); // WINDOW1
    }
    for (int i = 0; i < 4; ++i)
        record(out, 0x0031, font());
    {
        QByteArray d;
        const QString code = QStringLiteral("dd.mm.yyyy");
        put16(d, kDateFormat);
        put16(d, quint16(code.size()));
        d.append('\x01');
        utf16(d, code);
        record(out, 0x041E, d);
    }
    for (int i = 0; i < 15; ++i)
        record(out, 0x00E0, xf(true, 0));
    record(out, 0x00E0, xf(false, 0));
    record(out, 0x00E0, xf(false, kDateFormat));
    {
        QByteArray d;
        put16(d, 0x8000); // built-in style of format 0: Normal
        d.append('\0');
        d.append('\xFF');
        record(out, 0x0293, d);
    }
    {
        QByteArray d;
        put32(d, sheetOffset);
        d.append('\0'); // visible
        d.append('\0'); // worksheet
        d.append(char(sheet.size()));
        d.append('\x01');
        utf16(d, sheet);
        record(out, 0x0085, d);
    }
    strings.write(out);
    record(out, 0x000A, {});
    return out;
}

// The compound file around one stream named "Workbook": a header, the
// stream's sectors, one directory sector, the allocation table (and, for a
// large stream, the sectors listing the table's own sectors).
QByteArray compoundFile(QByteArray stream)
{
    constexpr quint32 kFree = 0xFFFFFFFF, kEnd = 0xFFFFFFFE, kFatSector = 0xFFFFFFFD, kDifatSector = 0xFFFFFFFC;
    // below 4096 bytes a stream would belong in the small-stream area: padding keeps it a normal stream;
    // a larger one is declared at its own length, so a reader walking its records ends at its end
    if (stream.size() < 4096)
        stream.append(4096 - stream.size(), '\0');
    const quint32 streamSize = quint32(stream.size());
    if (stream.size() % 512)
        stream.append(512 - stream.size() % 512, '\0');
    const quint32 dataSectors = quint32(stream.size() / 512);
    quint32 fatSectors = 1, difatSectors = 0;
    for (;;) {
        difatSectors = fatSectors > 109 ? (fatSectors - 109 + 126) / 127 : 0;
        const quint32 total = dataSectors + 1 + fatSectors + difatSectors;
        if (fatSectors * 128 >= total)
            break;
        ++fatSectors;
    }
    const quint32 dirSector = dataSectors;
    const quint32 firstFat = dirSector + 1;
    const quint32 firstDifat = firstFat + fatSectors;

    std::vector<quint32> fat(fatSectors * 128, kFree);
    for (quint32 i = 0; i < dataSectors; ++i)
        fat[i] = i + 1 < dataSectors ? i + 1 : kEnd;
    fat[dirSector] = kEnd;
    for (quint32 i = 0; i < fatSectors; ++i)
        fat[firstFat + i] = kFatSector;
    for (quint32 i = 0; i < difatSectors; ++i)
        fat[firstDifat + i] = kDifatSector;

    QByteArray out;
    out += QByteArray::fromHex("D0CF11E0A1B11AE1");
    out.append(16, '\0');
    put16(out, 0x003E);
    put16(out, 0x0003);
    put16(out, 0xFFFE);
    put16(out, 9); // 512-byte sectors
    put16(out, 6);
    out.append(6, '\0');
    put32(out, 0); // directory sectors: not counted in this version
    put32(out, fatSectors);
    put32(out, dirSector);
    put32(out, 0);
    put32(out, 4096);
    put32(out, kEnd); // no small-stream table
    put32(out, 0);
    put32(out, difatSectors ? firstDifat : kEnd);
    put32(out, difatSectors);
    for (quint32 i = 0; i < 109; ++i)
        put32(out, i < fatSectors ? firstFat + i : kFree);

    out += stream;

    QByteArray dir;
    const auto entry = [&dir](const QString& name, quint8 type, quint32 child, quint32 start, quint32 size) {
        QByteArray e;
        utf16(e, name);
        e.append(64 - e.size(), '\0');
        put16(e, quint16((name.size() + 1) * 2));
        e.append(char(type));
        e.append('\x01'); // black
        put32(e, kFree);  // no siblings
        put32(e, kFree);
        put32(e, child);
        e.append(16 + 4 + 8 + 8, '\0'); // class, state, times
        put32(e, start);
        put32(e, size);
        put32(e, 0);
        dir += e;
    };
    entry(QStringLiteral("Root Entry"), 5, 1, kEnd, 0);
    entry(QStringLiteral("Workbook"), 2, kFree, 0, streamSize);
    while (dir.size() < 512) {
        QByteArray empty(128, '\0');
        set32(empty, 68, kFree);
        set32(empty, 72, kFree);
        set32(empty, 76, kFree);
        dir += empty;
    }
    out += dir;

    for (quint32 v : fat)
        put32(out, v);
    for (quint32 d = 0; d < difatSectors; ++d) {
        for (quint32 i = 0; i < 127; ++i) {
            const quint32 n = 109 + d * 127 + i;
            put32(out, n < fatSectors ? firstFat + n : kFree);
        }
        put32(out, d + 1 < difatSectors ? firstDifat + d + 1 : kEnd);
    }
    return out;
}

} // namespace

XlsWriter::XlsWriter(const QString& path, const QString& sheetName)
    : m_path(path), m_sheet(sheetName.left(31))
{
}

bool XlsWriter::place(int row, int column)
{
    if (row < 0 || row >= kMaxRows || column < 0 || column >= kMaxColumns) {
        m_error = QStringLiteral("Šūna %1:%2 ir ārpus .xls lapas robežām (65536 rindas, 256 kolonnas).")
                      .arg(row + 1)
                      .arg(column + 1);
        return false;
    }
    return true;
}

bool XlsWriter::writeText(int row, int column, const QString& text)
{
    if (!place(row, column))
        return false;
    // a cell holds one value: a tab or line break from the data is a blank
    m_cells[{row, column}] = kv::cp1257::blankControls(text).left(kMaxText);
    return true;
}

bool XlsWriter::writeNumber(int row, int column, double value)
{
    if (!place(row, column))
        return false;
    m_cells[{row, column}] = value;
    return true;
}

bool XlsWriter::writeDate(int row, int column, const QDate& date)
{
    if (!place(row, column))
        return false;
    if (!date.isValid() || date < QDate(1900, 3, 1)) {
        m_error = QStringLiteral("Datums šūnā %1:%2 nav derīgs.").arg(row + 1).arg(column + 1);
        return false;
    }
    m_cells[{row, column}] = date;
    return true;
}

QByteArray XlsWriter::bytes() const
{
    StringTable strings;
    QByteArray cells;
    int lastRow = -1, lastColumn = -1;
    for (const auto& [at, value] : m_cells) {
        const auto [row, column] = at;
        lastRow = std::max(lastRow, row);
        lastColumn = std::max(lastColumn, column);
        QByteArray d;
        put16(d, quint16(row));
        put16(d, quint16(column));
        if (const auto* text = std::get_if<QString>(&value)) {
            put16(d, kCellXf);
            put32(d, strings.add(*text));
            record(cells, 0x00FD, d); // LABELSST
        } else if (const auto* number = std::get_if<double>(&value)) {
            put16(d, kCellXf);
            putDouble(d, *number);
            record(cells, 0x0203, d); // NUMBER
        } else {
            put16(d, kDateXf);
            putDouble(d, double(QDate(1899, 12, 30).daysTo(std::get<QDate>(value))));
            record(cells, 0x0203, d);
        }
    }
    QByteArray sheet;
    record(sheet, 0x0809, bof(0x0010));
    {
        QByteArray d;
        put32(d, 0);
        put32(d, quint32(lastRow + 1));
        put16(d, 0);
        put16(d, quint16(lastColumn + 1));
        put16(d, 0);
        record(sheet, 0x0200, d); // DIMENSIONS
    }
    {
        QByteArray d;
        put16(d, 0x06B6);
        put16(d, 0);
        put16(d, 0);
        put32(d, 64);
        put16(d, 0);
        put16(d, 0);
        put32(d, 0);
        record(sheet, 0x023E, d); // WINDOW2
    }
    sheet += cells;
    record(sheet, 0x000A, {});

    // the sheet's position is known once the globals are laid out; its own value does not change their size
    const QByteArray head = globals(m_sheet, strings, 0);
    return compoundFile(globals(m_sheet, strings, quint32(head.size())) + sheet);
}

bool XlsWriter::close()
{
    if (const auto why = kv::settings::privateFileNotWritten(m_path, bytes())) {
        m_error = *why;
        return false;
    }
    return true;
}

} // namespace kv::workbook
