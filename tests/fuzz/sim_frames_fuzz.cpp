// The panel simulator's frame parser, fed as the serial line feeds it (in chunks) or as single datagrams.
// Whatever comes, it takes no more frames than the bytes can hold, changes its memory only for a frame it
// took, counts every datagram once, and after any garbage takes the next valid frame.

#include "fuzz_check.h"
#include "panel_simulator.h"
#include "transfer/panel_frames.h"

#include <QCoreApplication>

#include <fuzzer/FuzzedDataProvider.h>

namespace {

constexpr int MinWriteFrame = 16;
constexpr int AckLength = 5;
constexpr int MaxWriteFrame = 143;
constexpr quint16 SenderPort = 4018;
const QByteArray GuardCode("123456");
constexpr quint32 Sender = 0x7F000001; // 127.0.0.1

SimulatorBehaviour Behaviour(bool messageEveryFrame)
{
    SimulatorBehaviour behaviour;
    behaviour.guardCode = GuardCode;
    if (messageEveryFrame)
        behaviour.messageFrames.Parse(QStringLiteral("all"));
    return behaviour;
}

QByteArray Bytes(FuzzedDataProvider& input, size_t count)
{
    const std::vector<char> bytes = input.ConsumeBytes<char>(count);
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

bool MemoryUntouched(const CPanelSimulator& simulator)
{
    static const QByteArray untouched(CPanelSimulator::MemorySize, char(0xFF));
    return simulator.Memory() == untouched;
}

// A valid frame at the end proves the parser found its way back: it lands where it says.
void CheckTakesValidFrame(CPanelSimulator& simulator, const QByteArray& frame, quint32 address, const QByteArray& data,
                          bool datagram)
{
    const int before = simulator.GoodFrames();
    if (datagram)
        simulator.TakeDatagram(frame, Sender, SenderPort);
    else
        simulator.TakeLineBytes(frame);
    FUZZ_CHECK(simulator.GoodFrames() == before + 1);
    FUZZ_CHECK(simulator.Memory().mid(address, data.size()) == data);
    FUZZ_CHECK(simulator.Memory().size() == CPanelSimulator::MemorySize);
}

void FuzzLine(FuzzedDataProvider& input, CPanelSimulator& simulator)
{
    const size_t chunk = input.ConsumeIntegralInRange<size_t>(1, 256);
    qsizetype fed = 0;
    while (input.remaining_bytes() > 0) {
        const QByteArray bytes = Bytes(input, chunk);
        simulator.TakeLineBytes(bytes);
        fed += bytes.size();
    }
    FUZZ_CHECK(qsizetype(simulator.GoodFrames()) * MinWriteFrame + qsizetype(simulator.Acknowledgements()) * AckLength
               <= fed);
    FUZZ_CHECK(simulator.BadFrames() <= fed);
    FUZZ_CHECK(simulator.GoodFrames() > 0 || MemoryUntouched(simulator));
    // No header waits for more than the longest frame, so this much filler settles whatever came before.
    simulator.TakeLineBytes(QByteArray(MaxWriteFrame, '\0'));
    const QByteArray data(16, char(0x5A));
    CheckTakesValidFrame(simulator, PanelFrames::WriteFrame(GuardCode, 0x1000, data), 0x1000, data, false);
}

void FuzzDatagrams(FuzzedDataProvider& input, CPanelSimulator& simulator)
{
    while (input.remaining_bytes() > 0) {
        const QByteArray datagram = Bytes(input, input.ConsumeIntegralInRange<size_t>(0, 200));
        const int counted = simulator.GoodFrames() + simulator.BadFrames() + simulator.Acknowledgements();
        const QByteArray memory = simulator.Memory();
        const int good = simulator.GoodFrames();
        simulator.TakeDatagram(datagram, Sender, SenderPort);
        FUZZ_CHECK(simulator.GoodFrames() + simulator.BadFrames() + simulator.Acknowledgements() == counted + 1);
        FUZZ_CHECK(simulator.GoodFrames() > good || simulator.Memory() == memory);
    }
    const QByteArray data(16, char(0xA5));
    const QByteArray envelope = PanelFrames::Envelope(QByteArray("\x7F\x00\x00\x01", 4));
    const QByteArray datagram = PanelFrames::UdpForm(envelope, PanelFrames::WriteFrame(GuardCode, 0x2000, data));
    CheckTakesValidFrame(simulator, datagram, 0x2000, data, true);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    SilenceQtMessages();
    static QCoreApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const bool datagrams = input.ConsumeBool();
    CPanelSimulator simulator(Behaviour(input.ConsumeBool()));
    if (datagrams)
        FuzzDatagrams(input, simulator);
    else
        FuzzLine(input, simulator);
    return 0;
}
