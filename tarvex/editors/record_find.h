#pragma once

#include <QString>

struct DeviceRecord;

// What a find field asks for: a record matches by its number (when the text is a number) or by a name
// that holds the text, whatever the case of its letters. An empty text matches everything.
class CRecordFind
{
public:
    explicit CRecordFind(const QString& text);

    bool IsEmpty() const { return m_text.isEmpty(); }
    bool Matches(int number, const QString& name) const;
    // A device of the tree also matches by the name of any of its zones, so a zone is found through the
    // device that holds it.
    bool MatchesDevice(const DeviceRecord& device) const;

private:
    QString m_text;
    int m_number = -1;
};
