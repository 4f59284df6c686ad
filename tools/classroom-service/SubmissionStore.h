#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <mutex>
#include <optional>

namespace nvclass::service {

struct StoredFile
{
    QByteArray content;
    QString contentType;
};

// What clients handed in: uploaded files (kept in memory and served again under
// their published path) and which users gave feedback on which lesson.
// Files are kept up to a byte budget; beyond it the oldest are dropped.
// Written and read by the HTTP threads.
class SubmissionStore
{
public:
    explicit SubmissionStore(qint64 maxFileBytes);

    // Files are kept under the path they are published at, chat pictures under
    // `chatImageKey` (their three sizes are made from the one upload).
    static QString chatImageKey(const QString& imageId);
    void putFile(const QString& path, const StoredFile& file);
    std::optional<StoredFile> file(const QString& path) const;

    void recordFeedback(const QString& schoolId, const QString& sessionId, const QString& userId);
    bool hasFeedback(
        const QString& schoolId, const QString& sessionId, const QString& userId) const;

    QString nextId(const QString& prefix);

private:
    void forgetFile(const QString& path);
    void makeRoom(qint64 bytes);

    const qint64 m_maxFileBytes;
    // A standard mutex: ThreadSanitizer sees it (Qt's own mutex is locked
    // inside Qt, which is built without it), so a test run under it shows a
    // member used without the lock.
    mutable std::mutex m_mutex;
    QHash<QString, StoredFile> m_files;
    QStringList m_fileOrder; // oldest first
    qint64 m_fileBytes = 0;
    QSet<QString> m_feedback;
    int m_lastId = 0;
};

} // namespace nvclass::service
