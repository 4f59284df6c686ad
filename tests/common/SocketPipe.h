#pragma once

#include <QTcpSocket>

namespace nvclass::test {

// Each of `from`'s bytes goes to `to`; when `from` closes, `to` is closed
// once what it still has to write is written.
inline void Pipe(QTcpSocket* from, QTcpSocket* to)
{
    QObject::connect(from, &QTcpSocket::readyRead, to, [from, to] { to->write(from->readAll()); });
    QObject::connect(from, &QTcpSocket::disconnected, to, [from, to] {
        to->write(from->readAll());
        to->disconnectFromHost();
    });
}

} // namespace nvclass::test
