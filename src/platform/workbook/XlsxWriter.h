#pragma once

#include <QString>
#include <memory>

namespace kv::workbook {

// A thin writer of .xlsx workbooks. Nothing reaches the target folder before
// close(): the workbook (it names students) is written in the user's private
// folder, where no other user can swap or read it while the library opens it
// again by name, and the finished file is then put in place readable and
// writable only by its owner (kv::settings::placePrivateFile), so an old file
// is replaced only by a complete new one: read back whole first, every part
// to its end and each XML part well-formed, a piece at a time whatever the
// workbook's size (kv::workbook::notWholeText). Every call reports its failure
// (false, with errorText() in Latvian); nothing is shown to the user. A write
// the system refuses is told by kv::settings::notWrittenText, or by
// workFileNotWrittenText when it was the work file's write that was refused.
class XlsxWriter {
public:
    explicit XlsxWriter(const QString& path);
    ~XlsxWriter();
    XlsxWriter(const XlsxWriter&) = delete;
    XlsxWriter& operator=(const XlsxWriter&) = delete;

    // Adds a sheet and returns its index, or -1 when the name is refused.
    int addSheet(const QString& name);
    // A cell is one value: a control character in the text (a tab, a line
    // feed) becomes a blank (kv::cp1257::blankControls).
    bool writeText(int sheet, int row, int column, const QString& text);
    bool writeNumber(int sheet, int row, int column, double value);
    // Writes the file; false when it could not be written or put in place.
    bool close();

    const QString& path() const { return m_path; }
    const QString& errorText() const { return m_error; }

private:
    bool check(int result, const QString& what);
    struct Impl;
    std::unique_ptr<Impl> d;
    QString m_path;
    QString m_error;
};

} // namespace kv::workbook
