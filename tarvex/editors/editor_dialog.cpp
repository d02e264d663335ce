#include "editors/editor_dialog.h"

#include "app/message_sink.h"
#include "editors/dialog_parts.h"

#include <QGridLayout>

CEditorDialog::CEditorDialog(const QString& title, QWidget* parent) : QDialog(parent), m_form(new QGridLayout(this))
{
    setWindowTitle(title);
}

void CEditorDialog::EndForm()
{
    DialogParts::AddOkCancel(this, m_form);
    DialogParts::FitToScreen(this);
}

void CEditorDialog::accept()
{
    const EditConfirmation confirmed = Confirm();
    ShowMessages(confirmed.result);
    switch (confirmed.outcome) {
    case EditConfirmation::Accepted:
        QDialog::accept();
        break;
    case EditConfirmation::Cancelled:
        reject();
        break;
    case EditConfirmation::StayOpen:
        break;
    }
}
