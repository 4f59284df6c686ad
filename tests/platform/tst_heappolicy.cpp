// The memory allocator's treatment of the media's threads: they share a
// few heaps instead of taking one each, and what they freed can be handed
// back to the system.

#include "TestEnv.h"
#include "platform/HeapPolicy.h"

#include <QFile>
#include <QTest>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
constexpr bool kGlibcAllocator = true;

// The heaps the C library keeps, as it describes them.
int Heaps()
{
    char* text = nullptr;
    size_t size = 0;
    FILE* stream = open_memstream(&text, &size);
    malloc_info(0, stream);
    std::fclose(stream);
    const int heaps = QByteArray(text, int(size)).count("<heap nr=");
    std::free(text);
    return heaps;
}

// Resident memory of the process, in bytes.
qint64 Resident()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    return statm.readAll().split(' ').value(1).toLongLong() * 4096;
}
#else
constexpr bool kGlibcAllocator = false;
int Heaps() { return 0; }
qint64 Resident() { return 0; }
#endif

} // namespace

class tst_HeapPolicy : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        if (!kGlibcAllocator)
            QSKIP("The C library's allocator is not the one in use");
    }
    void threadsShareAFewHeaps();
    void freedMemoryGoesBackToTheSystem();
};

// A share starts a dozen streaming threads at once, each allocating while
// the others run: they take no heap of their own.
void tst_HeapPolicy::threadsShareAFewHeaps()
{
    HeapPolicy::ShareHeapsAmongThreads();
    const int before = Heaps();
    constexpr int kThreads = 12;
    std::mutex mutex;
    std::condition_variable allocated;
    int holding = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&] {
            void* block = std::malloc(1024);
            std::memset(block, 1, 1024);
            std::unique_lock<std::mutex> lock(mutex);
            ++holding;
            allocated.notify_all();
            allocated.wait(lock, [&] { return holding == kThreads; });
            std::free(block);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    QVERIFY2(Heaps() <= std::max(before, 2),
        qPrintable(QStringLiteral("%1 heaps before, %2 after").arg(before).arg(Heaps())));
}

// Blocks freed between others still in use leave whole pages free inside
// a heap, which it keeps until they are handed back.
void tst_HeapPolicy::freedMemoryGoesBackToTheSystem()
{
    constexpr int kBlocks = 4096;
    constexpr size_t kBlock = 8192;
    std::vector<void*> freed;
    std::vector<void*> kept;
    for (int i = 0; i < kBlocks; ++i) {
        freed.push_back(std::malloc(kBlock));
        std::memset(freed.back(), 1, kBlock);
        kept.push_back(std::malloc(16));
    }
    for (void* block : freed)
        std::free(block);
    const qint64 before = Resident();
    HeapPolicy::ReturnFreedMemory();
    const qint64 returned = before - Resident();
    for (void* block : kept)
        std::free(block);
    QVERIFY2(returned >= qint64(kBlocks * kBlock / 2),
        qPrintable(QStringLiteral("%1 MB returned").arg(returned / 1e6)));
}

NVCLASS_TEST_MAIN_CORE(tst_HeapPolicy)
#include "tst_heappolicy.moc"
