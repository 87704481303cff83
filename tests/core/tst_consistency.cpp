/*
 * Tests the consistency engine and its message catalogue. Each database test writes care records
 * into a seeded database, commits them, runs the engine for processing month "202401", then reads
 * back the error rows and each record's FL_ERRO mark. Most records start from a clean baseline
 * with one field changed, so any error code that appears belongs to that one change. Catalogue
 * tests compare exact texts and what a recording notifier captured. Every database test builds its
 * own TestHome.
 */
#include "support/CareRecords.h"
#include "support/Documentos.h"
#include "support/KitSlice.h"
#include "support/TestHome.h"

#include "core/consistency/Catalogue.h"
#include "core/consistency/Engine.h"
#include "core/db/Statement.h"
#include "core/domain/ValueRules.h"

#include <QTest>

using namespace consistency;
using namespace domain;

namespace {

// Adds to a nine-character prefix whatever CalcularDigitoProcedimento gives. The compatibility
// cases use it so that their second action passes the check-digit rule, which a bad digit would
// otherwise trip.
QString procedimento(const QString &nove) { return CalcularDigitoProcedimento(nove); }
// The same index gives the same CPF, so tests can rebuild the value they expect to find in the
// CO_CPF_PACIENTE column.
QString cpf(int i) { return CpfDeTeste(i); }

// Every database test calls this before writing records, except the empty-month test.
void semear(db::Connection &c) { SemearFatiaKit(c); }

// A clean record of the instrument for patient i (CNS or CPF), and its action.
using Caso = NovoAtendimento;

Caso limpo(const QString &numero, const QString &instrumento, bool porCpf, int paciente)
{
    return AtendimentoLimpo(numero, instrumento, porCpf, paciente);
}

// Tests call c.commit() themselves after their last write and before running the engine.
void gravar(db::Connection &c, const Caso &k) { GravadorAtendimentos(c).gravar(k); }

// Runs sql with :n and :t bound to the case's NU_ATENDIMENTO and TP_INSTRUMENTO header values. It
// collects column 0 of every row as text, so no match gives an empty list and several matches give
// several entries.
QStringList colunaDoRegistro(db::Connection &c, const QString &sql, const Caso &k)
{
    db::Statement s(c, sql);
    // The query must declare exactly these two parameters; the count query in
    // earlierMonthWithErrorsAndOpenAttendance reuses this with a different ORDER BY.
    s.bind({{"n", k.cabecalho.value("NU_ATENDIMENTO")}, {"t", k.cabecalho.value("TP_INSTRUMENTO")}}).execute();
    QStringList out;
    while (s.next())
        out << s.text(0);
    return out;
}

// Duplicates are kept and the order is fixed, so a case expecting {"0001", "0001"} only passes
// with exactly two such rows.
QStringList codigos(db::Connection &c, const Caso &k)
{
    return colunaDoRegistro(
        c, "SELECT CO_ERRO FROM S_ERROS_QOX_AD WHERE NU_ATENDIMENTO = :n AND TP_INSTRUMENTO = :t ORDER BY CO_ERRO", k);
}

// Joining with commas means two records under the same key would read as "S,N" and not match a
// single expected "S" or "N"; no record gives "".
QString flag(db::Connection &c, const Caso &k)
{
    return colunaDoRegistro(c, "SELECT FL_ERRO FROM S_QOX_AD WHERE NU_ATENDIMENTO = :n AND TP_INSTRUMENTO = :t", k)
        .join(u',');
}

// std::get throws if the scalar holds another alternative, so only COUNT-style queries that return
// an integer belong here.
qint64 contar(db::Connection &c, const QString &sql) { return std::get<qint64>(c.scalar(sql)); }

// A fresh engine is built on each call with the home's connection and notifier, so a second run in
// a test shares no engine state with the first.
ResumoConsistencia rodar(TestHome &home)
{
    ClsConsistencia engine(home.db(), home.notifier, "202401");
    return engine.ConsistirProducao();
}

}  // namespace

// Qt Test runs each private slot as a test function; catalogue_data feeds catalogue through the
// _data naming rule, one call per row.
class TstConsistency : public QObject {
    Q_OBJECT

private slots:
    void catalogue_data();
    void catalogue();
    void catalogueDialogs();
    void eachRuleOnItsOwn();
    void errorRowColumns();
    void startAfterWorkMonthWarnsOnly();
    void earlierMonthWithErrorsAndOpenAttendance();
    void correctionsKeepToTheirRecord();
    void failedRunKeepsThePreviousState();
    void oneRecordFromTheEntryWindow();
    void emptyMonthIsClean();
};

