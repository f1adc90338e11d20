#include "platform/workbook/ReadBack.h"

#include "platform/settings/Settings.h"
#include "platform/settings/WriteRefusal.h"
#include "platform/word/Package.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QXmlStreamReader>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace kv::workbook {

namespace {

// Where the workbook `file` falls short of whole.
struct Shortfall {
    QString part;   // none: the file is no zip container that reads
    qint64 size;    // what that part (or the whole file) holds
    QString words;  // the reader's own
    bool unread;    // does not read to its end; else no well-formed XML
};

bool isXmlPart(const QString& name)
{
    return name.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive)
        || name.endsWith(QLatin1String(".rels"), Qt::CaseInsensitive);
}

// Whether what `part` holds is one well-formed XML document; `words` gets
// the reader's when it is not. The reader holds a piece of the part at a
// time, however long it is.
bool wellFormed(QIODevice& part, QString& words)
{
    QXmlStreamReader xml(&part);
    while (!xml.atEnd() && !xml.hasError())
        xml.readNext();
    words = xml.errorString();
    return !xml.hasError();
}

std::optional<Shortfall> shortfall(const QString& file)
{
    std::optional<Shortfall> found;
    QString reading; // the part being read, the one at fault when the reading fails
    try {
        kv::word::Package::readEach(file, [&](const QString& name, qint64 size, QIODevice& part) {
            reading = name;
            QString words;
            if (!isXmlPart(name) || wellFormed(part, words))
                return true;
            found = Shortfall{name, size, words, false};
            return false;
        });
    } catch (const kv::word::WordError& e) {
        // the zip itself may be what a write cut: the whole file is what it
        // was to hold then
        return Shortfall{reading, QFileInfo(file).size(), e.detail(), true};
    }
    return found;
}

// The system's error number of writing `size` bytes into a new file in
// `folder` (0 when it takes them all); the file is removed again.
int refusedWrite(const QString& folder, qint64 size)
{
    int failed = 0;
    const QString probe = kv::settings::newPrivateWorkFile(folder, &failed);
    if (probe.isEmpty())
        return failed;
    const QByteArray name = QFile::encodeName(probe);
    const int fd = ::open(name.constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    failed = fd < 0 ? errno : 0;
    const QByteArray piece(qsizetype(std::min<qint64>(size, 1 << 20)), '\0');
    for (qint64 left = size; failed == 0 && left > 0; left -= piece.size())
        failed = kv::settings::writeFully(fd, piece.constData(), qsizetype(std::min<qint64>(left, piece.size())));
    if (fd >= 0)
        ::close(fd);
    ::unlink(name.constData());
    return failed;
}

// The reader's words in the parentheses of a message: without a closing dot.
QString inParentheses(QString words)
{
    if (words.endsWith(u'.'))
        words.chop(1);
    return words.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(words);
}

} // namespace

std::optional<QString> notWholeText(const QString& file, const QString& target, const QString& folder)
{
    const std::optional<Shortfall> cut = shortfall(file);
    if (!cut)
        return std::nullopt;
    if (const int lost = refusedWrite(folder, cut->size + 1))
        return kv::settings::workFileNotWrittenText(target, folder, lost);
    QString what;
    if (!cut->unread)
        what = QStringLiteral("darbgrāmatas daļa %1 nav pareizi veidota").arg(cut->part);
    else if (!cut->part.isEmpty())
        what = QStringLiteral("darbgrāmatas daļa %1 nenolasās līdz galam").arg(cut->part);
    else
        what = QStringLiteral("darbgrāmata nav nolasāma");
    return QStringLiteral("Failu \"%1\" neizdevās ierakstīt: %2%3 !!!").arg(target, what, inParentheses(cut->words));
}

} // namespace kv::workbook
