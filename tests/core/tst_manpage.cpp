// quiral-cli's manual page lists the commands of its usage text with the same
// arguments, word for word, and no other: the two cannot drift apart.
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

namespace {

// A macro's arguments: blank-separated, or quoted.
QStringList argumentos(const QString &s)
{
    QStringList out;
    QString atual;
    bool aspas = false;
    bool tem = false;
    for (const QChar c : s) {
        if (c == u'"') {
            aspas = !aspas;
            tem = true;
        } else if (c.isSpace() && !aspas) {
            if (tem)
                out << atual;
            atual.clear();
            tem = false;
        } else {
            atual += c;
            tem = true;
        }
    }
    if (tem)
        out << atual;
    return out;
}

// A roff line as it reads: font macros and escapes taken away, blanks simplified.
QString texto(QString linha)
{
    static const QRegularExpression macro(QStringLiteral("^\\.(B|I|BR|RB|BI|IB|IR|RI)\\s+(.*)$"));
    if (const QRegularExpressionMatch m = macro.match(linha); m.hasMatch()) {
        const QStringList args = argumentos(m.captured(2));
        // .B and .I keep the words apart; the alternating ones join them.
        linha = args.join(m.captured(1).size() == 1 ? QStringLiteral(" ") : QString());
    }
    static const QRegularExpression fonte(QStringLiteral("\\\\f(\\[[^\\]]*\\]|\\(..|.)"));
    linha.remove(fonte);
    linha.replace(QLatin1String("\\-"), QLatin1String("-"));
    linha.replace(QLatin1String("\\(dq"), QLatin1String("\""));
    linha.replace(QLatin1String("\\ "), QLatin1String(" "));
    linha.replace(QLatin1String("\\~"), QLatin1String(" "));
    linha.remove(QLatin1String("\\&"));
    linha.replace(QLatin1String("\\e"), QLatin1String("\\"));
    return linha.simplified();
}

}  // namespace

class TstManpage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void everyCommandOfTheHelpIsInThePage();
    void everyCommandOfThePageIsInTheHelp();

private:
    QStringList m_ajuda;   // "name arguments" of each command, as the usage text shows it
    QStringList m_pagina;  // the tags of the page's COMANDOS section, as they read
};

void TstManpage::initTestCase()
{
    QProcess p;
    p.start(qEnvironmentVariable("QUIRAL_CLI"), {QStringLiteral("--help")});
    QVERIFY(p.waitForFinished(30000));
    // Asked for, the help goes to stdout and ends well.
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
    // A command's line starts two blanks in; its help text then starts at a
    // column of its own, and the help's further lines are indented deeper.
    for (const QString &linha : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n')) {
        if (linha.size() > 2 && linha.startsWith(QLatin1String("  ")) && !linha.at(2).isSpace())
            m_ajuda << linha.mid(2).section(QStringLiteral("  "), 0, 0).simplified();
    }
    QVERIFY2(!m_ajuda.isEmpty(), "no command in the usage text");

    QFile f(qEnvironmentVariable("QUIRAL_MANPAGE"));
    QVERIFY2(f.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(f.fileName()));
    const QStringList linhas = QString::fromUtf8(f.readAll()).split(u'\n');
    bool comandos = false;
    for (qsizetype i = 0; i < linhas.size(); ++i) {
        if (linhas[i].startsWith(QLatin1String(".SH")))
            comandos = texto(linhas[i].mid(3)).remove(u'"') == QLatin1String("COMANDOS");
        else if (comandos && linhas[i].trimmed() == QLatin1String(".TP") && i + 1 < linhas.size())
            m_pagina << texto(linhas[i + 1]);
    }
    QVERIFY2(!m_pagina.isEmpty(), "no COMANDOS section with .TP entries in the page");
}

void TstManpage::everyCommandOfTheHelpIsInThePage()
{
    QStringList faltam;
    for (const QString &c : std::as_const(m_ajuda))
        if (!m_pagina.contains(c))
            faltam << c;
    QVERIFY2(faltam.isEmpty(), qPrintable(QStringLiteral("in the help, not in the page:\n") + faltam.join(u'\n')));
}

void TstManpage::everyCommandOfThePageIsInTheHelp()
{
    QStringList sobram;
    for (const QString &c : std::as_const(m_pagina))
        if (!m_ajuda.contains(c))
            sobram << c;
    QVERIFY2(sobram.isEmpty(), qPrintable(QStringLiteral("in the page, not in the help:\n") + sobram.join(u'\n')));
}

QTEST_GUILESS_MAIN(TstManpage)
#include "tst_manpage.moc"