// Each row pairs a code with the exact text expected. Codes 88, 361 and 0 all give the bare
// "Erro.", and texts ending in a comma, a blank or an exclamation mark are kept exactly as they
// are.
void TstConsistency::catalogue_data()
{
    // Hand-aligned cases.
    // clang-format off
    QTest::addColumn<int>("codigo");
    QTest::addColumn<QString>("texto");
    QTest::newRow("plain") << 1 << "0001 - Erro, CNS/CPF do paciente invalido!";
    QTest::newRow("maintenance") << 9999 << "Erro - Manutencao";
    QTest::newRow("no text") << 88 << "Erro.";
    QTest::newRow("above the table") << 361 << "Erro.";
    QTest::newRow("zero") << 0 << "Erro.";
    QTest::newRow("comma only") << 59 << "0059 - Erro,";
    QTest::newRow("comma and blank") << 30 << "0030 - Erro, ";
    QTest::newRow("exclamation") << 145 << "0145 - Erro, !";
    // QCOMPARE is exact, so this row fails if the trailing blank is trimmed.
    QTest::newRow("trailing blank kept") << 119 << "0119 - Erro, Procedimento nao admitido para o este instrumento ";
    QTest::newRow("saved") << 332 << "0332 - Javu salva com sucesso!";
    QTest::newRow("kit") << 335 << "0335 - Erro, Atualizar o kit BDXUF!";
    // The two adjacent literals are joined into one string, with \r marking the line break.
    QTest::newRow("two lines") << 334
                               << "0334 - Atencao, Atendimento consistido com erro! Favor analisar relatorio de erro.\r"
                                  "Para Salvar o Registro com erro, click em gravar.";
    // clang-format on
}

void TstConsistency::catalogue()
{
    QFETCH(int, codigo);
    QFETCH(QString, texto);
    // A new catalogue object is built per row, so one row cannot affect another.
    QCOMPARE(ClsMenssagem().TextoErro(codigo), texto);
}

void TstConsistency::catalogueDialogs()
{
    const ClsMenssagem m;
    // The value is appended in brackets right after the catalogue text, e.g. code 1 with "123"
    // ends in "![123]".
    QCOMPARE(m.ObterMensagem(1, "123"), QStringLiteral("0001 - Erro, CNS/CPF do paciente invalido![123]"));
    const AcaoCitada acao{"000040", "0301050074"};
    // Here the quantity from AcaoCitada fills the first bracket and the passed value "x" fills the
    // procedure bracket. For code 99 below, the action's procedure fills the bracket instead.
    QCOMPARE(m.ObterMensagem(92, "x", acao),
             QStringLiteral("0092 - Erro, Quantidade [000040] invalido para o procedimento [x]"));
    QCOMPARE(m.TextoErro(99, acao), QStringLiteral("0099 - Erro, Procedimento [0301050074] nao admitido para CBO "));
    // The long text of code 17 is checked only by its start and end: it carries accents and a \r
    // before the question.
    QVERIFY(m.TextoErro(17).startsWith("0017 - Erro, O telefone celular é campo de grande importância"));
    QVERIFY(m.TextoErro(17).endsWith(". \rTem certeza que não deseja informar?"));

    // The recording notifier keeps every message shown and answers from script.
    base::RecordingNotifier n;
    // Code 0 returns false without showing anything.
    QVERIFY(!m.MsgCatalogoPergunta(n, 0, "x", 0));
    QVERIFY(n.messages.isEmpty());
    n.script = {base::Answer::Yes};
    // With Yes scripted the call returns true. A last argument of 0 gives the caption "AVISO", and
    // the text is the catalogue text, a \r, then the value unchanged, markup included, with Yes/No
    // buttons defaulting to No.
    QVERIFY(m.MsgCatalogoPergunta(n, 2, "<b>NOME</b>", 0));
    QCOMPARE(n.messages.last().caption, QStringLiteral("AVISO"));
    QCOMPARE(n.messages.last().text, QStringLiteral("0002 - Erro, Nome do paciente invalido!\r<b>NOME</b>"));
    QVERIFY(n.messages.last().buttons == base::Buttons::YesNo && n.messages.last().defaultNo);
    // With a last argument of 1 the call still returns true, but the caption becomes "INFORMAÇÃO".
    QVERIFY(m.MsgCatalogoPergunta(n, 2, "", 1));
    QCOMPARE(n.messages.last().caption, QStringLiteral("INFORMAÇÃO"));
    const qsizetype antes = n.messages.size();
    // This call with 5 returns false and adds no message, as the unchanged size proves.
    QVERIFY(!m.MsgCatalogoErro(n, 2, "", 5));
    QCOMPARE(n.messages.size(), antes);
    // A scripted No makes the warning variant return false; its message carries the warning icon.
    n.script = {base::Answer::No};
    QVERIFY(!m.MsgCatalogoAviso(n, 2, "", 0));
    QVERIFY(n.messages.last().icon == base::Icon::Warning);
}

