#include "widgets/gbk_length_validator.h"

#include "base/gbk_text.h"

CGbkLengthValidator::CGbkLengthValidator(int maxBytes, QObject* parent) : QValidator(parent), m_maxBytes(maxBytes)
{
}

QValidator::State CGbkLengthValidator::validate(QString& input, int& pos) const
{
    if (Gbk::ByteLength(input) <= m_maxBytes)
        return Acceptable;
    // The text before the cursor holds what was just typed or pasted; the text after it stays whole.
    const QString tail = input.mid(pos);
    const int room = m_maxBytes - Gbk::ByteLength(tail);
    if (room < 0)
        return Invalid;
    const QString head = Gbk::Truncate(input.left(pos), room);
    input = head + tail;
    pos = int(head.size());
    return Acceptable;
}
