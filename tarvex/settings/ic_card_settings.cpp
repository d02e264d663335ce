/*
 * Turns the typed card ranges into table values and image elements, and reads the table back into
 * text. Save is the main path: Check refuses a bad range before anything is written, the table
 * statements run next, and the image follows unless the database was not connected. Fields() ties
 * the columns to the form members, so reading and saving use the same pairs.
 */
#include "settings/ic_card_settings.h"

#include "image/config_image.h"
#include "store/config_database.h"

#include <QSqlQuery>

namespace {

void ReadRow(const QSqlQuery& q, IcCardForm& form)
{
    for (const IcCardSettings::GroupField& field : IcCardSettings::Fields()) {
        for (int g = 0; g < IcCardGroupCount; ++g)
            (form.*field.member)[g] = QString::number(CConfigDatabase::ColumnInt(q, field.Column(g)));
    }
}

bool GroupInRange(const QString& startText, const QString& endText)
{
    // Judges empty edits as the table does, as 1: an empty start with end 5 passes as 1 to 5, but
    // start 5 with an empty end fails.
    const int start = IcCardSettings::TableNumber(startText);
    const int end = IcCardSettings::TableNumber(endText);
    return start <= IcCardHighest && end <= IcCardHighest && start <= end;
}

bool WriteRegions(const IcCardForm& form, CConfigImage& image)
{
    // &= does not stop at a failed write: the remaining groups are still tried, and one failure
    // makes the result false.
    bool ok = true;
    for (int g = 0; g < IcCardGroupCount; ++g)
        ok &= image.Write(Region::IcGroup, {0, g}, IcCardSettings::ImageValue(form.starts[g], form.ends[g]));
    return ok;
}

} // namespace

namespace IcCardSettings {

const std::vector<GroupField>& Fields()
{
    static const std::vector<GroupField> fields{
        {"Start", Region::IcGroup, 0, 0, "起始编号", 4, &IcCardForm::starts},
        {"End", Region::IcGroup, 0, 2, "终止编号", 4, &IcCardForm::ends},
    };
    return fields;
}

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
    // 1 and 100 give 65636. The highest pair Check lets through, 2000 and 2000, gives 131074000,
    // which fits a 32-bit int. An empty start with end 5 gives 5, although the table then holds 1
    // and 5.
    return ImageNumber(start) * 65536 + ImageNumber(end);
}

CResult Check(const IcCardForm& form)
{
    for (int g = 0; g < IcCardGroupCount; ++g)
        if (!GroupInRange(form.starts[g], form.ends[g]))
            return CResult::Failure(QStringLiteral("卡号范围为[1-2000]，且起始编号不能大于终止编号，请重新输入"));
    return {};
}

// The first group's row is inserted and every group then set, the first one's start again.
QList<SqlStatement> SaveStatements(const IcCardForm& form)
{
    QStringList inserted, assignments;
    QVariantList firstGroup, values;
    for (const GroupField& field : Fields()) {
        inserted << field.Column(0);
        firstGroup << TableNumber((form.*field.member)[0]);
    }
    assignments << Fields().front().Column(0) + QStringLiteral("=?");
    values << firstGroup.first();
    for (int g = 1; g < IcCardGroupCount; ++g) {
        for (const GroupField& field : Fields()) {
            assignments << field.Column(g) + QStringLiteral("=?");
            values << TableNumber((form.*field.member)[g]);
        }
    }
    // The order matters: DELETE empties the table, so INSERT leaves a single row and UPDATE needs
    // no WHERE.
    return {
        {QStringLiteral("DELETE FROM tb_IcCard"), {}},
        {QStringLiteral("INSERT INTO tb_IcCard(") + inserted.join(u',') + QStringLiteral(") VALUES(")
             + Placeholders(int(firstGroup.size())) + u')',
         firstGroup},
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
    // A failed check ends the condition before WriteTable is called, so neither table nor image is
    // touched.
    if (!save || WriteTable(SaveStatements(form), save) == TableWrite::NotConnected)
        return save;
    return ReportSave(save.Add(WriteImage(form, image)));
}

} // namespace IcCardSettings
