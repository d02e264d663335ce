#pragma once

#include "app/recent_sites.h"
#include "site/site_folder.h"

#include <QDialog>

#include <vector>

class CKyListCtrl;
class QComboBox;
class QGridLayout;
class QLineEdit;
class QPlainTextEdit;

// The details of a site: for 新建工程 with its name, place and content, for 工程属性 the details alone.
class CSiteDetailsDialog : public QDialog
{
    Q_OBJECT

public:
    enum class Purpose { NewSite, Properties };

    CSiteDetailsDialog(Purpose purpose, const Site::Details& details, QWidget* parent = nullptr);

    Site::Details Details() const;
    // The new site's folder: its name within the place; empty before a name is typed.
    QString Folder() const;
    Site::Content Content() const;

private:
    void AddNewSiteRows(QGridLayout* grid);
    void ChoosePlace();

    QLineEdit* m_name = nullptr;
    QLineEdit* m_place = nullptr;
    QComboBox* m_content = nullptr;
    QLineEdit* m_customer = nullptr;
    QLineEdit* m_address = nullptr;
    QLineEdit* m_contact = nullptr;
    QLineEdit* m_phone = nullptr;
    QPlainTextEdit* m_notes = nullptr;
};

// What a start without a database offers instead of an empty window.
class CSiteChoiceDialog : public QDialog
{
    Q_OBJECT

public:
    enum class Choice { None, NewSite, OpenSite, ImportPackage, Recent };

    explicit CSiteChoiceDialog(QWidget* parent = nullptr);

    Choice Chosen() const { return m_choice; }
    // The recent site chosen with 打开所选工程.
    QString RecentFolder() const { return m_recentFolder; }

private:
    void Choose(Choice choice);
    void ChooseRecent();

    Choice m_choice = Choice::None;
    QString m_recentFolder;
    std::vector<RecentSites::Entry> m_recent;
    CKyListCtrl* m_list = nullptr;
};

// "写入记录": the site's write history, oldest first, to read only.
class CWriteHistoryWindow : public QDialog
{
    Q_OBJECT

public:
    explicit CWriteHistoryWindow(QWidget* parent = nullptr);

    const CKyListCtrl& List() const { return *m_list; }

private:
    CKyListCtrl* m_list = nullptr;
};

// Qt's own file dialog, the same on every platform and drivable by the tests: a folder, a package to
// open, or a package to write.
QString ChooseSiteFolder(QWidget* parent, const QString& caption);
QString ChoosePackage(QWidget* parent, bool forSaving);
