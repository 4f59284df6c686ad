#pragma once

#include <QObject>
#include <QString>

#include <functional>

template <typename T> class QFutureWatcher;

// Puts one written temporary under its final name (PrivateFiles::
// MoveIntoPlace) on a pool thread: waiting for the disk there, the thread
// that made it goes on with its other transfers meanwhile. Done comes on
// that thread. Deleting the object drops the report only: the move itself
// still happens, which is harmless since the body is whole by then.
class FileCommit : public QObject
{
    Q_OBJECT

public:
    using Move = std::function<bool(const QString& temporary, const QString& target)>;

    FileCommit(const QString& temporary, const QString& target, QObject* parent);

    // Tests put a move of their own here (null: the real one), to hold it
    // and look at the folder meanwhile. Set it while no commit is running.
    static void SetMove(Move move);

signals:
    void Done(bool committed);

private:
    QFutureWatcher<bool>* m_pWatcher;
};