// Every case is written before a single run, so the test also shows that one record's errors never
// land on another. After the run it checks each record's codes and mark, the summary totals, and
// that a second run leaves the row count unchanged.
void TstConsistency::eachRuleOnItsOwn()
{
    TestHome home;
    db::Connection &c = home.db();
    semear(c);

    struct Regra {
        const char *nome;
        const char *instrumento;
        bool porCpf;
        std::function<void(Caso &)> mudar;
        QStringList esperado;
    };
    // h sets a header column and a sets a column of the first action; each returns a mutator that
    // captures its arguments by value, for use once the case exists.
    auto h = [](const char *col, const char *valor) { return [=](Caso &k) { k.cabecalho[col] = valor; }; };
    auto a = [](const char *col, QString valor) { return [=](Caso &k) { k.acoes[0][col] = valor; }; };
    // The four clean rows must give no codes: they show that the baseline passes for both
    // instruments and both patient kinds, which every other row relies on.
    const QList<Regra> regras{
        {"clean AD", "AD", false, {}, {}},
        {"clean AD, CPF patient", "AD", true, {}, {}},
        {"clean PSI", "PSI", false, {}, {}},
        {"clean PSI, CPF patient", "PSI", true, {}, {}},
        {"character of care", "AD", false, h("CO_CARACT_ATENDIMENTO", "02"), {"0025"}},
        {"establishment check digit", "PSI", false, h("CO_QUEX_EXECUTANTE", "1234569"), {"0043"}},
        {"patient CNS", "AD", false, h("CO_CNS_PACIENTE", "100000000010003"), {"0001", "0001"}},
        {"CNS and CPF, CNS invalid",
         "PSI",
         false,
         [](Caso &k) {
             // With both a bad CNS and a CPF present, the expected list holds three 0001 rows,
             // against two when only the CNS is bad.
             k.cabecalho["CO_CNS_PACIENTE"] = "100000000010003";
             k.cabecalho["CO_CPF_PACIENTE"] = cpf(90);
         },
         {"0001", "0001", "0001"}},
        {"patient CPF", "AD", true, h("CO_CPF_PACIENTE", "12345678900"), {"0001"}},
        {"start after processing month", "AD", false, h("DT_INICIO", "20240205"), {"0020", "0077"}},
        {"name", "AD", true, h("NM_PACIENTE", " "), {"0002"}},
        {"sex", "PSI", true, h("SG_SEXO", "X"), {"0003"}},
        {"birth after start", "AD", false, h("DT_NASC", "20240106"), {"0004"}},
        {"birth blank", "AD", false, h("DT_NASC", ""), {"0004"}},
        {"birth before 1900", "PSI", false, h("DT_NASC", "18991231"), {"0004"}},
        {"nationality", "AD", false, h("CO_NACIONALIDADE", "999"), {"0006"}},
        {"race 99 from April 2023", "AD", false, h("CO_RACA_COR", "99"), {"0007"}},
        {"indigenous without ethnicity", "AD", false, h("CO_RACA_COR", "05"), {"0008"}},
        // clang-format off
        {"indigenous with ethnicity", "AD", false, [](Caso &k) { k.cabecalho["CO_RACA_COR"] = "05"; k.cabecalho["CO_ETNIA"] = "0001"; }, {}},
        // clang-format on
        {"postal code unknown", "AD", false, h("CO_CEP", "99999999"), {"0013"}},
        {"postal code blank", "PSI", false, h("CO_CEP", ""), {"0013"}},
        {"mother", "AD", false, h("NM_MAE", "~~"), {"0009"}},
        {"street", "AD", false, h("DS_LOGRADOURO", ""), {"0011"}},
        {"phones", "AD", true, h("NO_TEL_CEL", ""), {"0017"}},
        {"origin", "PSI", false, h("CO_ORIGEM_PACIENTE", "0x"), {"0071"}},
        {"origin of the other instrument", "AD", false, h("CO_ORIGEM_PACIENTE", "02"), {"0071"}},
        {"CID of causes", "AD", false, h("CO_CID_CAUSAS", "Z99"), {"0118"}},
        {"male-only secondary CID", "AD", false, h("CO_CID_SECUNDARIO2", "N40"), {"0118"}},
        {"coverage flag", "AD", false, h("FL_COB_EST_SAUDE_FAMILIA", "X"), {"0073"}},
        {"coverage without establishment", "AD", false, h("FL_COB_EST_SAUDE_FAMILIA", "S"), {"0074"}},
        {"destination unknown and no end", "AD", false, h("CO_DESTINO_PACIENTE", "99"), {"0070", "0084"}},
        {"discharged without end date", "AD", false, h("CO_DESTINO_PACIENTE", "01"), {"0084"}},
        // clang-format off
        {"discharged with end date", "AD", false, [](Caso &k) { k.cabecalho["CO_DESTINO_PACIENTE"] = "01"; k.cabecalho["DT_FIM"] = "20240131"; }, {}},
        {"discharged, no actions", "AD", false, [](Caso &k) { k.cabecalho["CO_DESTINO_PACIENTE"] = "01"; k.acoes.clear(); }, {"0072", "0079"}},
        // clang-format on
        {"street type", "AD", false, h("CO_CDN_IT_LOGRADOURO", ""), {"0026"}},
        {"neighbourhood", "PSI", false, h("DS_BAIRRO", ""), {"0027"}},
        {"psychosocial CID", "PSI", true, h("CO_CID_PRINCIPAL", ""), {"0141"}},
        {"street situation", "PSI", false, h("FL_SITUACAO_RUA", "X"), {"0080"}},
        {"drug use blank", "PSI", false, h("FL_USUARIO_DROGA", ""), {"0081"}},
        {"drug not named", "PSI", false, h("FL_USUARIO_DROGA", "s"), {"0082"}},
        {"no actions", "AD", true, [](Caso &k) { k.acoes.clear(); }, {"0079"}},
        {"service", "AD", false, a("CO_SERVICO", "999"), {"0120"}},
        {"professional CNS", "AD", false, a("CO_CNS_MEDICO", "123456789010001"), {"0044"}},
        {"professional is the patient",
         "AD",
         false,
         [](Caso &k) { k.acoes[0]["CO_CNS_MEDICO"] = k.cabecalho["CO_CNS_PACIENTE"]; },
         {"0015"}},
        {"procedure check digit", "AD", false, a("CO_ACAO", "0301050070"), {"0098"}},
        {"procedure of the other instrument", "AD", false, a("CO_ACAO", kProcPsi), {"0119"}},
        {"procedure for men", "AD", false, a("CO_ACAO", kProcAd2), {"0108"}},
        // clang-format off
        {"procedure from 60 years", "AD", false, [](Caso &k) { k.acoes[0]["CO_ACAO"] = kProcAd2; k.cabecalho["SG_SEXO"] = "M"; k.cabecalho["DT_NASC"] = "19800101"; }, {"0109"}},
        // clang-format on
        {"quantity not a number", "AD", true, a("NO_QUANTIDADE", "1a"), {"0092"}},
        // clang-format off
        {"quantity over the limit", "AD", false, [](Caso &k) { k.acoes[0]["CO_ACAO"] = kProcAd2; k.acoes[0]["NO_QUANTIDADE"] = "32"; k.cabecalho["SG_SEXO"] = "M"; }, {"0092"}},
        // clang-format on
        {"quantity zero", "AD", false, a("NO_QUANTIDADE", "0"), {}},
        {"CBO unknown", "AD", false, a("CO_CBO", "999999"), {"0093"}},
        // clang-format off
        {"CBO not admitted", "AD", false, [](Caso &k) { k.acoes[0]["CO_ACAO"] = kProcCbo; k.acoes[0]["CO_CBO"] = "515105"; }, {"0099"}},
        // clang-format on
        {"realization blank", "AD", false, a("DT_REALIZACAO", ""), {"0075", "0078"}},
        {"realization in another month", "PSI", false, a("DT_REALIZACAO", "20240210"), {"0076"}},
        {"realization before start", "PSI", false, a("DT_REALIZACAO", "20240104"), {"0077"}},
        {"same month of another year", "AD", false, a("DT_REALIZACAO", "20250110"), {}},
        // clang-format off
        {"realization after end", "AD", false, [](Caso &k) { k.cabecalho["CO_DESTINO_PACIENTE"] = "01"; k.cabecalho["DT_FIM"] = "20240109"; }, {"0084", "0085"}},
        // clang-format on
        {"action CID for men", "AD", false, a("CO_CID_PRINCIPAL", "N40"), {"0141"}},
        {"team unknown", "AD", false, a("CO_INE", "0000000999"), {"0078"}},
        {"team blank", "AD", true, a("CO_INE", ""), {"0078"}},
        {"place of realization", "PSI", false, a("FL_LOCAL_REALIZACAO", "X"), {"0083"}},
        {"authorization not required", "PSI", false, h("NO_AUTORIZACAO", "3500000012345"), {"0125"}},
        {"authorization required", "PSI", false, a("CO_ACAO", kProcPsi2), {"0122"}},
        // clang-format off
        {"authorization malformed", "PSI", false, [](Caso &k) { k.acoes[0]["CO_ACAO"] = kProcPsi2; k.cabecalho["NO_AUTORIZACAO"] = "12345"; }, {"0123"}},
        {"authorization free", "PSI", false, [](Caso &k) { k.acoes[0]["CO_ACAO"] = kProcPsi2; k.cabecalho["NO_AUTORIZACAO"] = kAutLivre; }, {}},
        {"authorization in a range", "PSI", true, [](Caso &k) { k.acoes[0]["CO_ACAO"] = kProcPsi2; k.cabecalho["NO_AUTORIZACAO"] = kAutFaixa; }, {"0124"}},
        {"authorization used by another", "PSI", false, [](Caso &k) { k.acoes[0]["CO_ACAO"] = kProcPsi2; k.cabecalho["NO_AUTORIZACAO"] = kAutDupla; }, {"0124"}},
        {"authorization used by the first", "PSI", true, [](Caso &k) { k.acoes[0]["CO_ACAO"] = kProcPsi2; k.cabecalho["NO_AUTORIZACAO"] = kAutDupla; }, {"0124"}},
        {"incompatible actions", "PSI", false,
         [](Caso &k) { k.acoes << k.acoes[0]; k.acoes[1]["CO_ACAO"] = procedimento("030108004"); }, {"0119", "0121"}},
        {"compatible actions", "PSI", true,
         [](Caso &k) { k.acoes << k.acoes[0]; k.acoes[1]["CO_ACAO"] = procedimento("030108003"); }, {"0119"}},
        // clang-format on
    };

    // Record numbers are 1000 + i and patient i, so every case has its own key and patient; case 0
    // is record "1000" for patient 0.
    QList<Caso> casos;
    int i = 0;
    for (const Regra &r : regras) {
        Caso k = limpo(QString::number(1000 + i), r.instrumento, r.porCpf, i);
        // Clean rows leave mudar empty, and calling an empty std::function would throw.
        if (r.mudar)
            r.mudar(k);
        gravar(c, k);
        casos << k;
        ++i;
    }
    // One commit for all cases, so the run sees them together.
    c.commit();

    const ResumoConsistencia resumo = rodar(home);
    // The run must complete, and it cannot be clean because most rows expect codes.
    QVERIFY(resumo.concluido() && !resumo.limpo());
    // registros counts every record, clean ones included.
    QCOMPARE(resumo.registros, qint64(regras.size()));
    qint64 comErro = 0, linhas = 0;
    for (int j = 0; j < regras.size(); ++j) {
        const QStringList obtido = codigos(c, casos[j]);
        // On failure the message names the case and the codes found, e.g. "patient CNS: 0001
        // 0001".
        QVERIFY2(obtido == regras[j].esperado,
                 qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(regras[j].nome), obtido.join(u' '))));
        // The mark is "S" exactly when the case expects at least one code.
        QCOMPARE(flag(c, casos[j]), regras[j].esperado.isEmpty() ? QStringLiteral("N") : QStringLiteral("S"));
        // comErro counts records with any code, while linhas counts every code; "patient CNS" adds
        // 1 to the first and 2 to the second.
        comErro += regras[j].esperado.isEmpty() ? 0 : 1;
        linhas += regras[j].esperado.size();
    }
    QCOMPARE(resumo.registrosComErro, comErro);
    QCOMPARE(resumo.linhasErro, linhas);

    // Run again: the same rows, not twice as many.
    QCOMPARE(rodar(home).linhasErro, linhas);
    // The table count proves the second run replaced the earlier rows for this month rather than
    // adding more.
    QCOMPARE(contar(c, "SELECT COUNT(*) FROM S_ERROS_QOX_AD"), linhas);
}

