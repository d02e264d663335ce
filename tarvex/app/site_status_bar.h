#pragma once

#include <QStatusBar>

class CConfigStore;
class QLabel;

// The main window's status bar: the open site (name and folder), whether its database loaded, the last
// write (target, time, result) and whether the panel of that write matches the installation.
class CSiteStatusBar : public QStatusBar
{
    Q_OBJECT

public:
    CSiteStatusBar(const CConfigStore& store, const QString& imagePath, QWidget* parent = nullptr);

    void SetDatabaseLoaded(bool loaded);
    // Shows everything anew once the events being handled are done, so a burst of changes costs one
    // assembly of the image.
    void Refresh();

    QString SiteText() const;
    QString DatabaseText() const;
    QString LastWriteText() const;
    QString MatchText() const;

private:
    QLabel* AddPart(const QString& name);
    void ShowNow();

    const CConfigStore& m_store;
    QString m_imagePath;
    bool m_loaded = false;
    bool m_refreshQueued = false;
    QLabel* m_site = nullptr;
    QLabel* m_database = nullptr;
    QLabel* m_lastWrite = nullptr;
    QLabel* m_match = nullptr;
};
