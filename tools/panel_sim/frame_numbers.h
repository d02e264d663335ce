#pragma once

#include <QString>

#include <set>

// A set of frame numbers given as "3,5-9" or "all", counting from 1.
class CFrameNumbers
{
public:
    // False when the text is not such a list.
    bool Parse(const QString& text);
    bool Contains(int number) const { return m_all || m_numbers.count(number) > 0; }

private:
    bool m_all = false;
    std::set<int> m_numbers;
};