void TstConsistency::errorRowColumns()
{
    TestHome home;
    db::Connection &c = home.db();
    semear(c);
    // A 15-character record number, a PSI record and CPF patient 1, with three changes that each
    // yield one error row.
    Caso k = limpo("123456789012345", "PSI", true, 1);
    k.cabecalho["NO_TEL_CEL"] = "";
    k.cabecalho["DT_REGISTRO"] = "";  // imported
    k.cabecalho["FL_SITUACAO_RUA"] = "~";
    gravar(c, k);
    c.commit();
    {
        const auto resumo = rodar(home);
        QVERIFY(resumo.concluido() && !resumo.limpo());
    }
    // Eleven columns are read in code order, so the phone notice (0017) comes before the
    // street-situation row.
    db::Statement s(
        c, "SELECT DT_MOVIMENTO, NU_ATENDIMENTO, DT_COMPETENCIA, CO_QUEX, CO_CNS_PACIENTE, DT_INICIO, "
           "CO_ERRO, DS_DESCRICAO, FL_ORIGEM, CO_CPF_PACIENTE, TP_INSTRUMENTO FROM S_ERROS_QOX_AD ORDER BY CO_ERRO");
    s.execute();
    QVERIFY(s.next());
    QStringList linha;
    // The bound 11 must match the number of columns in the SELECT above.
    for (int i = 0; i < 11; ++i)
        linha << s.text(i);
    // The long phone notice keeps its first 99 characters, less the opening 13.
    QCOMPARE(linha, (QStringList{
                        "202401", "123456789012345", "202401", kEstab, kCnsZerado, "20240105", "0017",
                        "O telefone celular e campo de grande importancia para futuros contatos e pesquisas rea - PSI",
                        "I", cpf(1), "PSI"}));
    // The second row is the street-situation error from the "~" value.
    QVERIFY(s.next());
    // Characters outside the allowed set become blanks; the value keeps its brackets.
    QCOMPARE(s.text(7), QStringLiteral("Campo situacao de rua deve ser (S ou N)[ ] - PSI"));

    // Every other description is kept whole, past 99 characters: the service rule's
    // competência and the quantity rule's date end it.
    Caso longo = limpo("2", "AD", false, 2);
    // These changes reproduce the "service" and "quantity over the limit" cases on one record, so
    // both long descriptions can be read by code.
    longo.acoes[0]["CO_SERVICO"] = "999";
    longo.acoes[0]["CO_ACAO"] = kProcAd2;
    longo.acoes[0]["NO_QUANTIDADE"] = "32";
    longo.cabecalho["SG_SEXO"] = "M";
    gravar(c, longo);
    c.commit();
    // The first record is checked again in this run; only record "2"'s rows are read below.
    rodar(home);
    const QString servico = std::get<QString>(
        c.scalar("SELECT DS_DESCRICAO FROM S_ERROS_QOX_AD WHERE CO_ERRO = '0120' AND NU_ATENDIMENTO = '2'"));
    const QString quantidade = std::get<QString>(
        c.scalar("SELECT DS_DESCRICAO FROM S_ERROS_QOX_AD WHERE CO_ERRO = '0092' AND NU_ATENDIMENTO = '2'"));
    // trimmed() lets any trailing padding pass; the assertions check only how each description
    // ends.
    QVERIFY2(servico.trimmed().endsWith("-0301050082-01/2024] - AD"), qPrintable(servico));
    QVERIFY2(quantidade.trimmed().endsWith("Dt.Realizacao : 10/01/2024] - AD"), qPrintable(quantidade));
}

