/*
 * Joins four line edits into one address input. SetAddress and Address convert between the signed
 * number and the fields, while typing moves the focus along: a third digit or a full stop leads to
 * FocusNext. The constructor fills m_fields, on which the other methods rely.
 */
#include "widgets/ipv4_edit.h"

#include "base/ipv4_address.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

CIpv4Edit::CIpv4Edit(QWidget* parent) : QFrame(parent)
{
    setProperty("kalvoKeepFont", true);
    // With every property marked as set, the font no longer follows changes to a parent's font.
    QFont own = font();
    own.setResolveMask(QFont::AllPropertiesResolved);
    setFont(own);
    setFrameShape(QFrame::StyledPanel);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 0, 2, 0);
    row->setSpacing(0);
    // Accepts an empty field and 0 to 255, leading zeros included: after "25" a 6 is refused,
    // while "007" is taken and read as 7.
    const QRegularExpression part(QStringLiteral("([01]?[0-9]?[0-9]|2[0-4][0-9]|25[0-5])?"));
    for (int n = 0; n < 4; ++n) {
        if (n > 0)
            row->addWidget(new QLabel(QStringLiteral(".")));
        auto* field = new QLineEdit;
        field->setFrame(false);
        field->setMaxLength(3);
        field->setAlignment(Qt::AlignCenter);
        field->setValidator(new QRegularExpressionValidator(part, field));
        field->installEventFilter(this);
        // textEdited reports only the user's editing, so SetAddress can fill in three digits
        // without moving the focus.
        connect(field, &QLineEdit::textEdited, this, [this, n](const QString& text) {
            if (text.size() == 3)
                FocusNext(n);
        });
        row->addWidget(field);
        m_fields[n] = field;
    }
    setFocusProxy(m_fields[0]);
    SetCaption(QString());
}

void CIpv4Edit::SetCaption(const QString& caption)
{
    setAccessibleName(caption);
    for (int n = 0; n < 4; ++n) {
        const QString part = QStringLiteral("第%1段").arg(n + 1);
        m_fields[n]->setAccessibleName(caption.isEmpty() ? part : caption + u' ' + part);
    }
}

void CIpv4Edit::SetAddress(qint32 address)
{
    const auto parts = Ipv4::Parts(address);
    for (int n = 0; n < 4; ++n)
        m_fields[n]->setText(QString::number(parts[n]));
}

qint32 CIpv4Edit::Address() const
{
    std::array<int, 4> parts{};
    // An empty field converts to 0, so 10, blank, blank, 5 gives the parts 10, 0, 0, 5.
    for (int n = 0; n < 4; ++n)
        parts[n] = m_fields[n]->text().toInt();
    return Ipv4::FromParts(parts);
}

void CIpv4Edit::Clear()
{
    for (QLineEdit* field : m_fields)
        field->clear();
}

// A full stop moves on from a field that holds digits, as in the address inputs installers know; after
// three digits the input has moved on already and the full stop is swallowed.
bool CIpv4Edit::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->text() == QStringLiteral(".")) {
        for (int n = 0; n < 4; ++n) {
            if (watched == m_fields[n] && !m_fields[n]->text().isEmpty())
                FocusNext(n);
        }
        // An empty field swallows the full stop too and keeps the focus.
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

void CIpv4Edit::FocusNext(int n)
{
    if (n + 1 < 4) {
        m_fields[n + 1]->setFocus();
        m_fields[n + 1]->selectAll();
    }
}
