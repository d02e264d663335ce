#pragma once

#include <QFrame>

#include <array>

class QLineEdit;

// An IPv4 address input of four fields; it hands over and takes the address in the table's signed
// 32-bit form, and a blank input hands over 0. It keeps its own font when the window is fitted to the
// screen, as address inputs do.
class CIpv4Edit : public QFrame
{
    Q_OBJECT

public:
    explicit CIpv4Edit(QWidget* parent = nullptr);

    void SetAddress(qint32 address);
    qint32 Address() const;
    void Clear();
    // Names the input and each of its fields after the caption, so a screen reader on a field still
    // says which address it belongs to.
    void SetCaption(const QString& caption);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FocusNext(int n);

    std::array<QLineEdit*, 4> m_fields{};
};