// The record's competence is 202312 and its action date falls in month 12, after the start. The
// run must show the admission-month notice without recording code 0020.
void TstConsistency::startAfterWorkMonthWarnsOnly()
{
    TestHome home;
    db::Connection &c = home.db();
    semear(c);
    Caso k = limpo("1", "PSI", false, 1);
    k.cabecalho["DT_COMPETENCIA"] = "202312";
    k.acoes[0]["DT_REALIZACAO"] = "20241210";  // month 12, after the start
    gravar(c, k);
    c.commit();
    rodar(home);
    QVERIFY(home.notifier.contains("Mês da Admissão deve ser inferior ou igual ao mês de atendimento"));
    QVERIFY(!codigos(c, k).contains("0020"));
}

void TstConsistency::earlierMonthWithErrorsAndOpenAttendance()
{
    TestHome home;
    db::Connection &c = home.db();
    semear(c);
    // Last month's record of the same attendance, delivered with errors.
    Caso anterior = limpo("1", "AD", false, 1);
    anterior.cabecalho["DT_COMPETENCIA"] = "202312";
    anterior.cabecalho["DT_MOVIMENTO"] = "202312";
    anterior.cabecalho["FL_ERRO"] = "S";
    gravar(c, anterior);
    // This month's record of that attendance; it is expected to get 0019 and 0131.
    Caso atual = limpo("1", "AD", false, 1);
    gravar(c, atual);
    // Another open home-care attendance of the same patient this month.
    Caso aberto = limpo("2", "AD", false, 1);
    // A second AD record of patient 1 starting 20240102; it is expected to get only 0019.
    aberto.cabecalho["DT_INICIO"] = "20240102";
    gravar(c, aberto);
    // A late record of last month delivered in this month, with an error, and
    // this month's record of the same attendance: the run's own mark counts.
    Caso tardio = limpo("5", "PSI", true, 3), seguinte = limpo("5", "PSI", true, 3);
    tardio.cabecalho["DT_COMPETENCIA"] = "202312";
    tardio.cabecalho["SG_SEXO"] = "X";
    tardio.acoes[0]["DT_REALIZACAO"] = "20231210";
    tardio.cabecalho["DT_INICIO"] = seguinte.cabecalho["DT_INICIO"] = "20231201";
    // Setting the stored mark to "N" means any 0131 on seguinte can only come from this run
    // finding tardio's bad sex.
    tardio.cabecalho["FL_ERRO"] = "N";
    gravar(c, tardio);
    gravar(c, seguinte);
    // The same for psychosocial care is never reported.
    Caso psi1 = limpo("3", "PSI", true, 2), psi2 = limpo("4", "PSI", true, 2);
    psi2.cabecalho["DT_INICIO"] = "20240102";
    gravar(c, psi1);
    gravar(c, psi2);
    c.commit();
    rodar(home);
    QCOMPARE(codigos(c, atual), (QStringList{"0019", "0131"}));
    QCOMPARE(codigos(c, aberto), QStringList{"0019"});
    QCOMPARE(c.scalar("SELECT DS_DESCRICAO FROM S_ERROS_QOX_AD WHERE CO_ERRO = '0131' AND TP_INSTRUMENTO = 'AD'"),
             db::Value(QStringLiteral("Atendimento anterior esta com erro [CMPT:202312 - MARIA DA SILVA] - AD")));
    // Record "5" under PSI matches both tardio and seguinte; sorting by competence first puts
    // tardio's 0003 and 0120 before seguinte's 0131.
    QCOMPARE(colunaDoRegistro(c,
                              "SELECT CO_ERRO FROM S_ERROS_QOX_AD WHERE NU_ATENDIMENTO = :n AND TP_INSTRUMENTO = :t "
                              "ORDER BY DT_COMPETENCIA, CO_ERRO",
                              tardio),
             (QStringList{"0003", "0120", "0131"}));
    QCOMPARE(c.scalar("SELECT DS_DESCRICAO FROM S_ERROS_QOX_AD WHERE CO_ERRO = '0131' AND TP_INSTRUMENTO = 'PSI'"),
             db::Value(QStringLiteral("Atendimento anterior esta com erro [CMPT:202312 - MARIA DA SILVA] - PSI")));
    // The PSI pair of patient 2 has the same overlap as the AD pair yet gets no codes.
    QCOMPARE(codigos(c, psi1), QStringList());
    QCOMPARE(codigos(c, psi2), QStringList());
    // Last month's record is not of this processing month: untouched.
    QCOMPARE(contar(c, "SELECT COUNT(*) FROM S_QOX_AD WHERE DT_MOVIMENTO = '202312' AND FL_ERRO = 'S'"), 1);
}

