#include "platform/KeyringSecretStore.h"

#include <qt5keychain/keychain.h>

#include <QDebug>

namespace {

const QString kService = QStringLiteral("NvClass");

// Jobs delete themselves once finished; a failure is only worth a log line.
template <typename Job> Job* StartedJob(const QString& key)
{
    auto* job = new Job(kService);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(key);
    QObject::connect(job, &QKeychain::Job::finished, job, [](QKeychain::Job* finished) {
        if (finished->error() != QKeychain::NoError
            && finished->error() != QKeychain::EntryNotFound)
            qDebug() << "KeyringSecretStore:" << finished->key()
                     << "not available:" << finished->errorString();
    });
    return job;
}

} // namespace

void KeyringSecretStore::Read(
    const QString& key, QObject* context, const std::function<void(const QString&)>& done)
{
    auto* job = StartedJob<QKeychain::ReadPasswordJob>(key);
    QObject::connect(job, &QKeychain::Job::finished, context,
        [job, done] { done(job->error() == QKeychain::NoError ? job->textData() : QString()); });
    job->start();
}

void KeyringSecretStore::Write(const QString& key, const QString& secret)
{
    auto* job = StartedJob<QKeychain::WritePasswordJob>(key);
    job->setTextData(secret);
    job->start();
}

void KeyringSecretStore::Remove(const QString& key)
{
    StartedJob<QKeychain::DeletePasswordJob>(key)->start();
}

// A read that finds the entry, or finds that there is none, reached a
// keyring; any other answer (no Secret Service, access refused) did not.
void KeyringSecretStore::CheckAvailable(QObject* context, const std::function<void(bool)>& done)
{
    auto* job = StartedJob<QKeychain::ReadPasswordJob>(QStringLiteral("KeyringCheck"));
    QObject::connect(job, &QKeychain::Job::finished, context, [job, done] {
        done(job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound);
    });
    job->start();
}
