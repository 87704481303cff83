/*
 * Reads output files back through outside tools: pdftotext for a PDF's text, and a Python script
 * run by python3 with openpyxl for workbooks. The script prints one tab-separated line per fact:
 * the sheet names, the first sheet's size, then per cell its reference, kind, escaped value and
 * number format. LerPlanilha parses those lines into a PlanilhaLida, with semEscape undoing the
 * escapes. A missing interpreter or module sets semLeitor so a test can skip; a failed run or an
 * unrecognised line sets erro.
 */
#include "support/ReadBack.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

namespace {

// One line per cell of the first sheet: reference, kind, value, number format.
const char *const kLeitor = R"PY(
import sys, datetime
try:
    import openpyxl
except ImportError:
    print("semleitor")
    sys.exit(0)
wb = openpyxl.load_workbook(sys.argv[1])
print("abas\t" + "\t".join(wb.sheetnames))
ws = wb.worksheets[0]
print("tamanho\t%d\t%d" % (ws.max_row, ws.max_column))
def esc(s):
    return s.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n").replace("\r", "\\r")
for row in ws.iter_rows():
    for c in row:
        v = c.value
        if v is None:
            t, s = "vazia", ""
        elif c.data_type == "f":
            t, s = "formula", str(v)
        elif isinstance(v, datetime.datetime):
            t, s = "data", v.date().isoformat() if v.time() == datetime.time(0) else v.isoformat()
        elif isinstance(v, datetime.date):
            t, s = "data", v.isoformat()
        elif isinstance(v, str):
            t, s = "texto", v
        elif isinstance(v, bool):
            t, s = "outro", str(v)
        elif isinstance(v, (int, float)):
            t, s = "numero", repr(v)
        else:
            t, s = "outro", str(v)
        print("celula\t%s\t%s\t%s\t%s" % (c.coordinate, t, esc(s), esc(str(c.number_format))))
)PY";

const char *const kPython = "/usr/bin/python3";

// Undoes the script's esc(): a backslash and the character after it become one character, with t,
// n and r mapped back and anything else kept. Example: the five characters a, \, \, t, b give a, a
// literal backslash, t, b, not a tab.
QString semEscape(const QString &t)
{
    QString out;
    out.reserve(t.size());
    for (qsizetype i = 0; i < t.size(); ++i) {
        // A lone backslash at the very end is kept as it is.
        if (t[i] != u'\\' || i + 1 == t.size()) {
            out += t[i];
            continue;
        }
        const QChar c = t[++i];
        out += c == u't' ? QChar(u'\t') : c == u'n' ? QChar(u'\n') : c == u'r' ? QChar(u'\r') : c;
    }
    return out;
}

}  // namespace

QString TextoDoPdf(const QString &arquivo)
{
    QProcess p;
    // The output name "-" sends the text to standard output, which is read once the process ends.
    p.start(QStringLiteral("pdftotext"), {arquivo, QStringLiteral("-")});
    // A run longer than 60 seconds, a crash or a nonzero exit all give an empty string.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString SemQuebras(QString texto)
{
    return texto.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
}

QString LetraDaColuna(int coluna)
{
    QString out;
    // Bijective base 26: subtracting 1 before each step gives digits 1 to 26 with no zero.
    // Example: 28 gives (27 % 26) = 1, "B", then n = 27 / 26 = 1 gives "A", so "AB". Zero or a
    // negative number gives an empty string.
    for (int n = coluna; n > 0; n = (n - 1) / 26)
        out.prepend(QChar(u'A' + (n - 1) % 26));
    return out;
}

QStringList PlanilhaLida::linha(int numero) const
{
    QStringList out;
    // Unwritten cells read as empty through operator[]; after a failed read colunas is 0 and the
    // list is empty.
    for (int c = 1; c <= colunas; ++c)
        out << (*this)[LetraDaColuna(c) + QString::number(numero)].valor;
    return out;
}

PlanilhaLida LerPlanilha(const QString &arquivo)
{
    PlanilhaLida p;
    if (!QFileInfo::exists(QString::fromLatin1(kPython))) {
        p.semLeitor = true;
        p.erro = QStringLiteral("%1 not installed").arg(QString::fromLatin1(kPython));
        return p;
    }
    QProcess py;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The script's output is forced to UTF-8 whatever the locale, to match the fromUtf8 decoding
    // below.
    env.insert(QStringLiteral("PYTHONIOENCODING"), QStringLiteral("utf-8"));
    py.setProcessEnvironment(env);
    py.start(QString::fromLatin1(kPython), {QStringLiteral("-c"), QString::fromUtf8(kLeitor), arquivo});
    if (!py.waitForFinished(60000) || py.exitStatus() != QProcess::NormalExit || py.exitCode() != 0) {
        p.erro = QStringLiteral("openpyxl could not read %1: %2")
                     .arg(arquivo, QString::fromUtf8(py.readAllStandardError()).trimmed());
        return p;
    }
    // Values were escaped by the script, so each line is exactly one record; SkipEmptyParts drops
    // the empty piece after the final newline.
    const QStringList linhas = QString::fromUtf8(py.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    for (const QString &l : linhas) {
        const QStringList f = l.split(u'\t');
        // A missing openpyxl exits with code 0, so it arrives here rather than as a process
        // failure.
        if (f[0] == QLatin1String("semleitor")) {
            p.semLeitor = true;
            p.erro = QStringLiteral("python3-openpyxl not installed");
        } else if (f[0] == QLatin1String("abas")) {
            p.abas = f.mid(1);
        } else if (f[0] == QLatin1String("tamanho") && f.size() == 3) {
            p.linhas = f[1].toInt();
            p.colunas = f[2].toInt();
        } else if (f[0] == QLatin1String("celula") && f.size() == 5) {
            p.celulas.insert(f[1], CelulaLida{f[2], semEscape(f[3]), semEscape(f[4])});
        } else {
            // Parsing goes on, and erro keeps only the last unexpected line.
            p.erro = QStringLiteral("unexpected line from the reader: ") + l;
        }
    }
    return p;
}
