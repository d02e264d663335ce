#include "image/memory_map.h"

#include <algorithm>
#include <string_view>

namespace {

// The panel reads the same text as its boot text, so it is kept exactly as the panel expects it: entries
// "NAME:address,count1,count2,size." in address order, no spaces, no leading zeros.
constexpr char MapText[] =
    "P-PWS:4000,1,1,6."
    "P-PWP:4010,16,1,6."
    "P-PWU:4100,16,8,6."
    "P-AL8X:4800,1,384,6."
    "ALARM-TIME:7200,16,1,2."
    "EXIT-TIME:7232,16,1,2."
    "ENTER-TIME:7264,16,1,2."
    "FOLLOW-ALARM:7296,16,1,1."
    "FOLLOW-OPT:7350,16,1,1."
    "ZDSB-KEYPAD:7400,16,384,1."
    "ZDSB-ATTR:13600,1,384,1."
    "TEL-NUM:14000,1,11,15."
    "TEL-RING-NUM:14200,1,1,1."
    "TEL-ARM-REPORT:14201,1,1,1."
    "TEL-TEST-TIME:14202,1,1,2."
    "TEL-ALARM-ID:14204,1,1,2."
    "TEL-ALARM-ATTR:14206,1,1,1."
    "TEL-ARM-ATTR:14207,1,1,1."
    "TEL-RES-EN:14208,1,1,1."
    "MOB-NUM:14300,1,8,15."
    "MOB-TEST-TIME:14420,1,1,2."
    "MOB-RES-EN:14422,1,1,1."
    "MOB-ARM-REPORT:14423,1,1,1."
    "IP-ADDR:14500,1,1,4."
    "GATE-ADDR:14504,1,1,4."
    "UDP-S-PORT:14508,1,6,2."
    "UDP-D-PORT:14520,1,6,2."
    "CENTER-IP-ADDR:14532,1,6,4."
    "IP-MASK:14556,1,1,4."
    "COMM-ADDR:14560,1,3,1."
    "IP-CEN-SPEC:14563,1,6,1."
    "RS232-SPEC:14569,1,1,1."
    "PRN-ENABLE:14580,1,1,1."
    "PRN-ALARM-EN:14582,1,1,1."
    "PRN-TRL-EN:14583,1,1,1."
    "PRN-OPT-EN:14584,1,1,1."
    "PRN-TEST-TIME:14585,1,1,2."
    "PWU-DISARM-EN:14587,16,8,1."
    "BAT-TRL-EN:14800,1,1,1."
    "ALARM-RECORD:15000,1,500,9."
    "OPT-RECORD:20000,1,500,9."
    "ZONE-NAME:25000,1,3072,16."
    "ZDSB-NAME:75000,1,384,16."
    "ZONE-SORT:81200,1,3072,1."
    "ZONE-LD:84500,8,3072,3."
    "LD-ATTR:159000,8,3072,1."
    "LD-TIME:234000,8,3072,2."
    "LD-DISP:284000,8,384,2."
    "LD-DISP-ATTR:293500,8,384,1."
    "LD-BEEP-TIME:296600,8,384,2."
    "AUDIO-ZONE:302800,1,3072,1."
    "IP-EQU-TIME:305900,1,128,2."
    "IC-GROUP:306200,1,32,4.";

static_assert(sizeof(MapText) == 1266, "the boot text is the 1265-character map and its zero byte");

// The decimal number at the start of text, or 0 when it does not start with a digit.
quint32 DecimalAt(std::string_view text)
{
    quint32 value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            break;
        value = value * 10 + quint32(c - '0');
    }
    return value;
}

// The text after the n-th comma of an entry, or nothing when the entry has fewer commas.
std::string_view AfterComma(std::string_view entry, int n)
{
    std::size_t position = 0;
    for (int found = 0; found < n; ++found) {
        position = entry.find(',', position);
        if (position == std::string_view::npos)
            return {};
        ++position;
    }
    return entry.substr(position);
}

// Reads the entry as the panel does: the address right after the looked-up name and the colon, then
// the numbers after the commas, with the row count and the size cut to 8 bits.
MemoryRegion ReadEntry(std::string_view entry, std::size_t nameLength)
{
    MemoryRegion region;
    region.name = QString::fromLatin1(entry.substr(0, entry.find(':')));
    const std::string_view numbers = entry.substr(std::min(nameLength + 1, entry.size()));
    region.address = DecimalAt(numbers);
    region.count1 = quint8(DecimalAt(AfterComma(numbers, 1)));
    region.count2 = DecimalAt(AfterComma(numbers, 2));
    region.size = quint8(DecimalAt(AfterComma(numbers, 3)));
    return region;
}

} // namespace

bool CMemoryMap::Find(const QString& name, MemoryRegion& region)
{
    if (name.isEmpty())
        return false;
    const QByteArray key = name.toLatin1();
    const std::string_view wanted(key.constData(), std::size_t(key.size()));
    std::string_view rest(MapText, sizeof(MapText) - 1);
    while (!rest.empty()) {
        const std::size_t end = rest.find('.');
        const std::string_view entry = rest.substr(0, end);
        if (entry.starts_with(wanted)) {
            region = ReadEntry(entry, wanted.size());
            return true;
        }
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
    return false;
}

const char* CMemoryMap::Text()
{
    return MapText;
}

QByteArray CMemoryMap::BootText()
{
    return QByteArray(MapText, sizeof(MapText));
}
