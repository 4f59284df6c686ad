/*
 * Keeps uploads, feedback marks and the id counter in memory behind one mutex, which each public
 * member that touches them takes. The file hash, the order list and the byte total describe the
 * same set of files and must change together.
 */
#include "SubmissionStore.h"

#include <QLoggingCategory>

namespace nvclass::service {

Q_LOGGING_CATEGORY(lcSubmissions, "nvclass.service.uploads")

namespace {

QString feedbackKey(const QString& schoolId, const QString& sessionId, const QString& userId)
{
    return schoolId + QLatin1Char('/') + sessionId + QLatin1Char('/') + userId;
}

} // namespace

QString SubmissionStore::chatImageKey(const QString& imageId)
{
    // Request paths start with "/", so a key with this prefix cannot be reached by looking up a
    // path.
    return QStringLiteral("chat:") + imageId;
}

SubmissionStore::SubmissionStore(qint64 maxFileBytes)
    : m_maxFileBytes(maxFileBytes)
{ }

void SubmissionStore::putFile(const QString& path, const StoredFile& file)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    // Removing the old file first keeps its bytes out of the count and makes the replacement the
    // newest entry. It is gone even if the new file turns out too big to keep.
    forgetFile(path);
    const qint64 bytes = file.content.size();
    if (bytes > m_maxFileBytes) {
        qCWarning(lcSubmissions).noquote()
            << "not keeping" << path << "of" << bytes << "bytes; the budget is" << m_maxFileBytes;
        return;
    }
    makeRoom(bytes);
    m_files.insert(path, file);
    m_fileOrder.append(path);
    m_fileBytes += bytes;
}

// The caller holds m_mutex, which is not recursive, so neither this method nor makeRoom may lock
// it.
void SubmissionStore::forgetFile(const QString& path)
{
    const auto it = m_files.constFind(path);
    if (it == m_files.constEnd())
        return;
    m_fileBytes -= it->content.size();
    m_files.erase(it);
    m_fileOrder.removeOne(path);
}

// Drops the oldest files until `bytes` more fit into the budget.
void SubmissionStore::makeRoom(qint64 bytes)
{
    while (!m_fileOrder.isEmpty() && m_fileBytes + bytes > m_maxFileBytes) {
        // A copy, because forgetFile removes this entry from the list while still using the path.
        // With a budget of 100, files of 60 and 30 and 50 to come, only the 60 goes: 30 + 50 fits.
        const QString oldest = m_fileOrder.first();
        qCInfo(lcSubmissions).noquote() << "dropping the oldest upload" << oldest;
        forgetFile(oldest);
    }
}

std::optional<StoredFile> SubmissionStore::file(const QString& path) const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_files.constFind(path);
    if (it == m_files.constEnd())
        return std::nullopt;
    return it.value();
}

void SubmissionStore::recordFeedback(
    const QString& schoolId, const QString& sessionId, const QString& userId)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_feedback.insert(feedbackKey(schoolId, sessionId, userId));
}

bool SubmissionStore::hasFeedback(
    const QString& schoolId, const QString& sessionId, const QString& userId) const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_feedback.contains(feedbackKey(schoolId, sessionId, userId));
}

QString SubmissionStore::nextId(const QString& prefix)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    // One counter serves all prefixes, so numbers do not repeat between them: "img1" may be
    // followed by "r-u2".
    return prefix + QString::number(++m_lastId);
}

} // namespace nvclass::service
