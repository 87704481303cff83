#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

namespace base {

// The program's INI files: Windows-1252, CRLF lines, "[SECTION]" and
// "KEY=value". Section and key names compare case-insensitively, as the
// files have always been edited by hand. Lines the program does not know are
// kept as they were.
class IniFile {
public:
    explicit IniFile(QString path);

    // Reads the file; a missing file is an empty one.
    void load();
    // Writes the whole file; ownerOnly restricts it to the owner (it may hold
    // a password). Throws std::runtime_error when it cannot be written.
    void save(bool ownerOnly = false) const;

    bool contains(const QString &section, const QString &key) const;
    QString value(const QString &section, const QString &key, const QString &fallback = {}) const;
    // Throws std::invalid_argument for a CR or LF in the section, key or value.
    void setValue(const QString &section, const QString &key, const QString &value);
    void remove(const QString &section, const QString &key);

    const QString &path() const { return m_path; }

private:
    struct Line {
        QString text;     // the line as read, for lines kept verbatim
        QString section;  // upper-case section the line belongs to
        QString key;      // upper-case key, empty for other lines
        QString value;
    };
    int find(const QString &section, const QString &key) const;

    QString m_path;
    QVector<Line> m_lines;
};

}  // namespace base
