/*
 * Turns the text of a find field into a test on records: the constructor trims it and reads a
 * number from it, and the match methods compare both.
 */
#include "editors/record_find.h"

#include "store/config_store.h"

CRecordFind::CRecordFind(const QString& text) : m_text(text.trimmed())
{
    bool isNumber = false;
    const int number = m_text.toInt(&isNumber);
    // "007" finds number 7, while "-5" is searched for as text only.
    if (isNumber && number >= 0)
        m_number = number;
}

bool CRecordFind::Matches(int number, const QString& name) const
{
    return m_text.isEmpty() || number == m_number || name.contains(m_text, Qt::CaseInsensitive);
}

bool CRecordFind::MatchesDevice(const DeviceRecord& device) const
{
    if (Matches(device.TerID, device.TerName))
        return true;
    for (const auto& zone : device.zones)
        if (zone->ZoneName.contains(m_text, Qt::CaseInsensitive))
            return true;
    return false;
}
