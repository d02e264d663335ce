#pragma once

#include "settings/setting_fields.h"
#include "settings/settings_table.h"

#include <QString>

#include <array>
#include <vector>

class CConfigImage;

constexpr int IcCardGroupCount = 15;
constexpr int IcCardHighest = 2000;

// What the IC card edits hold: start and end numbers of groups 1..15 as typed.
struct IcCardForm
{
    std::array<QString, IcCardGroupCount> starts;
    std::array<QString, IcCardGroupCount> ends;
};

// The IC card groups: the one row of tb_IcCard and IC-GROUP [0..14] of the image.
namespace IcCardSettings {

using GroupField = RepeatedField<IcCardForm, IcCardGroupCount>;

// The start and the end of each group, the two halves of its card range element.
const std::vector<GroupField>& Fields();

// Reads the first row of tb_IcCard into form; fails (form untouched) when there is none or the database
// could not be read (with the warning).
CResult Load(IcCardForm& form);

// Table and check value of an edit: empty counts as 1. Image value: empty counts as 0.
int TableNumber(const QString& text);
int ImageNumber(const QString& text);
// The IC-GROUP element of a group: start * 65536 + end.
int ImageValue(const QString& start, const QString& end);

// Succeeds when every group lies within 0..2000 with its start not above its end; otherwise fails with
// the refusal.
CResult Check(const IcCardForm& form);

QList<SqlStatement> SaveStatements(const IcCardForm& form);
CResult WriteImage(const IcCardForm& form, CConfigImage& image);

// Checks, writes the row and (unless the database could not be reached) the image (the dialog has
// asked), and ends with "保存成功" only when both were written.
CResult Save(const IcCardForm& form, CConfigImage& image);

} // namespace IcCardSettings
