#include "app/gui_message_sink.h"

#include <QApplication>
#include <QMessageBox>

void CGuiMessageSink::Warning(const QString& text)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Tarvex"), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

bool CGuiMessageSink::Question(const QString& text)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("系统提示"), text,
                    QMessageBox::Ok | QMessageBox::Cancel, QApplication::activeWindow());
    return box.exec() == QMessageBox::Ok;
}
