// Tarvex's INI reader on any file: a value set reads back as set, before and after the file is saved and
// read again, while every other key keeps its value; numbers read as the profile readers take them.

#include "base/ini_file.h"
#include "fuzz_check.h"

#include <QFile>
#include <QTemporaryDir>

#include <cctype>

#include <fuzzer/FuzzedDataProvider.h>

namespace {

QString SettingsPath()
{
    static QTemporaryDir folder;
    return folder.filePath(QStringLiteral("Tarvex.ini"));
}

// Section and key names as the program uses them: letters, digits and underscores.
QString Name(FuzzedDataProvider& input, const char* fallback)
{
    QString name;
    for (const char c : input.ConsumeRandomLengthString(12)) {
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '_')
            name += QLatin1Char(c);
    }
    return name.isEmpty() ? QLatin1String(fallback) : name;
}

// A value is the rest of its line, so it holds no line break.
QString Value(FuzzedDataProvider& input)
{
    QString value = QString::fromStdString(input.ConsumeRandomLengthString(40));
    value.remove(u'\r');
    value.remove(u'\n');
    return value;
}

bool SameKey(const QString& section, const QString& key, const QString& otherSection, const QString& otherKey)
{
    return section.compare(otherSection, Qt::CaseInsensitive) == 0 && key.compare(otherKey, Qt::CaseInsensitive) == 0;
}

void CheckNumbers(int number)
{
    const QString text = QString::number(number);
    FUZZ_CHECK(LeadingNumber(text) == number);
    FUZZ_CHECK(LeadingNumber(QStringLiteral(" \t") + text + QStringLiteral("x 5")) == number);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    CheckNumbers(input.ConsumeIntegral<int>());
    const QString section = Name(input, "Panel");
    const QString key = Name(input, "GuardCode");
    const QString otherSection = Name(input, "Serial");
    const QString otherKey = Name(input, "COM1");
    const QString value = Value(input);
    const std::string content = input.ConsumeRemainingBytesAsString();

    QFile file(SettingsPath());
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content.data(), qint64(content.size()));
    file.close();

    CIniFile ini(SettingsPath());
    ini.Load();
    const bool other = !SameKey(section, key, otherSection, otherKey);
    const QString otherValue = ini.Value(otherSection, otherKey);
    ini.SetValue(section, key, value);
    FUZZ_CHECK(ini.Value(section, key) == value.trimmed());
    FUZZ_CHECK(ini.Number(section, key, -1) == LeadingNumber(value));
    FUZZ_CHECK(!other || ini.Value(otherSection, otherKey) == otherValue);

    FUZZ_CHECK(ini.Save());
    CIniFile again(SettingsPath());
    again.Load();
    FUZZ_CHECK(again.Value(section, key) == value.trimmed());
    FUZZ_CHECK(!other || again.Value(otherSection, otherKey) == otherValue);
    return 0;
}
