#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

namespace kv::test {

// Stands in for the desktop's program for a URL scheme
// (QDesktopServices::setUrlHandler): notes what it was asked to open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl& url) { opened << url; }
};

} // namespace kv::test
