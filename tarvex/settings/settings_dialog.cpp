#include "settings/settings_dialog.h"

#include "widgets/dialog_kit.h"

#include <QPushButton>

CSettingsDialog::CSettingsDialog(CConfigImage& image, const QString& title, const QString& saveCaption,
                                 QWidget* parent)
    : QDialog(parent), m_image(image), m_save(new QPushButton(saveCaption))
{
    setWindowTitle(title);
    connect(m_save, &QPushButton::clicked, this, &CSettingsDialog::OnSave);
}

void CSettingsDialog::OpenPage()
{
    DialogKit::FitToScreen(this);
    ChooseFirstItems();
    LoadTable();
}

void CSettingsDialog::OnSave()
{
    if (CanSave() && AskQuestion(QStringLiteral("确定要保存吗？")))
        ShowMessages(SaveForm());
}
