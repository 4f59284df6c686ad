#include "SubmissionStore.h"

#include <QMutexLocker>

namespace nvclass::service {

namespace {

QString feedbackKey(const QString& schoolId, const QString& sessionId, const QString& userId)
{
    return schoolId + QLatin1Char('/') + sessionId + QLatin1Char('/') + userId;
}

} // namespace

QString SubmissionStore::chatImageKey(const QString& imageId)
{
    return QStringLiteral("chat:") + imageId;
}

void SubmissionStore::putFile(const QString& path, const StoredFile& file)
{
    QMutexLocker lock(&m_mutex);
    m_files.insert(path, file);
}

std::optional<StoredFile> SubmissionStore::file(const QString& path) const
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_files.constFind(path);
    if (it == m_files.constEnd())
        return std::nullopt;
    return it.value();
}

void SubmissionStore::recordFeedback(
    const QString& schoolId, const QString& sessionId, const QString& userId)
{
    QMutexLocker lock(&m_mutex);
    m_feedback.insert(feedbackKey(schoolId, sessionId, userId));
}

bool SubmissionStore::hasFeedback(
    const QString& schoolId, const QString& sessionId, const QString& userId) const
{
    QMutexLocker lock(&m_mutex);
    return m_feedback.contains(feedbackKey(schoolId, sessionId, userId));
}

QString SubmissionStore::nextId(const QString& prefix)
{
    QMutexLocker lock(&m_mutex);
    return prefix + QString::number(++m_lastId);
}

} // namespace nvclass::service