void TstConsistency::correctionsKeepToTheirRecord()
{
    TestHome home;
    db::Connection &c = home.db();
    semear(c);
    // Two CPF patients sharing every other key column, and an AD and a PSI
    // record of the first under the same key.
    Caso ana = limpo("7", "AD", true, 1), bia = limpo("7", "AD", true, 2), anaPsi = limpo("7", "PSI", true, 1);
    ana.cabecalho["NM_RESPONSAVEL"] = "";
    ana.cabecalho["DT_NASC"] = "20100101";  // a minor: the mother answers
    ana.cabecalho["CO_MUNICIPIO"] = "";
    ana.cabecalho["CO_DESTINO_PACIENTE"] = "01";
    ana.cabecalho["DT_FIM"] = "20240131";
    ana.cabecalho["NM_PACIENTE"] = "";
    bia.cabecalho["NM_RESPONSAVEL"] = "";  // an adult: herself
    bia.cabecalho["NM_PACIENTE"] = "BIA";
    anaPsi.cabecalho["NM_RESPONSAVEL"] = "TIO";
    anaPsi.cabecalho["CO_MUNICIPIO"] = "1234567";
    gravar(c, ana);
    gravar(c, bia);
    gravar(c, anaPsi);
    c.commit();
    rodar(home);
    // Reads a column by CPF and instrument, joining every matching row with '|'. A value copied
    // onto another record would show up as an extra entry; the column name is pasted into the SQL,
    // so it is only given literals here.
    auto valor = [&](const Caso &k, const char *col) {
        db::Statement s(c, QStringLiteral("SELECT %1 FROM S_QOX_AD WHERE CO_CPF_PACIENTE = :p AND TP_INSTRUMENTO = :t")
                               .arg(QLatin1String(col)));
        s.bind({{"p", k.cabecalho["CO_CPF_PACIENTE"]}, {"t", k.cabecalho["TP_INSTRUMENTO"]}}).execute();
        QStringList v;
        while (s.next())
            v << s.text(0);
        return v.join(u'|');
    };
    // The expected values are what the run writes into the blank or changed fields of each record;
    // anaPsi's own responsible and municipality must survive.
    QCOMPARE(valor(ana, "NM_RESPONSAVEL"), QStringLiteral("ANA DA SILVA"));
    QCOMPARE(valor(ana, "CO_MUNICIPIO"), QStringLiteral("3550308"));
    // Different exit codes are expected for ana, discharged with an end date, and for bia.
    QCOMPARE(valor(ana, "CO_MOTIVO_SAIDA_PERMANENCIA"), QStringLiteral("11"));
    QCOMPARE(valor(bia, "NM_RESPONSAVEL"), QStringLiteral("BIA"));
    QCOMPARE(valor(bia, "CO_MUNICIPIO"), QStringLiteral("3550308"));
    QCOMPARE(valor(bia, "CO_MOTIVO_SAIDA_PERMANENCIA"), QStringLiteral("21"));
    QCOMPARE(valor(anaPsi, "NM_RESPONSAVEL"), QStringLiteral("TIO"));
    QCOMPARE(valor(anaPsi, "CO_MUNICIPIO"), QStringLiteral("1234567"));
    // Each keeps its own errors and stamp.
    QCOMPARE(codigos(c, ana), QStringList{"0002"});
    QCOMPARE(contar(c, "SELECT COUNT(*) FROM S_ERROS_QOX_AD"), 1);
    QCOMPARE(valor(ana, "FL_ERRO"), QStringLiteral("S"));
    QCOMPARE(valor(bia, "FL_ERRO"), QStringLiteral("N"));
    QCOMPARE(valor(anaPsi, "FL_ERRO"), QStringLiteral("N"));
}

