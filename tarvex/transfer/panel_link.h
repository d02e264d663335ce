#pragma once

#include "base/result.h"

#include <QByteArray>
#include <QObject>
#include <QString>

// One way to the panel for the write protocol: how frames go out (framed and paced for the far side),
// how answers come back, and under which key the copy of what the panel holds is kept. Answers are
// announced by BytesArrived (a byte stream, read with Read) or DatagramReceived (one message each),
// both delivered from the event loop, never from inside a call of the link.
class IPanelLink : public QObject
{
    Q_OBJECT

public:
    // The kinds a user chooses between in the write dialog and on the command line.
    enum class Kind { Serial, Udp, Tcp };
    enum class Framing { Stream, Datagram };
    // The rate of the panel's serial line.
    static constexpr int PanelBaudRate = 9600;

    using QObject::QObject;

    // Makes the link ready for a transfer whose far side runs at this line rate; the failure carries
    // the words the user sees.
    virtual CResult Open(int lineBaudRate) = 0;
    // Ends what Open began; a link the user started for several transfers stays started.
    virtual void Close() = 0;
    virtual Framing MessageFraming() const = 0;
    // A frame or acknowledgement as it goes on this link.
    virtual QByteArray Framed(const QByteArray& message) const = 0;
    // Hands bytes already framed to the link; false when the link could not take them.
    virtual bool Send(const QByteArray& bytes) = 0;
    // A stream link's bytes received and not read yet; a datagram link has none.
    virtual int Read(char* buffer, int maxCount) = 0;
    virtual int BytesWaiting() const = 0;
    // How long count bytes take to reach the panel over its serial line; 0 where no line paces them.
    virtual int LineTimeMs(int count) const = 0;
    // The target's name for the file of its panel copy.
    virtual QString PanelCopyKey() const = 0;

signals:
    void BytesArrived();
    void DatagramReceived(const QByteArray& datagram);
    // The far side ended the link while it was open.
    void LinkLost(const QString& text);
};
