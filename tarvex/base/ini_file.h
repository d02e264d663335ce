#pragma once

#include "ini_document.h"

#include <QString>

// Tarvex's settings files, as texts over the INI document Kalvo also uses: values are whole lines after
// '=', never split at commas, and a write changes only the line of its key, so every other line keeps its
// bytes, the byte order mark and the line ends included. Texts are UTF-8 in the file.
class CIniFile
{
public:
    explicit CIniFile(QString path);

    // Reads the file; a missing or unreadable file reads as empty.
    void Load();
    bool Save() const;

    // The value of a key without the blanks around it, or fallback when the section or key is missing.
    // Section and key names are compared without regard to case, as Windows profile files do.
    QString Value(const QString& section, const QString& key, const QString& fallback = {}) const;
    // The decimal number at the start of the value (after blanks, with an optional sign); fallback when
    // the key is missing, 0 when the value starts with no digit.
    int Number(const QString& section, const QString& key, int fallback) const;
    void SetValue(const QString& section, const QString& key, const QString& value);

    const QString& Path() const { return m_path; }

private:
    QString m_path;
    kalvo::IniDocument m_document;
};

// The decimal number at the start of a text, as the profile readers take it.
int LeadingNumber(const QString& text);
