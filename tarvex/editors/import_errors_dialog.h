#pragma once

#include <QDialog>
#include <QStringList>

// "导入失败": why an import changed nothing, one message per line of a list, as many as there are.
class CImportErrorsDialog : public QDialog
{
    Q_OBJECT

public:
    CImportErrorsDialog(const QStringList& errors, QWidget* parent = nullptr);
};
