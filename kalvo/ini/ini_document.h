#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

namespace kalvo {

// A settings file of the common INI form, shared by Kalvo and Tarvex. A value is the whole rest of its
// line after '=', never split at commas. The file is changed line by line, so untouched lines keep their
// bytes, and the byte order mark and the line ends stay as the file has them.
class IniDocument
{
public:
    // A missing or unreadable file gives an empty document, and so does anything but a regular file (a
    // FIFO is not waited on) and a file far larger than settings are.
    static IniDocument load(const QString &path);

    // The trimmed value of the first key of that name in the first section of that name (both
    // compared without regard to letter case), or nothing.
    std::optional<QByteArray> value(QByteArrayView section, QByteArrayView key) const;

    // The decimal number at the start of the value, or the fallback when the key is missing.
    int intValue(QByteArrayView section, QByteArrayView key, int fallback) const;
    QString textValue(QByteArrayView section, QByteArrayView key, const QString &fallback) const;

    // Replaces the value of the key, or adds the key to its section, or the section to the end.
    void setValue(QByteArrayView section, QByteArrayView key, const QByteArray &value);

    // Replaces the file as a whole; false, with the file unchanged, when it could not be written or the
    // path names a link, a folder, a FIFO or a device.
    bool save(const QString &path) const;

private:
    struct Line
    {
        QByteArray text;
        QByteArray end;
    };

    qsizetype findSection(QByteArrayView section) const;
    qsizetype sectionEnd(qsizetype header) const;
    qsizetype findKey(qsizetype from, qsizetype to, QByteArrayView key) const;
    qsizetype lastFilledLine(qsizetype from, qsizetype to) const;
    QByteArray lineEnd() const;
    void insertLine(qsizetype at, const QByteArray &text);

    QByteArray m_byteOrderMark;
    QList<Line> m_lines;
};

// The decimal number at the start of a value (after blanks, with an optional sign), 0 when none.
int leadingInteger(QByteArrayView value);

// Settings written for Windows name files with "\"; elsewhere that separator becomes "/".
QString localFilePath(const QString &path);

} // namespace kalvo
