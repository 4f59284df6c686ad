#pragma once

#include <QAudioDeviceInfo>
#include <QAudioFormat>
#include <QByteArray>
#include <QObject>

#include <atomic>
#include <functional>

class QIODevice;
class QThread;

// Reads a microphone on a thread of its own and hands its sound over in
// pieces (Piece, to be taken on the receiver's thread). Qt's PulseAudio
// input waits for its stream without end when the sound server never tells
// it is ready: that wait holds the reader's thread only, never the caller's.
class MicrophoneReader : public QObject
{
    Q_OBJECT

public:
    // Opens a device on the reader's thread and gives what it reads, or
    // null when it cannot be read; what it makes is a child of `owner`.
    using Opener = std::function<QIODevice*(QObject* owner)>;

    // Opens `device` in `format` through Qt Multimedia.
    static Opener DeviceOpener(const QAudioDeviceInfo& device, const QAudioFormat& format);
    // Starts reading with `open`. Ends with Close(), never with delete.
    static MicrophoneReader* Open(Opener open);
    // Stops reading; the reader and its thread go once the device is closed.
    // Waits for that a short while at most: a device still opening is closed
    // once open, on its own.
    void Close();

signals:
    void Piece(const QByteArray& samples);

private:
    explicit MicrophoneReader(Opener open);
    void Read();

    Opener m_fnOpen;
    QIODevice* m_pDevice = nullptr;
    std::atomic<bool> m_bOpened { false }; // the opening ended, with a device or not
};
