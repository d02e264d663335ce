#pragma once

#include "base/message_sink.h"
#include "base/result.h"

#include <QDialog>
#include <QHash>
#include <QSet>
#include <QVariant>

class CConfigImage;
class QPushButton;

// The skeleton every settings page shares: its title and save button, the opening step (fitting the
// window to the screen, the page's first choices, the table into the form), the save flow (the
// question, the core save, its messages) and the question whether to save changed input on closing.
// No button of a page is pressed by Enter: Enter in a field would otherwise press the first button of
// the page, which may record or save what the field does not own.
class CSettingsDialog : public QDialog
{
    Q_OBJECT

public:
    // Esc and the close box end here: changed input is offered for saving first, and the page stays
    // open on Cancel or when the save fails.
    void reject() override;

protected:
    CSettingsDialog(CConfigImage& image, const QString& title, const QString& saveCaption, QWidget* parent);

    CConfigImage& Image() const { return m_image; }
    // The page places the button in its layout.
    QPushButton* SaveButton() const { return m_save; }
    // The end of the page's constructor, once every control is built.
    void OpenPage();
    // A control that chooses what the page shows (a keyboard, a communicator) rather than holding a
    // value of its own; changing it is no change to save.
    void MarkAsChooser(const QWidget* control);
    // The values the controls now show are the unchanged ones: those of all controls, or of the ones
    // given (the part of the page just shown afresh).
    void TakeShownValues();
    void TakeShownValues(const QList<QWidget*>& controls);

private:
    // What the page chooses before its table is read, such as the first item of a list.
    virtual void ChooseFirstItems() {}
    // Reads the table into the form and shows what the reading ended with.
    virtual void LoadTable() = 0;
    // Whether the form holds something to save, and the warning when not; without it nothing is asked.
    virtual CResult CheckSavable() const { return {}; }
    virtual CResult SaveForm() = 0;
    void OnSave();
    // Saves the form and shows the messages; true when the save succeeded.
    bool SaveShown();
    bool HasChanges() const;
    // Whether the page may close: unchanged, not to be saved, or saved now.
    bool MayClose();

    CConfigImage& m_image;
    QPushButton* m_save = nullptr;
    QSet<const QWidget*> m_choosers;
    QHash<const QWidget*, QVariant> m_shownValues;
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
