#pragma once

#include <QMetaType>
#include <QString>

// One requested transfer of the download manager.
struct DownloadElem
{
    QString url;
    QString relatePath; // folder the file is stored in
    QString key; // what the requester knows the file by (user id, page id, ...)
    int type = 0; // DownloadType
    int retryTimes = 0; // 0: the web client's default number of attempts
};

Q_DECLARE_METATYPE(DownloadElem)
