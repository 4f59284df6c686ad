#include "core/FileCommit.h"

#include "core/PrivateFiles.h"

#include <QFutureWatcher>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// As many threads as transfers finish together: syncs running side by side
// share the file system's journal commits instead of queueing for one each.
struct CommitPool : QThreadPool
{
    CommitPool() { setMaxThreadCount(4); }
};
Q_GLOBAL_STATIC(CommitPool, g_commitPool)

FileCommit::Move& installedMove()
{
    static FileCommit::Move move;
    return move;
}

} // namespace

FileCommit::FileCommit(const QString& temporary, const QString& target, QObject* parent)
    : QObject(parent)
    , m_pWatcher(new QFutureWatcher<bool>(this))
{
    connect(m_pWatcher, &QFutureWatcherBase::finished, this,
        [this] { emit Done(m_pWatcher->result()); });
    const Move move = installedMove() ? installedMove() : Move(&PrivateFiles::MoveIntoPlace);
    m_pWatcher->setFuture(QtConcurrent::run(g_commitPool(), move, temporary, target));
}

void FileCommit::SetMove(Move move)
{
    installedMove() = std::move(move);
}
