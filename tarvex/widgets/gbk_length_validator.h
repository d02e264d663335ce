#pragma once

#include <QValidator>

// Keeps an edit's text within a number of GBK bytes, the way the panel stores names: typed or pasted
// text that does not fit is cut at the cursor, so a Chinese character that would need a seventeenth
// byte is not taken.
class CGbkLengthValidator : public QValidator
{
public:
    explicit CGbkLengthValidator(int maxBytes, QObject* parent = nullptr);

    State validate(QString& input, int& pos) const override;

private:
    int m_maxBytes;
};
