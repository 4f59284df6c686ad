// The HTTP side serves every connection on a thread of its own, and each of
// them may keep an upload, serve one, record feedback or take a new id at the
// same moment: the store of what clients handed in stays whole under that.
// A missing lock shows here as a crash or a wrong answer under contention,
// and always under ThreadSanitizer.

#include "SubmissionStore.h"
#include "TestEnv.h"

#include <QSet>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

using namespace nvclass::service;

namespace {

constexpr int kThreads = 8;
constexpr int kRounds = 20000;
constexpr int kFileBytes = 128;
// Room for 40 files: the threads keep pushing the oldest out.
constexpr qint64 kBudget = 40 * kFileBytes;

// Runs `work(thread)` on kThreads threads that all start at once, for the
// most contention. Standard threads, joined: ThreadSanitizer sees that the
// main thread reads their results only after they ended.
void runTogether(const std::function<void(int)>& work)
{
    std::atomic<bool> start { false };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&start, &work, t] {
            while (!start)
                std::this_thread::yield();
            work(t);
        });
    }
    start = true;
    for (std::thread& thread : threads)
        thread.join();
}

QString pathOf(int thread, int round)
{
    return QStringLiteral("/uploads/%1/%2").arg(thread).arg(round);
}

// Every file names its own path, so a file served under another path, or
// one torn by a concurrent write, shows.
QByteArray contentOf(const QString& path)
{
    return path.toUtf8().leftJustified(kFileBytes, '.');
}

} // namespace

class TestSubmissionStore : public QObject
{
    Q_OBJECT

private slots:
    void idsTakenTogetherAreUnique();
    void filesAndFeedbackKeptTogetherStayWhole();
};

void TestSubmissionStore::idsTakenTogetherAreUnique()
{
    SubmissionStore store(kBudget);
    std::vector<QStringList> ids(kThreads);
    runTogether([&](int t) {
        for (int round = 0; round < kRounds; ++round)
            ids[size_t(t)].append(store.nextId(QStringLiteral("img")));
    });
    QSet<QString> unique;
    for (const QStringList& taken : ids)
        unique.unite(QSet<QString>(taken.begin(), taken.end()));
    QCOMPARE(unique.size(), kThreads * kRounds);
}

void TestSubmissionStore::filesAndFeedbackKeptTogetherStayWhole()
{
    SubmissionStore store(kBudget);
    std::atomic<int> wrongFiles { 0 };
    std::atomic<int> lostFeedback { 0 };
    runTogether([&](int t) {
        for (int round = 0; round < kRounds; ++round) {
            const QString path = pathOf(t, round);
            store.putFile(path, { contentOf(path), QStringLiteral("image/png") });
            for (int other = 0; other < 4; ++other) {
                const QString read = pathOf((t + other) % kThreads, round);
                const auto file = store.file(read);
                wrongFiles += file && file->content != contentOf(read);
            }
            const QString session = QString::number(round);
            store.recordFeedback(QStringLiteral("s1"), session, QString::number(t));
            // The others record theirs for this session meanwhile.
            for (int other = 0; other < 4; ++other) {
                const QString user = QString::number((t + other) % kThreads);
                const bool given = store.hasFeedback(QStringLiteral("s1"), session, user);
                lostFeedback += other == 0 && !given;
            }
        }
    });
    QCOMPARE(wrongFiles.load(), 0);
    QCOMPARE(lostFeedback.load(), 0);
    // The budget was spent to the last file, and not beyond it.
    qint64 kept = 0;
    for (int t = 0; t < kThreads; ++t) {
        for (int round = 0; round < kRounds; ++round)
            kept += store.file(pathOf(t, round)) ? kFileBytes : 0;
    }
    QCOMPARE(kept, kBudget);
    for (int t = 0; t < kThreads; ++t) {
        for (int round = 0; round < kRounds; ++round) {
            QVERIFY(store.hasFeedback(
                QStringLiteral("s1"), QString::number(round), QString::number(t)));
        }
    }
}

NVCLASS_TEST_MAIN_CORE(TestSubmissionStore)
#include "tst_submissionstore.moc"
