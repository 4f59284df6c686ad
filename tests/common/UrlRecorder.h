#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

namespace nvclass::test {

// Stands in for the browser: install it with QDesktopServices::setUrlHandler
// (slot "open") and read what the client opened.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

} // namespace nvclass::test
