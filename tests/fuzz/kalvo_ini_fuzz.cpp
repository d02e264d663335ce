// The INI document of Kalvo's and Tarvex's settings files on any file: read and saved unchanged it keeps
// every byte; a value set reads back as set, before and after saving, while every other key keeps its
// value; numbers read as the profile readers take them.

#include "fuzz_check.h"
#include "ini_document.h"

#include <QFile>
#include <QTemporaryDir>

#include <cctype>

#include <fuzzer/FuzzedDataProvider.h>

namespace {

QString FolderPath(const QString& name)
{
    static QTemporaryDir folder;
    return folder.filePath(name);
}

// Section and key names as Kalvo's users write them: letters, digits and underscores.
QByteArray Name(FuzzedDataProvider& input, const char* fallback)
{
    QByteArray name;
    for (const char c : input.ConsumeRandomLengthString(12)) {
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '_')
            name += c;
    }
    return name.isEmpty() ? QByteArray(fallback) : name;
}

// A value is the rest of its line, so it holds no line break.
QByteArray Value(FuzzedDataProvider& input)
{
    QByteArray value = QByteArray::fromStdString(input.ConsumeRandomLengthString(40));
    value.replace('\r', "").replace('\n', "");
    return value;
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool SameKey(const QByteArray& section, const QByteArray& key, const QByteArray& otherSection, const QByteArray& otherKey)
{
    return section.compare(otherSection, Qt::CaseInsensitive) == 0 && key.compare(otherKey, Qt::CaseInsensitive) == 0;
}

void CheckNumbers(int number)
{
    const QByteArray text = QByteArray::number(number);
    FUZZ_CHECK(kalvo::leadingInteger(text) == number);
    FUZZ_CHECK(kalvo::leadingInteger(QByteArray(" \t" + text + "x 5")) == number);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    CheckNumbers(input.ConsumeIntegral<int>());
    const QByteArray section = Name(input, "KyLogConf");
    const QByteArray key = Name(input, "CurFile");
    const QByteArray otherSection = Name(input, "KyAdjust");
    const QByteArray otherKey = Name(input, "UseAdjust");
    const QByteArray value = Value(input);
    const QByteArray content = QByteArray::fromStdString(input.ConsumeRemainingBytesAsString());

    const QString path = FolderPath(QStringLiteral("settings.ini"));
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    file.close();

    kalvo::IniDocument document = kalvo::IniDocument::load(path);
    const QString copy = FolderPath(QStringLiteral("copy.ini"));
    FUZZ_CHECK(document.save(copy));
    FUZZ_CHECK(ReadAll(copy) == content);

    const bool other = !SameKey(section, key, otherSection, otherKey);
    const std::optional<QByteArray> otherValue = document.value(otherSection, otherKey);
    document.setValue(section, key, value);
    FUZZ_CHECK(document.value(section, key) == value.trimmed());
    FUZZ_CHECK(document.intValue(section, key, -1) == kalvo::leadingInteger(value.trimmed()));
    FUZZ_CHECK(!other || document.value(otherSection, otherKey) == otherValue);

    FUZZ_CHECK(document.save(path));
    const kalvo::IniDocument again = kalvo::IniDocument::load(path);
    FUZZ_CHECK(again.value(section, key) == value.trimmed());
    FUZZ_CHECK(!other || again.value(otherSection, otherKey) == otherValue);
    return 0;
}
