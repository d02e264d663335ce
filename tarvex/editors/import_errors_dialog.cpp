/*
 * Shows the errors it is given as a list under a fixed heading, with a single button that closes
 * the dialog; the constructor does all the work and keeps no pointer to the controls.
 */
#include "editors/import_errors_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

CImportErrorsDialog::CImportErrorsDialog(const QStringList& errors, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("导入失败"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("没有导入任何内容，请改正以下错误后重新导入："), this));
    auto* list = new QListWidget(this);
    list->setAccessibleName(QStringLiteral("导入错误"));
    list->addItems(errors);
    list->setMinimumWidth(480);
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    // Without this the button would carry Qt's own caption for Ok.
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}
