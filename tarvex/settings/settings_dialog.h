#pragma once

#include "base/message_sink.h"
#include "base/result.h"

#include <QDialog>

class CConfigImage;
class QPushButton;

// The skeleton every settings page shares: its title and save button, the opening step (fitting the
// window to the screen, the page's first choices, the table into the form) and the save flow (the
// question, the core save, its messages).
class CSettingsDialog : public QDialog
{
    Q_OBJECT

protected:
    CSettingsDialog(CConfigImage& image, const QString& title, const QString& saveCaption, QWidget* parent);

    CConfigImage& Image() const { return m_image; }
    // The page places the button in its layout.
    QPushButton* SaveButton() const { return m_save; }
    // The end of the page's constructor, once every control is built.
    void OpenPage();

private:
    // What the page chooses before its table is read, such as the first item of a list.
    virtual void ChooseFirstItems() {}
    // Reads the table into the form and shows what the reading ended with.
    virtual void LoadTable() = 0;
    // Whether the form holds something to save; without it nothing is asked.
    virtual bool CanSave() const { return true; }
    virtual CResult SaveForm() = 0;
    void OnSave();

    CConfigImage& m_image;
    QPushButton* m_save = nullptr;
};

// A page whose whole form is one core form: Form is read by load and saved by save.
template <class Form>
class CFormSettingsDialog : public CSettingsDialog
{
protected:
    using LoadFunction = CResult (*)(Form&);
    using SaveFunction = CResult (*)(const Form&, CConfigImage&);

    CFormSettingsDialog(CConfigImage& image, const QString& title, const QString& saveCaption, LoadFunction load,
                        SaveFunction save, QWidget* parent)
        : CSettingsDialog(image, title, saveCaption, parent), m_load(load), m_saveForm(save)
    {
    }

private:
    virtual void ShowForm(const Form& form) = 0;
    virtual Form ReadForm() const = 0;

    void LoadTable() final
    {
        Form form;
        const CResult loaded = m_load(form);
        ShowMessages(loaded);
        if (loaded)
            ShowForm(form);
    }
    CResult SaveForm() final { return m_saveForm(ReadForm(), Image()); }

    LoadFunction m_load;
    SaveFunction m_saveForm;
};