void TstConsistency::failedRunKeepsThePreviousState()
{
    TestHome home;
    db::Connection &c = home.db();
    semear(c);
    Caso ruim = limpo("1", "AD", false, 1), bom = limpo("2", "AD", false, 2);
    ruim.cabecalho["NM_PACIENTE"] = "";
    ruim.cabecalho["NM_RESPONSAVEL"] = "";
    gravar(c, ruim);
    gravar(c, bom);
    c.commit();
    {
        // The first run sets a known state: record 1 has its 0002 error and "S" mark, record 2 is
        // clean.
        const auto resumo = rodar(home);
        QVERIFY(resumo.concluido() && !resumo.limpo());
    }

    // The good record goes bad, and writing its error fails mid-run.
    c.execute("UPDATE S_QOX_AD SET SG_SEXO = 'X' WHERE NU_ATENDIMENTO = '2'");
    c.execute("UPDATE S_QOX_AD SET NM_RESPONSAVEL = '' WHERE NU_ATENDIMENTO = '1'");
    c.commit();
    // Each DDL statement is committed before the next one refers to it; the trigger raises the
    // exception when an error row for record 2 is inserted.
    c.execute("CREATE EXCEPTION E_TESTE 'gravacao recusada'");
    c.commit();
    c.execute("CREATE TRIGGER T_TESTE FOR S_ERROS_QOX_AD BEFORE INSERT AS BEGIN "
              "IF (NEW.NU_ATENDIMENTO = '2') THEN EXCEPTION E_TESTE; END");
    c.commit();
    // Clearing earlier messages lets the check below see only this run's notice.
    home.notifier.messages.clear();
    const ResumoConsistencia r = rodar(home);
    // The run reports a database failure, and its message carries the exception's text.
    QVERIFY(r.falhou() && r.motivo == consistency::FalhaNoBanco);
    QVERIFY(r.mensagem.contains("gravacao recusada"));
    QVERIFY(home.notifier.contains("ERRO AO CONSISTIR PRODUÇÃO!"));
    // Record 1 keeps its 0002 and "S", and record 2 stays clean with "N", as before the failed
    // run.
    QCOMPARE(codigos(c, ruim), QStringList{"0002"});
    QCOMPARE(codigos(c, bom), QStringList());
    QCOMPARE(flag(c, ruim), QStringLiteral("S"));
    QCOMPARE(flag(c, bom), QStringLiteral("N"));
    // The blank responsible written before the run is still there, so the failed run kept none of
    // its changes to record 1 either.
    QCOMPARE(contar(c, "SELECT COUNT(*) FROM S_QOX_AD WHERE NU_ATENDIMENTO = '1' AND NM_RESPONSAVEL = ''"), 1);

    // Once the insert is allowed again, the changed mark is written.
    c.execute("DROP TRIGGER T_TESTE");
    c.commit();
    {
        const auto resumo = rodar(home);
        QVERIFY(resumo.concluido() && !resumo.limpo());
    }
    // With the trigger gone, the new run records record 2's bad sex as 0003 and marks it "S".
    QCOMPARE(codigos(c, bom), QStringList{"0003"});
    QCOMPARE(flag(c, bom), QStringLiteral("S"));
}

