#include "platform/MicrophoneReader.h"

#include <QAudioInput>
#include <QDebug>
#include <QThread>

#include <utility>

namespace {

// How long Close() waits for the device to close.
constexpr unsigned long kCloseMs = 2000;

} // namespace

MicrophoneReader::MicrophoneReader(Opener open)
    : m_fnOpen(std::move(open))
{ }

MicrophoneReader::Opener MicrophoneReader::DeviceOpener(
    const QAudioDeviceInfo& device, const QAudioFormat& format)
{
    return [device, format](QObject* owner) {
        auto* input = new QAudioInput(device, format, owner);
        return input->start();
    };
}

MicrophoneReader* MicrophoneReader::Open(Opener open)
{
    auto* thread = new QThread;
    thread->setObjectName(QStringLiteral("microphone"));
    auto* reader = new MicrophoneReader(std::move(open));
    reader->moveToThread(thread);
    // Both go when the thread ends, whenever that is (Close() takes the
    // thread at once when it ends in time).
    connect(thread, &QThread::finished, reader, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
    QMetaObject::invokeMethod(reader, [reader] {
        reader->m_pDevice = reader->m_fnOpen(reader);
        reader->m_bOpened = true;
        if (!reader->m_pDevice) {
            qWarning() << "Microphone: the device cannot be read";
            return;
        }
        connect(reader->m_pDevice, &QIODevice::readyRead, reader, &MicrophoneReader::Read);
    });
    return reader;
}

void MicrophoneReader::Read()
{
    const QByteArray samples = m_pDevice->readAll();
    if (!samples.isEmpty())
        emit Piece(samples);
}

void MicrophoneReader::Close()
{
    QThread* own = thread();
    // Read before the close is queued: the reader may go at any time after.
    const bool opened = m_bOpened;
    // Queued behind the opening: the device is closed on its own thread.
    QMetaObject::invokeMethod(this, [this] {
        const auto children = findChildren<QObject*>(QString(), Qt::FindDirectChildrenOnly);
        qDeleteAll(children);
        m_pDevice = nullptr;
        thread()->quit();
    });
    // Gone now, so that nothing waits for an event loop that may not turn
    // again (the recording often ends with the program).
    if (own->wait(kCloseMs)) {
        delete own;
        return;
    }
    // A busy sound server takes seconds to open or close a stream, one that
    // never tells it is ready for ever: nothing is lost, and the device is
    // closed on its thread as soon as it is open.
    if (opened)
        qInfo() << "Microphone: the device is still closing; it is left to end on its own";
    else
        qInfo() << "Microphone: the device is still opening; it is closed once open";
}
