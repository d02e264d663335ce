/*
 * Gives the editors their frame: a derived dialog puts its rows into Form and then calls EndForm,
 * and accept lets the outcome of Confirm decide whether the dialog closes.
 */
#include "editors/editor_dialog.h"

#include "base/message_sink.h"
#include "widgets/dialog_kit.h"

#include <QGridLayout>

CEditorDialog::CEditorDialog(const QString& title, QWidget* parent) : QDialog(parent), m_form(new QGridLayout(this))
{
    setWindowTitle(title);
}

void CEditorDialog::EndForm()
{
    DialogKit::AddOkCancel(this, m_form);
    DialogKit::FitToScreen(this);
}

void CEditorDialog::accept()
{
    const EditConfirmation confirmed = Confirm();
    ShowMessages(confirmed.result);
    switch (confirmed.outcome) {
    case EditConfirmation::Accepted:
        // The base class closes the dialog; calling accept here would run Confirm again.
        QDialog::accept();
        break;
    case EditConfirmation::Cancelled:
        reject();
        break;
    case EditConfirmation::StayOpen:
        break;
    }
}
