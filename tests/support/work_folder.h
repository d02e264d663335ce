#pragma once

#include <QDir>
#include <QString>
#include <QTemporaryDir>

// A fresh temporary folder made the working directory for the lifetime of the object, with DB/ inside,
// as the program folder is laid out.
class CWorkFolder
{
public:
    CWorkFolder() : m_previous(QDir::currentPath())
    {
        QDir::setCurrent(m_dir.path());
        QDir().mkpath(QStringLiteral("DB"));
    }
    ~CWorkFolder() { QDir::setCurrent(m_previous); }

    QString Path() const { return m_dir.path(); }
    QString File(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QString m_previous;
};
