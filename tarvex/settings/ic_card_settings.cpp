#include "settings/ic_card_settings.h"

#include "image/config_image.h"
#include "store/config_database.h"

#include <QSqlQuery>

namespace {

void ReadRow(const QSqlQuery& q, IcCardForm& form)
{
    for (int n = 1; n <= IcCardGroupCount; ++n) {
        form.starts[n - 1] = QString::number(CConfigDatabase::ColumnInt(q, NumberedColumn("Start", n)));
        form.ends[n - 1] = QString::number(CConfigDatabase::ColumnInt(q, NumberedColumn("End", n)));
    }
}

bool GroupInRange(const QString& startText, const QString& endText)
{
    const int start = IcCardSettings::TableNumber(startText);
    const int end = IcCardSettings::TableNumber(endText);
    return start <= IcCardHighest && end <= IcCardHighest && start <= end;
}

bool WriteRegions(const IcCardForm& form, CConfigImage& image)
{
    bool ok = true;
    for (int g = 0; g < IcCardGroupCount; ++g)
        ok &= image.Write(Region::IcGroup, {0, g}, IcCardSettings::ImageValue(form.starts[g], form.ends[g]));
    return ok;
}

} // namespace

namespace IcCardSettings {

CResult Load(IcCardForm& form)
{
    return ReadFirstRow(QStringLiteral("SELECT * FROM tb_IcCard"), [&form](const QSqlQuery& q) { ReadRow(q, form); });
}

int TableNumber(const QString& text)
{
    return text.isEmpty() ? 1 : EditNumber(text);
}

int ImageNumber(const QString& text)
{
    return EditNumber(text);
}

int ImageValue(const QString& start, const QString& end)
{
    return ImageNumber(start) * 65536 + ImageNumber(end);
}

CResult Check(const IcCardForm& form)
{
    for (int g = 0; g < IcCardGroupCount; ++g)
        if (!GroupInRange(form.starts[g], form.ends[g]))
            return CResult::Failure(QStringLiteral("卡号范围为[1-2000]，且起始编号不能大于终止编号，请重新输入"));
    return {};
}

QList<SqlStatement> SaveStatements(const IcCardForm& form)
{
    QStringList assignments{QStringLiteral("Start1=?")};
    QVariantList values{TableNumber(form.starts[0])};
    for (int n = 2; n <= IcCardGroupCount; ++n) {
        assignments << NumberedColumn("Start", n) + QStringLiteral("=?") << NumberedColumn("End", n) + QStringLiteral("=?");
        values << TableNumber(form.starts[n - 1]) << TableNumber(form.ends[n - 1]);
    }
    return {
        {QStringLiteral("DELETE FROM tb_IcCard"), {}},
        {QStringLiteral("INSERT INTO tb_IcCard(Start1,End1) VALUES(?,?)"),
         {TableNumber(form.starts[0]), TableNumber(form.ends[0])}},
        {QStringLiteral("UPDATE tb_IcCard Set ") + assignments.join(u','), values},
    };
}

CResult WriteImage(const IcCardForm& form, CConfigImage& image)
{
    return WriteImageBatch(image, [&form](CConfigImage& img) { return WriteRegions(form, img); });
}

CResult Save(const IcCardForm& form, CConfigImage& image)
{
    CResult save = Check(form);
    if (!save || WriteTable(SaveStatements(form), save) == TableWrite::NotConnected)
        return save;
    return ReportSave(save.Add(WriteImage(form, image)));
}

} // namespace IcCardSettings
