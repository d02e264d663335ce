#pragma once

#include "editors/editor_common.h"

#include <QDialog>

#include <utility>

class QGridLayout;

// What the record editors ("设备信息", "防区信息", "联动信息") share: a form of captioned rows above
// "确定" and "取消"; 确定 runs the core edit's Confirm on the form's input, shows what it ended with and
// then closes or stays open as it says.
class CEditorDialog : public QDialog
{
    Q_OBJECT

public:
    // After a confirmed add: the new record's position in its owner's list.
    virtual int InsertedPosition() const = 0;

public slots:
    void accept() override;

protected:
    CEditorDialog(const QString& title, QWidget* parent);

    // The grid the form's rows go to; EndForm adds 确定 and 取消 below them and sizes the dialog.
    QGridLayout* Form() const { return m_form; }
    void EndForm();
    virtual EditConfirmation Confirm() = 0;

private:
    QGridLayout* m_form;
};

// An editor dialog around its core edit, which it makes from editArgs: 确定 confirms the form's input
// with it.
template <typename Edit, typename Input>
class CRecordEditorDialog : public CEditorDialog
{
public:
    int InsertedPosition() const override { return m_edit.InsertedPosition(); }

protected:
    template <typename... EditArgs>
    CRecordEditorDialog(const QString& title, QWidget* parent, EditArgs&&... editArgs)
        : CEditorDialog(title, parent), m_edit(std::forward<EditArgs>(editArgs)...)
    {
    }

    // What the form's controls hold now.
    virtual Input FormInput() const = 0;

    Edit m_edit;

private:
    EditConfirmation Confirm() final { return m_edit.Confirm(FormInput()); }
};