void TstConsistency::oneRecordFromTheEntryWindow()
{
    TestHome home;
    db::Connection &c = home.db();
    semear(c);
    // Both records use number "5" and patient 1 and differ only in instrument, so one key holds
    // both.
    Caso ad = limpo("5", "AD", false, 1), psi = limpo("5", "PSI", false, 1);
    psi.cabecalho["SG_SEXO"] = "X";
    gravar(c, ad);
    gravar(c, psi);
    c.commit();
    rodar(home);
    QCOMPARE(codigos(c, psi), QStringList{"0003"});

    // The entry window holds the AD record with a blank name and checks it.
    RegistroAtendimento r;
    {
        db::Statement s(c, "SELECT * FROM S_QOX_AD WHERE TP_INSTRUMENTO = 'AD'");
        s.execute();
        QVERIFY(s.next());
        // The statement is scoped so it is closed before the engine uses the connection.
        r = CarregarRegistroConsistencia(s);
    }
    r.NM_PACIENTE = "";
    ClsConsistencia engine(c, home.notifier, "202401");
    // The single-record check returns false on error and leaves no transaction open. It marks only
    // the name field, sets MarcaErro to "S", and rewrites the error rows and mark of this AD
    // record alone.
    QVERIFY(!engine.ConsistirAtendimento(r, "AD"));
    QVERIFY(!c.inTransaction());
    QVERIFY(engine.Marcas.emErro(Campo::Nome));
    QVERIFY(!engine.Marcas.emErro(Campo::Sexo));
    QCOMPARE(engine.MarcaErro, QStringLiteral("S"));
    QCOMPARE(codigos(c, ad), QStringList{"0002"});
    QCOMPARE(flag(c, ad), QStringLiteral("S"));
    // The other instrument's record under the same key kept its own.
    QCOMPARE(codigos(c, psi), QStringList{"0003"});

    // The window's one-shot switch skips the "already used" test once.
    c.execute("INSERT INTO S_QOX_AD (NU_ATENDIMENTO, DT_COMPETENCIA, CO_QUEX_EXECUTANTE, CO_CNS_PACIENTE, DT_INICIO, "
              "DT_MOVIMENTO, TP_INSTRUMENTO, NO_AUTORIZACAO) VALUES ('9', '202312', '1111111', '700000000000000', "
              "'20231201', '202312', 'PSI', :a)",
              {{"a", kAutLivre}});
    c.execute("UPDATE S_QOX_AD_ACOES SET CO_ACAO = :p WHERE TP_INSTRUMENTO = 'PSI'", {{"p", kProcPsi2}});
    c.commit();
    RegistroAtendimento rp;
    {
        db::Statement s(c, "SELECT * FROM S_QOX_AD WHERE TP_INSTRUMENTO = 'PSI' AND NU_ATENDIMENTO = '5'");
        s.execute();
        QVERIFY(s.next());
        rp = CarregarRegistroConsistencia(s);
    }
    rp.NO_AUTORIZACAO = kAutLivre;
    // The switch is cleared by the first call, so that call adds no 0124 while the second call
    // adds it.
    engine.PularAutorizacaoUtilizada = true;
    engine.ConsistirAtendimento(rp, "PSI");
    QVERIFY(!engine.PularAutorizacaoUtilizada);
    QCOMPARE(codigos(c, psi), QStringList{"0003"});
    engine.ConsistirAtendimento(rp, "PSI");
    QCOMPARE(codigos(c, psi), (QStringList{"0003", "0124"}));

    // Fixing the name and checking again returns true, removes the AD record's error rows and sets
    // its mark to "N", while the PSI record keeps its two codes.
    r.NM_PACIENTE = "MARIA";
    engine.FlagExecucao = true;
    QVERIFY(engine.ConsistirAtendimento(r, "AD"));
    QCOMPARE(codigos(c, ad), QStringList());
    QCOMPARE(flag(c, ad), QStringLiteral("N"));
    QCOMPARE(codigos(c, psi), (QStringList{"0003", "0124"}));
}

// No seeding and no records: the run is clean and counts zero records.
void TstConsistency::emptyMonthIsClean()
{
    TestHome home;
    const ResumoConsistencia r = rodar(home);
    QVERIFY(r.limpo());
    QCOMPARE(r.registros, 0);
}

// Generates main with a non-GUI application object; the moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TstConsistency)
#include "tst_consistency.moc"
