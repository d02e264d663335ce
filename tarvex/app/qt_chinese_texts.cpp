/*
 * Two separate steps set Qt up for Chinese: one puts a time locale into the environment, the other
 * installs two translators that the application owns.
 */
#include "app/qt_chinese_texts.h"

#include <QCoreApplication>
#include <QHash>
#include <QLibraryInfo>
#include <QTranslator>

namespace {

// The kinds of entries Qt's file dialog names, which qtbase_zh_CN does not translate.
class CFileKindTexts : public QTranslator
{
public:
    using QTranslator::QTranslator;

    // No file is loaded into this translator, so the base class would report it empty; its texts
    // are in the table of translate.
    bool isEmpty() const override { return false; }

    QString translate(const char* context, const char* sourceText, const char* disambiguation, int n) const override
    {
        Q_UNUSED(disambiguation)
        Q_UNUSED(n)
        static const QHash<QByteArray, QString> kinds{
            {"Folder", QStringLiteral("文件夹")},     {"File", QStringLiteral("文件")},
            {"%1 File", QStringLiteral("%1 文件")},   {"Drive", QStringLiteral("驱动器")},
            {"Shortcut", QStringLiteral("快捷方式")}, {"Alias", QStringLiteral("替身")},
        };
        // Qt asks the translator installed last first, and a null string passes the question on,
        // so texts of other contexts are left to the other translators.
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0)
            return {};
        return kinds.value(QByteArray(sourceText));
    }
};

} // namespace

bool InstallQtChineseTexts(QCoreApplication& application)
{
    QCoreApplication::installTranslator(new CFileKindTexts(&application));
    auto* translator = new QTranslator(&application);
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        || !QCoreApplication::installTranslator(translator)) {
        // The file kinds installed above stay in place even when false is returned.
        delete translator;
        return false;
    }
    return true;
}

void ChooseChineseDates()
{
    if (qEnvironmentVariableIsEmpty("LC_ALL"))
        qputenv("LC_TIME", "zh_CN.UTF-8");
}
