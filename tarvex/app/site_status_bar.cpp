/*
 * Shows four labels that are always rewritten together. SetDatabaseLoaded() and Refresh() only
 * queue ShowNow() on the event loop, so the labels stay blank until the first pass and the getters
 * return the previous texts until the next one.
 */
#include "app/site_status_bar.h"

#include "app/site_status.h"
#include "assembly/image_assembly.h"
#include "transfer/panel_changes.h"

#include <QDir>
#include <QLabel>
#include <QTimer>

CSiteStatusBar::CSiteStatusBar(const CConfigStore& store, const QString& imagePath, QWidget* parent)
    : QStatusBar(parent), m_store(store), m_imagePath(imagePath)
{
    setObjectName(QStringLiteral("siteStatusBar"));
    setSizeGripEnabled(false);
    m_site = AddPart(QStringLiteral("工程"));
    m_database = AddPart(QStringLiteral("数据库"));
    m_lastWrite = AddPart(QStringLiteral("最近写入"));
    m_match = AddPart(QStringLiteral("主机状态"));
}

QLabel* CSiteStatusBar::AddPart(const QString& name)
{
    auto* label = new QLabel(this);
    label->setAccessibleName(name);
    addWidget(label);
    return label;
}

void CSiteStatusBar::SetDatabaseLoaded(bool loaded)
{
    m_loaded = loaded;
    Refresh();
}

void CSiteStatusBar::Refresh()
{
    if (m_refreshQueued)
        return;
    m_refreshQueued = true;
    // With this as the context object, the call is dropped if the bar is destroyed first.
    QTimer::singleShot(0, this, &CSiteStatusBar::ShowNow);
}

void CSiteStatusBar::ShowNow()
{
    // Cleared before the work, so a Refresh() called during it queues another pass.
    m_refreshQueued = false;
    // The open site is the process's working folder.
    const QString folder = QDir::currentPath();
    m_site->setText(QStringLiteral("%1（%2）").arg(SiteStatus::SiteName(folder), QDir::toNativeSeparators(folder)));
    m_database->setText(SiteStatus::DatabaseText(m_loaded));
    const std::optional<WriteHistory::Entry> last = SiteStatus::LastWrite();
    m_lastWrite->setText(SiteStatus::LastWriteText(last));
    QByteArray image;
    // The tests run from cheap to costly: without a write or a database no image is assembled, and
    // last is known to be set when its target is read below.
    const bool assembled = last && m_loaded && AssembledImage(m_store, m_imagePath, image).Ok();
    m_match->setText(assembled ? SiteStatus::MatchText(image, last->target) : QString());
}

QString CSiteStatusBar::SiteText() const
{
    return m_site->text();
}

QString CSiteStatusBar::DatabaseText() const
{
    return m_database->text();
}

QString CSiteStatusBar::LastWriteText() const
{
    return m_lastWrite->text();
}

QString CSiteStatusBar::MatchText() const
{
    return m_match->text();
}
