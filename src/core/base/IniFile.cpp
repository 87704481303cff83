/*
 * Holds an INI file as a list of lines. Each line is tagged with its upper-cased section and, for
 * key lines, its upper-cased key and trimmed value, so lookups ignore case while lines that are
 * not edited are written back verbatim. load parses the file, find backs contains and value,
 * setValue and remove edit the list, and save re-encodes every line with CRLF.
 */
#include "core/base/IniFile.h"

#include "core/base/SafeOutput.h"
#include "core/base/Win1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

namespace base {

IniFile::IniFile(QString path) : m_path(std::move(path)) { load(); }

void IniFile::load()
{
    // The list is cleared first, so a reload replaces it; a file that cannot be opened leaves it
    // empty.
    m_lines.clear();
    QFile f(m_path);
    if (!f.open(QIODevice::ReadOnly))
        return;
    // Settings files are small; anything larger is not ours.
    const QByteArray bytes = f.read(1 << 20);
    QString section;
    for (const QByteArray &raw : bytes.split('\n')) {
        QByteArray l = raw;
        // The CR is stripped, so LF and CRLF files parse the same way.
        if (l.endsWith('\r'))
            l.chop(1);
        Line line;
        line.text = win1252::decode(l);
        const QString t = line.text.trimmed();
        if (t.startsWith(u'[') && t.endsWith(u']')) {
            // A header "[ geral ]" gives the section GERAL.
            section = t.mid(1, t.size() - 2).trimmed().toUpper();
        } else if (!t.startsWith(u';') && t.contains(u'=')) {
            // The split is at the first '=': "Senha=a=b" gives key SENHA and value "a=b".
            const qsizetype eq = t.indexOf(u'=');
            line.key = t.left(eq).trimmed().toUpper();
            line.value = t.mid(eq + 1).trimmed();
        }
        line.section = section;
        m_lines.append(line);
    }
    // Removing trailing blank lines stops save from adding one more blank line on every load/save
    // round trip.
    while (!m_lines.isEmpty() && m_lines.last().text.isEmpty())
        m_lines.removeLast();
}

void IniFile::save(bool ownerOnly) const
{
    QByteArray out;
    for (const Line &l : m_lines)
        out += win1252::encode(l.text) + "\r\n";
    // Owner-only when it holds the server password.
    SaidaSegura f(m_path, ownerOnly);
    // A failure to open, write or finish throws, naming the path and SaidaSegura's error.
    if (!f.abrir() || !f.gravar(out) || !f.concluir())
        throw std::runtime_error(QStringLiteral("Não foi possível gravar %1: %2.").arg(m_path, f.erro()).toStdString());
}

int IniFile::find(const QString &section, const QString &key) const
{
    const QString s = section.toUpper(), k = key.toUpper();
    // The first matching line wins; later duplicates are never read or changed.
    for (int i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].section == s && m_lines[i].key == k)
            return i;
    return -1;
}

bool IniFile::contains(const QString &section, const QString &key) const { return find(section, key) >= 0; }

QString IniFile::value(const QString &section, const QString &key, const QString &fallback) const
{
    const int i = find(section, key);
    return i < 0 ? fallback : m_lines[i].value;
}

void IniFile::setValue(const QString &section, const QString &key, const QString &value)
{
    // A line end inside would write a second line: another key of the caller's choosing.
    for (const QString *t : {&section, &key, &value})
        if (t->contains(u'\r') || t->contains(u'\n'))
            throw std::invalid_argument(
                QStringLiteral("Uma configuração não pode conter quebra de linha: %1").arg(key).toStdString());
    const QString s = section.toUpper(), k = key.toUpper();
    Line line{key + u'=' + value, s, k, value};
    const int i = find(section, key);
    if (i >= 0) {
        // An existing line keeps its own key spelling and the text before '='; only the value part
        // is replaced.
        line.text = m_lines[i].text.left(m_lines[i].text.indexOf(u'=')).trimmed() + u'=' + value;
        m_lines[i] = line;
        return;
    }
    // Append to the end of the section, or start the section.
    int last = -1;
    for (int j = 0; j < m_lines.size(); ++j)
        if (m_lines[j].section == s)
            last = j;
    if (last < 0) {
        // A blank separator line is added, tagged with the previous section so that it stays part
        // of that section.
        if (!m_lines.isEmpty() && !m_lines.last().text.isEmpty())
            m_lines.append(Line{QString(), m_lines.last().section, QString(), QString()});
        m_lines.append(Line{u'[' + section + u']', s, QString(), QString()});
        m_lines.append(line);
        return;
    }
    // Steps back over the section's trailing blank lines, stopping at a key, a header or the first
    // line, so the new key follows the section's last content line.
    while (last > 0 && m_lines[last].text.trimmed().isEmpty() && m_lines[last].key.isEmpty()
           && !m_lines[last].text.startsWith(u'['))
        --last;
    m_lines.insert(last + 1, line);
}

void IniFile::remove(const QString &section, const QString &key)
{
    const int i = find(section, key);
    // Only the first matching line is removed.
    if (i >= 0)
        m_lines.removeAt(i);
}

}  // namespace base
