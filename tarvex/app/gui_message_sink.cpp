/*
 * Puts each message in a modal box and returns only when the box has closed. Warnings and news
 * share ShowBox and its single button; the questions build their own boxes and translate the
 * button pressed into a bool or a SaveAnswer.
 */
#include "app/gui_message_sink.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {

// The program's own captions, so the buttons are Chinese also where Qt's translation is not installed.
void CaptionButtons(QMessageBox& box)
{
    // button() returns null for a button the box was not given, as with Cancel in ShowBox, so both
    // are checked.
    if (QAbstractButton* ok = box.button(QMessageBox::Ok))
        ok->setText(QStringLiteral("确定"));
    if (QAbstractButton* cancel = box.button(QMessageBox::Cancel))
        cancel->setText(QStringLiteral("取消"));
}

void ShowBox(QMessageBox::Icon icon, const QString& text)
{
    QMessageBox box(icon, QStringLiteral("Tarvex"), text, QMessageBox::Ok, QApplication::activeWindow());
    CaptionButtons(box);
    box.exec();
}

} // namespace

void CGuiMessageSink::Warning(const QString& text)
{
    ShowBox(QMessageBox::Warning, text);
}

void CGuiMessageSink::Information(const QString& text)
{
    ShowBox(QMessageBox::Information, text);
}

bool CGuiMessageSink::Question(const QString& text)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("系统提示"), text,
                    QMessageBox::Ok | QMessageBox::Cancel, QApplication::activeWindow());
    CaptionButtons(box);
    // Pressing Escape or closing the box counts as Cancel and gives false.
    return box.exec() == QMessageBox::Ok;
}

SaveAnswer CGuiMessageSink::SaveQuestion(const QString& text)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("系统提示"), text,
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QApplication::activeWindow());
    box.button(QMessageBox::Save)->setText(QStringLiteral("保存"));
    box.button(QMessageBox::Discard)->setText(QStringLiteral("不保存"));
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("取消"));
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Save:
        return SaveAnswer::Save;
    case QMessageBox::Discard:
        return SaveAnswer::Discard;
    // Escape and the window's close button end up here too, through the escape button set above.
    default:
        return SaveAnswer::Cancel;
    }
}
