// The keyboard's device list text as tb_KeyBoard holds it. Any text reads as a set of devices that
// writes back as a list reading as the same set; every plain number below 128 followed by a full stop is
// in the set, and no device is in it whose number the text does not hold.

#include "fuzz_check.h"
#include "settings/keyboard_settings.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

bool IsPlainNumber(const QString& piece)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,3}$"));
    return digits.match(piece.trimmed()).hasMatch();
}

void CheckListedNumbersAreRead(const QString& text, const DeviceFlags& flags)
{
    QStringList pieces = text.split(u'.');
    pieces.removeLast();
    for (const QString& piece : pieces) {
        if (IsPlainNumber(piece) && piece.trimmed().toInt() < KeyboardDevices)
            FUZZ_CHECK(flags[piece.trimmed().toInt()]);
    }
}

void CheckNoDeviceInvented(const QString& text, const DeviceFlags& flags)
{
    for (int d = 1; d < KeyboardDevices; ++d)
        FUZZ_CHECK(!flags[d] || text.contains(QString::number(d)));
    FUZZ_CHECK(!flags[0] || text.contains(u'.'));
}

void CheckRoundTrip(const DeviceFlags& flags)
{
    const QString written = DeviceListText(flags);
    FUZZ_CHECK(ReadDeviceList(written) == flags);
    FUZZ_CHECK(DeviceListText(ReadDeviceList(written)) == written);
}

DeviceFlags FlagsOfBits(const uint8_t* data, size_t size)
{
    DeviceFlags flags{};
    for (int d = 0; d < KeyboardDevices && size_t(d / 8) < size; ++d)
        flags[d] = (data[d / 8] >> (d % 8)) & 1;
    return flags;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const DeviceFlags flags = ReadDeviceList(text);
    CheckListedNumbersAreRead(text, flags);
    CheckNoDeviceInvented(text, flags);
    CheckRoundTrip(flags);
    CheckRoundTrip(FlagsOfBits(data, size));
    return 0;
}
