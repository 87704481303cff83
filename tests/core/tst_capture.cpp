// The entry rules the capture windows apply before they write.
#include "core/capture/EntryRules.h"
#include "core/capture/Visit.h"
#include "core/db/Statement.h"
#include "core/domain/CareRecordEntry.h"
#include "core/domain/CareRecordList.h"
#include "support/CareRecords.h"
#include "support/TestHome.h"

#include <QTest>

using capture::AcaoDigitada;
using domain::AcaoGravada;

namespace {

// Tests the rules the capture windows apply before writing a care record and its actions, and the
// storage calls they lead to. Pure rules are checked against small hand-built rows: whether a
// typed action may join the stored ones, the drug-use flag, the processing window and the team
// columns. The storage cases each open a fresh TestHome database, seed it, commit, then read back
// through the domain calls or plain COUNT queries. VisitaAtendimento cases cover one visit:
// actions typed into an uncommitted transaction and then saved, deleted, abandoned or failed. The
// list cases share one five-record seed and read it through a cursor in batches.
AcaoGravada gravada(const char *proc, const char *data, const char *qtd, const char *cns = "700000000000001",
                    const char *cbo = "225125")
{
    AcaoGravada a;
    a.CO_ACAO = QString::fromLatin1(proc);
    a.DT_REALIZACAO = QString::fromLatin1(data);
    a.NO_QUANTIDADE = QString::fromLatin1(qtd);
    a.CO_CNS_MEDICO = QString::fromLatin1(cns);
    a.CO_CBO = QString::fromLatin1(cbo);
    return a;
}

}  // namespace

namespace {

// Builds a record identified by CPF rather than CNS, with competence month 202401 and instrument
// AD, so its key differs from the CNS records only in the patient columns.
domain::RegistroAtendimento registroCpf(const char *numero)
{
    domain::RegistroAtendimento r;
    r.NU_ATENDIMENTO = QString::fromLatin1(numero);
    r.DT_COMPETENCIA = QStringLiteral("202401");
    r.CO_QUEX_EXECUTANTE = QStringLiteral("1234567");
    r.CO_CNS_PACIENTE = domain::kCnsZerado;
    r.CO_CPF_PACIENTE = QStringLiteral("52998224725");
    r.DT_INICIO = QStringLiteral("20240105");
    r.TP_INSTRUMENTO = QStringLiteral("AD");
    r.NM_PACIENTE = QStringLiteral("ANA");
    r.SG_SEXO = QStringLiteral("F");
    r.DT_NASC = QStringLiteral("19800101");
    return r;
}

// Returns the query's single value as an int, or -1 when the value is not an integer, so a failed
// count cannot match an expected count.
int contar(db::Connection &c, const QString &sql)
{
    const db::Value v = c.scalar(sql);
    return std::holds_alternative<qint64>(v) ? int(std::get<qint64>(v)) : -1;
}

}  // namespace

// Lets QList<AcaoGravada> be a QTest data column; addColumn needs a registered metatype.
Q_DECLARE_METATYPE(QList<AcaoGravada>)

class TstCapture : public QObject {
    Q_OBJECT

private slots:
    void inclusao_data();
    void inclusao();
    void usuarioDroga();
    void janela_data();
    void janela();
    void acoesPelaLinha();
    void colunasDaEquipe();
    void servicosEClassificacoes();
    void cabecalhoGravado();
    void visitaDesistida();
    void gravarUmaVisita();
    void falhasNaVisita();
    void validarAcao();
    void lista_data();
    void lista();
    void listaOrdenada();
    void buscaEContinuidade();
    void excluirDoFiltro();
};

void TstCapture::inclusao_data()
{
    // Hand-aligned cases: the stored rows, the typed action, the procedures
    // allowed once per record, and the answer.
    // clang-format off
    QTest::addColumn<QList<AcaoGravada>>("gravadas");
    // As the row names show, the answers read 0 for allowed, 2 for a duplicate, 3 for a procedure
    // over its per-record maximum and 4 for mixing zero and positive quantities.
    QTest::addColumn<QString>("procedimento");
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("quantidade");
    QTest::addColumn<QStringList>("unicos");
    QTest::addColumn<int>("esperado");
    const QList<AcaoGravada> uma{gravada("0301050074", "20240110", "1")};
    QTest::newRow("no actions yet") << QList<AcaoGravada>{} << "0301050074" << "20240110" << "0" << QStringList{} << 0;
    QTest::newRow("another day") << uma << "0301050074" << "20240111" << "1" << QStringList{} << 0;
    // The stored code lacks the leading zero yet still matches, so codes are compared in padded
    // form; the quantities differ, so quantity plays no part in the duplicate test.
    QTest::newRow("duplicate, typed unpadded") << QList<AcaoGravada>{gravada("301050074", "20240110", "1")}
                                               << "0301050074" << "20240110" << "2" << QStringList{} << 2;
    QTest::newRow("once per record") << uma << "0301050074" << "20240111" << "1" << QStringList{"0301050074"} << 3;
    // The typed action duplicates the first row by date, but the answer is 3, not 2: the maximum
    // rule wins over the duplicate rule.
    QTest::newRow("duplicate row, then the maximum") << QList<AcaoGravada>{gravada("0301050074", "20240110", "1"), gravada("0301050074", "20240112", "1")}
                                                     << "0301050074" << "20240110" << "1" << QStringList{"0301050074"} << 3;
    QTest::newRow("zero among positives") << uma << "0101010010" << "20240111" << "0" << QStringList{} << 4;
    QTest::newRow("positive among zeros") << QList<AcaoGravada>{gravada("0101010010", "20240110", "0")}
                                          << "0301050074" << "20240111" << "3" << QStringList{} << 4;
    QTest::newRow("zero among zeros") << QList<AcaoGravada>{gravada("0101010010", "20240110", "0")}
                                      << "0101010029" << "20240111" << "0" << QStringList{} << 0;
    // A stored quantity of "x" and a blank typed one do not raise the zero-mixing answer against
    // each other.
    QTest::newRow("stored quantity not a number") << QList<AcaoGravada>{gravada("0101010010", "20240110", "x")}
                                                  << "0101010029" << "20240111" << "" << QStringList{} << 0;
    // Same procedure and date as the stored row, yet the answer is 4: the zero rule outranks the
    // duplicate rule.
    QTest::newRow("zero rule over a duplicate") << QList<AcaoGravada>{gravada("0101010010", "20240110", "0")}
                                                << "0101010010" << "20240110" << "1" << QStringList{} << 4;
    // clang-format on
}

void TstCapture::inclusao()
{
    QFETCH(QList<AcaoGravada>, gravadas);
    QFETCH(QString, procedimento);
    QFETCH(QString, data);
    QFETCH(QString, quantidade);
    QFETCH(QStringList, unicos);
    QFETCH(int, esperado);
    const AcaoDigitada nova{procedimento, data, quantidade, QStringLiteral("700000000000001"),
                            QStringLiteral("225125")};
    QStringList perguntados;
    // Stands in for the per-record maximum lookup: 1 for the procedures listed in unicos, 99 for
    // any other. It also records each procedure it is asked about.
    const auto maximo = [&](const QString &p) {
        perguntados << p;
        return unicos.contains(p) ? 1 : 99;
    };
    QCOMPARE(int(capture::DecidirInclusaoAcao(gravadas, nova, maximo)), esperado);
    QVERIFY(perguntados.size() <= 1);  // the maximum is asked once, for the typed procedure
}

void TstCapture::usuarioDroga()
{
    // All flags false gives "N". Otherwise "S" is followed by A, C and O for each flag that is
    // set, in argument order, so true, true, true gives "SACO".
    QCOMPARE(capture::MontarUsuarioDroga(false, false, false), QStringLiteral("N"));
    QCOMPARE(capture::MontarUsuarioDroga(true, false, false), QStringLiteral("SA"));
    QCOMPARE(capture::MontarUsuarioDroga(false, true, true), QStringLiteral("SCO"));
    QCOMPARE(capture::MontarUsuarioDroga(true, true, true), QStringLiteral("SACO"));
}

void TstCapture::janela_data()
{
    QTest::addColumn<QString>("competencia");
    QTest::addColumn<QString>("movimento");
    QTest::addColumn<bool>("fora");
    // From 202310 to 202401 is three months, still inside the window; 202309 is four months back
    // and outside it.
    QTest::newRow("three months before") << "202310"
                                         << "202401" << false;
    QTest::newRow("four months before") << "202309"
                                        << "202401" << true;
    QTest::newRow("the same month") << "202401"
                                    << "202401" << false;
    // With no processing month, no competence month counts as outside, however old.
    QTest::newRow("no processing month") << "202001"
                                         << "" << false;
}

void TstCapture::janela()
{
    QFETCH(QString, competencia);
    QFETCH(QString, movimento);
    QFETCH(bool, fora);
    QCOMPARE(capture::ForaDaJanela(competencia, movimento), fora);
}

// Alteration and deletion touch exactly the row read with the grid, never an
// identical twin; a row that has gone changes nothing.
void TstCapture::acoesPelaLinha()
{
    TestHome home;
    db::Connection &c = home.db();
    const domain::ChaveAtendimento chave =
        domain::ChaveAtendimento::de("7", "202401", "1234567", "000000000000000", "52998224725", "20240105", "AD");
    GravarAtendimento(c, AtendimentoChave("7", "202401", "1234567", "000000000000000", "20240105")
                             .com("CO_CPF_PACIENTE", "52998224725"));
    AcaoGravada a = gravada("0301050074", "20240110", "1");
    a.CO_EQUIPE = domain::ComporCodigoEquipe("0001", "00000002");
    a.CO_CID_PRINCIPAL = QStringLiteral("A000");
    a.FL_ERRO = QStringLiteral("N");
    domain::IncluirAcao(c, chave, a);
    // Both inserts get the same values, so only the row handle returned by CarregarAcoes can tell
    // the twins apart.
    domain::IncluirAcao(c, chave, a);  // an identical twin, as older programs could leave
    c.commit();

    QList<domain::LinhaAcao> linhas = domain::CarregarAcoes(c, chave);
    QCOMPARE(linhas.size(), 2);
    QVERIFY(linhas[0].linha != linhas[1].linha);
    QCOMPARE(linhas[0].acao.CO_ACAO, QStringLiteral("0301050074"));
    QCOMPARE(linhas[0].acao.CO_CID_PRINCIPAL, QStringLiteral("A000"));

    AcaoGravada outra = a;
    outra.NO_QUANTIDADE = QStringLiteral("3");
    // Alters only the second twin through its handle; the first keeps quantity 1.
    QVERIFY(domain::AlterarAcao(c, chave, linhas[1].linha, outra));
    c.commit();
    linhas = domain::CarregarAcoes(c, chave);
    QCOMPARE(linhas.size(), 2);
    // The concatenation reads "13" only if the first row still holds 1 and the second now holds 3,
    // which also shows the reload returns the rows in the same order.
    QCOMPARE(linhas[0].acao.NO_QUANTIDADE.trimmed() + linhas[1].acao.NO_QUANTIDADE.trimmed(), QStringLiteral("13"));

    // The stored twins make the same action a duplicate; under the other
    // instrument the record has no actions.
    const capture::AcaoDigitada mesma{"0301050074", "20240110", "1", "700000000000001", "225125"};
    QCOMPARE(capture::VerificarInclusaoAcao(c, chave, mesma), capture::AcaoDuplicada);
    domain::ChaveAtendimento outroInstrumento = chave;
    outroInstrumento.instrumento = QStringLiteral("PSI");
    QCOMPARE(capture::VerificarInclusaoAcao(c, outroInstrumento, mesma), capture::InclusaoPermitida);

    // Keeps the handle of the deleted row so the calls below can try it again.
    const QString apagada = linhas[0].linha;
    QVERIFY(domain::ExcluirAcao(c, chave, apagada));
    c.commit();
    QCOMPARE(domain::CarregarAcoes(c, chave).size(), 1);
    // The row has gone: nothing to change or delete, and a handle that is
    // no handle at all is refused before any SQL.
    QVERIFY(!domain::ExcluirAcao(c, chave, apagada));
    QVERIFY(!domain::AlterarAcao(c, chave, apagada, outra));
    QVERIFY(!domain::ExcluirAcao(c, chave, QStringLiteral("x' OR 1=1")));
    // Another instrument's key never reaches the row.
    domain::ChaveAtendimento psi = chave;
    psi.instrumento = QStringLiteral("PSI");
    QVERIFY(domain::CarregarAcoes(c, psi).isEmpty());
    // The handle is real and belongs to a row under the AD key, but passed with the PSI key it
    // deletes nothing, as the count of one after it shows.
    QVERIFY(!domain::ExcluirAcao(c, psi, domain::CarregarAcoes(c, chave).value(0).linha));
    QCOMPARE(domain::CarregarAcoes(c, chave).size(), 1);
}

void TstCapture::colunasDaEquipe()
{
    // Before 201508 the team goes into CO_EQUIPE, built from area and team, and the INE passed in
    // is ignored.
    const domain::EquipeDaAcao antes = domain::ColunasEquipe("201507", "12", "345", "0000099999");
    QCOMPARE(antes.CO_EQUIPE, domain::ComporCodigoEquipe("12", "345"));
    QCOMPARE(antes.CO_INE, QString());
    // From 201508 only CO_INE is filled, padded to ten digits ("99999" becomes "0000099999"), and
    // CO_EQUIPE is left empty.
    const domain::EquipeDaAcao depois = domain::ColunasEquipe("201508", "12", "345", "99999");
    QCOMPARE(depois.CO_EQUIPE, QString());
    QCOMPARE(depois.CO_INE, QStringLiteral("0000099999"));
}

// The month's services and classifications, or the month before's when the
// month has none; a classification without a description is not offered.
void TstCapture::servicosEClassificacoes()
{
    TestHome home;
    db::Connection &c = home.db();
    // Table 05 of S_CDN holds service names and table 06 holds classification names keyed by
    // service plus classification. S_PASRV links a procedure's first nine digits to service and
    // classification, only for 202312.
    for (
        const char *sql : {
            "INSERT INTO S_CDN (CDN_TB, CDN_IT, CDN_DSCR) VALUES ('05', '115', 'Atenção domiciliar')",
            "INSERT INTO S_CDN (CDN_TB, CDN_IT, CDN_DSCR) VALUES ('06', '115003', 'EMAD tipo I')",
            "INSERT INTO S_CDN (CDN_TB, CDN_IT, CDN_DSCR) VALUES ('06', '115005', 'Outra')",
            "INSERT INTO S_PASRV (PASRV_CMP, PASRV_PA, PASRV_SRV, PASRV_CSF) VALUES ('202312', '030105007', '115', '003')",
            "INSERT INTO S_PASRV (PASRV_CMP, PASRV_PA, PASRV_SRV, PASRV_CSF) VALUES ('202312', '030105007', '115', '004')",
            "INSERT INTO S_PASRV (PASRV_CMP, PASRV_PA, PASRV_SRV, PASRV_CSF) VALUES ('202312', '030108001', '115', '005')",
        })
        c.execute(QString::fromUtf8(sql));
    c.commit();
    // 202401 has no S_PASRV rows, so the list comes from 202312, the month before; the name comes
    // back upper-cased.
    const QList<domain::ItemCodigo> servicos = domain::ListarServicos(c, "115", "202401");
    QCOMPARE(servicos.size(), 1);
    QCOMPARE(servicos[0].codigo, QStringLiteral("115"));
    QCOMPARE(servicos[0].nome, QStringLiteral("ATENÇÃO DOMICILIAR"));
    QVERIFY(domain::ListarServicos(c, "115", "202403").isEmpty());  // two months on: nothing

    const auto codigos = [](const QList<domain::ItemCodigo> &itens) {
        QStringList out;
        for (const domain::ItemCodigo &i : itens)
            out << i.codigo + u'=' + i.nome;
        return out;
    };
    // Procedure 0301050074 matches PA 030105007 by its first nine digits. Classification 004 has
    // no 115004 description in S_CDN, so only 003 is offered.
    QCOMPARE(codigos(domain::ListarClassificacoes(c, "AD", "115", "0301050074", "202401")),
             QStringList{"003=EMAD TIPO I"});
    // The PSI instrument still gets its classification 005 through procedure 0301080011.
    QCOMPARE(codigos(domain::ListarClassificacoes(c, "PSI", "115", "0301080011", "202401")), QStringList{"005=OUTRA"});
}

// The header in its stored forms; an update keeps an old record's processing
// month and the record's key, and says when there was nothing to update.
void TstCapture::cabecalhoGravado()
{
    TestHome home;
    db::Connection &c = home.db();
    // The record is stored once with processing month 202401 and registration date 2024-01-20; the
    // checks below read back the stored form of each field.
    domain::RegistroAtendimento r = registroCpf("12");
    r.NM_PACIENTE = QStringLiteral("  ANA MARIA ");
    r.CO_NACIONALIDADE = QStringLiteral("10");
    r.CO_CEP = QStringLiteral("01001-000");
    r.CO_MUNICIPIO = QStringLiteral("3550308 SAO PAULO");
    r.CO_QUEX_ESF = QStringLiteral("99");
    r.FL_USUARIO_DROGA = capture::MontarUsuarioDroga(false, true, false);
    domain::IncluirAtendimento(c, r, QStringLiteral("202401"), QDate(2024, 1, 20));
    c.commit();
    const auto valor = [&](const char *coluna) {
        for (const auto &[nome, v] : domain::LerColunasCabecalho(c, r.chave()))
            if (nome == QLatin1String(coluna))
                return v;
        return QStringLiteral("<none>");
    };
    QCOMPARE(valor("NM_PACIENTE"), QStringLiteral("ANA MARIA"));
    // The stored forms: nationality padded to three digits, CEP stripped of its hyphen,
    // municipality cut to its first six characters, QUEX_ESF padded to seven digits. An unset race
    // stays empty and the attendance characteristic defaults to "01".
    QCOMPARE(valor("CO_NACIONALIDADE"), QStringLiteral("010"));
    QCOMPARE(valor("CO_RACA_COR"), QString());
    QCOMPARE(valor("CO_CEP"), QStringLiteral("01001000"));
    QCOMPARE(valor("CO_MUNICIPIO"), QStringLiteral("355030"));
    QCOMPARE(valor("CO_QUEX_ESF"), QStringLiteral("0000099"));
    QCOMPARE(valor("CO_CARACT_ATENDIMENTO"), QStringLiteral("01"));
    // DT_REGISTRO is the date passed in, as yyyyMMdd; DT_MOVIMENTO is the processing month passed
    // in.
    QCOMPARE(valor("DT_REGISTRO"), QStringLiteral("20240120"));
    QCOMPARE(valor("DT_MOVIMENTO"), QStringLiteral("202401"));
    QCOMPARE(valor("FL_ERRO"), QStringLiteral("N"));
    QCOMPARE(valor("FL_USUARIO_DROGA"), QStringLiteral("SC"));

    // Three months on the record moves to the processing month; four months on it stays.
    r.NM_PACIENTE = QStringLiteral("ANA");
    // The competence month is 202401, so 202404 is three months on and the movement month follows
    // it.
    QVERIFY(domain::AlterarAtendimento(c, r, QStringLiteral("202404"), QStringLiteral("S")));
    QCOMPARE(valor("DT_MOVIMENTO"), QStringLiteral("202404"));
    // 202405 is only one month after the stored movement month, yet four months after the
    // competence month, and the month stays. The window is counted from the competence month.
    QVERIFY(domain::AlterarAtendimento(c, r, QStringLiteral("202405"), QStringLiteral("S")));
    QCOMPARE(valor("DT_MOVIMENTO"), QStringLiteral("202404"));
    QCOMPARE(valor("NM_PACIENTE"), QStringLiteral("ANA"));
    QCOMPARE(valor("FL_ERRO"), QStringLiteral("S"));
    c.commit();
    domain::RegistroAtendimento outro = r;
    outro.TP_INSTRUMENTO = QStringLiteral("PSI");
    // Only the instrument differs, so no row has this key; the call returns false.
    QVERIFY(!domain::AlterarAtendimento(c, outro, QStringLiteral("202401"), QStringLiteral("N")));
}

// Leaving without Gravar leaves nothing behind.
void TstCapture::visitaDesistida()
{
    TestHome home;
    db::Connection &c = home.db();
    const domain::RegistroAtendimento r = registroCpf("1");
    {
        capture::VisitaAtendimento visita(c, home.notifier, "202401");
        QVERIFY(!visita.pendente());
        // Inside the visit the action is written but not committed, and the same connection
        // already reads it back.
        QVERIFY(visita.IncluirAcao(r.chave(), gravada("0301050074", "20240110", "1")).concluido());
        QVERIFY(visita.pendente());
        QCOMPARE(domain::CarregarAcoes(c, r.chave()).size(), 1);
    }            // the window closed without saving
    c.commit();  // whatever commits next must not carry the visit
    QCOMPARE(domain::CarregarAcoes(c, r.chave()).size(), 0);
}

// Header, registry (found by the CPF), the check and the actions: one commit.
void TstCapture::gravarUmaVisita()
{
    TestHome home;
    db::Connection &c = home.db();
    domain::RegistroAtendimento r = registroCpf("2");
    capture::VisitaAtendimento visita(c, home.notifier, "202401");
    QVERIFY(visita.IncluirAcao(r.chave(), gravada("0301050074", "20240110", "1")).concluido());
    // g.marca is the error flag written for the record; the count below finds the header with that
    // flag.
    capture::ResultadoGravacao g = visita.Gravar(r, true, QStringLiteral("N"), QDate(2024, 1, 20));
    QVERIFY2(g.concluido(), qPrintable(g.mensagem));
    QCOMPARE(g.mensagem, QStringLiteral("ATENDIMENTO GRAVADO COM SUCESSO!"));
    QVERIFY(g.consistenciaExecutada && g.avisos.isEmpty());
    // A successful save commits the visit's transaction and leaves nothing pending, while the
    // visit object stays usable for further saves.
    QVERIFY(!visita.pendente() && !c.inTransaction());
    QCOMPARE(contar(c, "SELECT COUNT(*) FROM S_QOX_AD WHERE NU_ATENDIMENTO = '2' AND FL_ERRO = '" + g.marca + "'"), 1);
    // The patient registry gains one row for the CPF.
    QCOMPARE(contar(c, "SELECT COUNT(*) FROM CADCNS WHERE CPF = '52998224725'"), 1);
    QCOMPARE(domain::CarregarAcoes(c, r.chave()).size(), 1);

    // Saved again with a blank name: still one registry row (found by the CPF, not the name).
    r.NM_PACIENTE.clear();
    // The second save passes the mark from the first save.
    g = visita.Gravar(r, false, g.marca, QDate(2024, 1, 21));
    QVERIFY2(g.concluido(), qPrintable(g.mensagem));
    QCOMPARE(contar(c, "SELECT COUNT(*) FROM CADCNS WHERE CPF = '52998224725'"), 1);

    // Deleted inside a visit, then committed.
    QVERIFY(visita.Excluir(r.chave()).concluido());
    QVERIFY(!visita.pendente());
    QCOMPARE(contar(c, "SELECT COUNT(*) FROM S_QOX_AD WHERE NU_ATENDIMENTO = '2'"), 0);
    // Both the header and its actions are gone for record 2.
    QCOMPARE(contar(c, "SELECT COUNT(*) FROM S_QOX_AD_ACOES WHERE NU_ATENDIMENTO = '2'"), 0);
}

// A failed write undoes only itself; a failed header commits nothing and
// keeps the visit; a check that cannot run still saves, marked "S".
void TstCapture::falhasNaVisita()
{
    TestHome home;
    db::Connection &c = home.db();
    const domain::RegistroAtendimento r = registroCpf("3");
    // Makes every UPDATE on the actions table fail, here and for the rest of the test.
    FalharEm(c, "S_QOX_AD_ACOES", "UPDATE");
    {
        capture::VisitaAtendimento visita(c, home.notifier, "202401");
        QVERIFY(visita.IncluirAcao(r.chave(), gravada("0301050074", "20240110", "1")).concluido());
        const QString linha = domain::CarregarAcoes(c, r.chave()).value(0).linha;
        // The first action is inserted fine; only the alteration hits the failing UPDATE.
        const base::Resultado alterada = visita.AlterarAcao(r.chave(), linha, gravada("0301050074", "20240111", "2"));
        QVERIFY(alterada.falhou());
        QVERIFY2(alterada.mensagem.startsWith(QStringLiteral("Erro ao atualizar ação \r")),
                 qPrintable(alterada.mensagem));
        // The earlier action is still there, and reaches the save.
        const capture::ResultadoGravacao g = visita.Gravar(r, true, QStringLiteral("N"), QDate(2024, 1, 20));
        QVERIFY2(g.concluido(), qPrintable(g.mensagem));
        QCOMPARE(domain::CarregarAcoes(c, r.chave()).size(), 1);
        QCOMPARE(domain::CarregarAcoes(c, r.chave()).value(0).acao.DT_REALIZACAO, QStringLiteral("20240110"));
        // The check updates action rows, so under this trigger it may not run. When it does not,
        // the record is still saved, marked "S", with a warning naming the skipped check.
        if (!g.consistenciaExecutada) {  // the check marks actions, which the trigger refuses
            QCOMPARE(g.marca, QStringLiteral("S"));
            QVERIFY(g.avisos.join(u' ').contains(QStringLiteral("CONSISTÊNCIA NÃO FOI EXECUTADA")));
        }
    }

    // From here the header INSERT fails too, so the save itself cannot succeed.
    FalharEm(c, "S_QOX_AD", "INSERT");
    const domain::RegistroAtendimento outro = registroCpf("4");
    capture::VisitaAtendimento visita(c, home.notifier, "202401");
    QVERIFY(visita.IncluirAcao(outro.chave(), gravada("0101010010", "20240110", "1")).concluido());
    const capture::ResultadoGravacao g = visita.Gravar(outro, true, QStringLiteral("N"), QDate(2024, 1, 20));
    QVERIFY(g.falhou());
    QVERIFY2(g.mensagem.startsWith(QStringLiteral("ERRO AO GRAVAR ATENDIMENTO!\r\n")), qPrintable(g.mensagem));
    // After the failed save the uncommitted action is still readable and the visit still pending.
    QVERIFY(visita.pendente());  // the action typed so far is kept for another try
    QCOMPARE(domain::CarregarAcoes(c, outro.chave()).size(), 1);
    // Abandoning rolls the action back; no header for record 4 was ever written.
    visita.Desistir();
    QCOMPARE(domain::CarregarAcoes(c, outro.chave()).size(), 0);
    QCOMPARE(contar(c, "SELECT COUNT(*) FROM S_QOX_AD WHERE NU_ATENDIMENTO = '4'"), 0);
}

// The typed action's rules are the check's: an action the check would mark
// is not consistent here, and a record outside the window is not checked.
void TstCapture::validarAcao()
{
    TestHome home;
    db::Connection &c = home.db();
    // The check engine runs against processing month 202401 on the test database.
    consistency::ClsConsistencia engine(c, home.notifier, "202401");
    domain::RegistroAtendimento r = registroCpf("5");
    domain::RegistroAcao a;
    // The CNS "123" and the missing kit entry give the check something to mark.
    a.CO_ACAO = QStringLiteral("0301050074");  // not in this (empty) kit
    a.DT_REALIZACAO = QStringLiteral("20240110");
    a.NO_QUANTIDADE = QStringLiteral("1");
    a.CO_CNS_MEDICO = QStringLiteral("123");
    a.CO_CBO = QStringLiteral("225125");
    // The empty last argument passes no further data to the validation.
    const capture::ResultadoValidacaoAcao v = capture::ValidarAcao(engine, "202401", r, a, {});
    QVERIFY(!v.consistente);
    QVERIFY(!v.codigos.isEmpty());
    // A failing action also reports that a classification is required.
    QVERIFY(v.classificacaoObrigatoria);
    QCOMPARE(contar(c, "SELECT COUNT(*) FROM S_ERROS_QOX_AD"), 0);  // writes nothing

    r.DT_COMPETENCIA = QStringLiteral("202309");  // four months before the processing month
    // With competence month 202309 the record is four months before 202401, so the same action
    // passes unchecked.
    QVERIFY(capture::ValidarAcao(engine, "202401", r, a, {}).consistente);
}

namespace {

// Records of the list's tests: number, month, name, patient, flag, actions.
void semearLista(db::Connection &c)
{
    struct R {
        const char *numero, *mes, *nome, *cns, *cpf, *erro, *instrumento;
        int acoes;
    };
    // clang-format off
    const R rs[] = {
        {"1", "202401", "BRUNO", "700000000000001", nullptr, "N", "AD", 2},
        {"2", "202401", "ANA", "700000000000002", nullptr, "S", "AD", 1},
        {"3", "202401", "ANA", "000000000000000", "52998224725", "", "AD", 0},
        {"4", "202312", "CARLA", "700000000000002", nullptr, "N", "AD", 1},
        {"5", "202401", "DORA", "700000000000005", nullptr, "N", "PSI", 1},
    };
    // clang-format on
    GravadorAtendimentos g(c);
    for (const R &r : rs) {
        // Every record shares the executor and the start date 20231201; they differ in number,
        // month, patient, instrument and error flag.
        NovoAtendimento a = AtendimentoChave(r.numero, r.mes, "1234567", r.cns, "20231201", r.instrumento);
        // Record 3 gets a blank error flag, which the "without errors" filter must not take as
        // "N".
        a.com("NM_PACIENTE", QString::fromLatin1(r.nome)).com("FL_ERRO", QString::fromLatin1(r.erro));
        if (r.cpf)
            a.com("CO_CPF_PACIENTE", QString::fromLatin1(r.cpf));
        for (int i = 0; i < r.acoes; ++i)
            a.acao({{"CO_ACAO", "0301050074"}, {"DT_REALIZACAO", QStringLiteral("2024010%1").arg(i + 1)}});
        g.gravar(a);
    }
    c.commit();
}

// Reads the filtered list as "number:actions" entries.
QStringList numeros(db::Connection &c, const domain::FiltroLista &f, const domain::OrdemLista &o = {})
{
    QStringList out;
    domain::CursorLista cursor(c, f, o);
    // Batches of two make a three-record list cross a batch boundary; the loop stops at the first
    // empty batch.
    for (QList<domain::LinhaLista> lote = cursor.ler(2); !lote.isEmpty(); lote = cursor.ler(2))
        for (const domain::LinhaLista &l : lote)
            out << l.NU_ATENDIMENTO + u':' + QString::number(l.acoes);
    return out;
}

// An AD filter for one month; an empty month lists every month.
domain::FiltroLista filtroAd(const QString &mes = QStringLiteral("202401"))
{
    domain::FiltroLista f;
    f.instrumento = QStringLiteral("AD");
    f.competencia = mes;
    return f;
}

}  // namespace

void TstCapture::lista_data()
{
    // A filter and the records it lists, in order, with their action counts.
    QTest::addColumn<QString>("mes");
    QTest::addColumn<QString>("identificador");
    QTest::addColumn<int>("erros");  // FiltroErro
    QTest::addColumn<QStringList>("esperado");
    QTest::newRow("the month by name, twins by number") << "202401"
                                                        << "" << 0 << QStringList{"2:1", "3:0", "1:2"};
    QTest::newRow("every month of a patient") << ""
                                              << "700000000000002" << 0 << QStringList{"2:1", "4:1"};
    QTest::newRow("a CPF of three digits is padded") << ""
                                                     << "52998224725" << 0 << QStringList{"3:0"};
    QTest::newRow("with errors") << "202401"
                                 << "" << 1 << QStringList{"2:1"};
    QTest::newRow("without errors: not the blank mark") << "202401"
                                                        << "" << 2 << QStringList{"1:2"};
    QTest::newRow("nothing") << "202402"
                             << "" << 0 << QStringList{};
}

void TstCapture::lista()
{
    QFETCH(QString, mes);
    QFETCH(QString, identificador);
    QFETCH(int, erros);
    QFETCH(QStringList, esperado);
    TestHome home;
    db::Connection &c = home.db();
    semearLista(c);
    domain::FiltroLista f = filtroAd(mes);
    f.identificador = identificador;
    f.erros = domain::FiltroErro(erros);
    QCOMPARE(numeros(c, f), esperado);
    // The count query and the cursor must agree for every filter.
    QCOMPARE(domain::ContarAtendimentos(c, f), qint64(esperado.size()));
}

void TstCapture::listaOrdenada()
{
    TestHome home;
    db::Connection &c = home.db();
    semearLista(c);
    domain::FiltroLista todos = filtroAd(QString());
    // Ordered by month with false, 202312 (record 4) comes before the three 202401 records, and
    // ties keep number order 1, 2, 3 rather than name order.
    QCOMPARE(numeros(c, todos, {domain::ColCompetencia, false}), (QStringList{"4:1", "1:2", "2:1", "3:0"}));
    // With true the months reverse, yet ties still run 1, 2, 3.
    QCOMPARE(numeros(c, todos, {domain::ColCompetencia, true}), (QStringList{"1:2", "2:1", "3:0", "4:1"}));
    // Documents are listed with zeros when absent.
    domain::CursorLista cursor(c, filtroAd());
    const QList<domain::LinhaLista> linhas = cursor.ler(10);
    QCOMPARE(linhas.at(0).CO_CPF_PACIENTE, domain::kCpfZerado);
    QCOMPARE(linhas.at(1).CO_CPF_PACIENTE, QStringLiteral("52998224725"));
    // A month's list in name order comes straight from its index.
    db::Statement s(c, domain::TextoConsultaLista(filtroAd()));
    const QString plano = s.plan();
    // The plan must walk the S_QOX_AD_LISTA index with no SORT step.
    QVERIFY2(plano.contains("ORDER S_QOX_AD_LISTA") && !plano.contains("SORT"), qPrintable(plano));
}

void TstCapture::buscaEContinuidade()
{
    TestHome home;
    db::Connection &c = home.db();
    semearLista(c);
    // The latest record of the episode within the months asked.
    const auto achado =
        domain::BuscarAtendimento(c, "202310", "202401", "1234567", "700000000000002", "01/12/2023", "AD");
    QVERIFY(achado);
    QCOMPARE(achado->registro.NU_ATENDIMENTO, QStringLiteral("2"));
    // Record 1 is in 202401, outside 202310 to 202312, so nothing is found.
    QVERIFY(!domain::BuscarAtendimento(c, "202310", "202312", "1234567", "700000000000001", "20231201", "AD"));
    // Record 4 (202312) is continued, open, in 202401 by record 2.
    QVERIFY(domain::ExisteContinuidade(c, "12/2023", "1234567", "01/12/2023", domain::kCpfZerado, "700000000000002",
                                       "AD", "202401"));
    // No record holds CNS ...009, so there is no continuation.
    QVERIFY(!domain::ExisteContinuidade(c, "12/2023", "1234567", "01/12/2023", domain::kCpfZerado, "700000000000009",
                                        "AD", "202401"));
    QVERIFY(!domain::ExisteContinuidade(c, "01/2024", "1234567", "01/12/2023", domain::kCpfZerado, "700000000000002",
                                        "AD", "202401"));  // the next month is after the processing month
}

void TstCapture::excluirDoFiltro()
{
    TestHome home;
    db::Connection &c = home.db();
    // Two CPF patients sharing every other key column, one with errors.
    GravadorAtendimentos g(c);
    // Both records are number 7 with the same key apart from the CPF, and each gets one action;
    // only the first has errors.
    for (const auto &[cpf, erro] : {std::pair{"52998224725", "S"}, std::pair{"11144477735", "N"}}) {
        NovoAtendimento a = AtendimentoChave("7", "202401", "1234567", domain::kCnsZerado, "20240105");
        a.com("CO_CPF_PACIENTE", QString::fromLatin1(cpf)).com("FL_ERRO", QString::fromLatin1(erro));
        a.acao({{"CO_ACAO", "0301050074"}, {"DT_REALIZACAO", "20240110"}});
        g.gravar(a);
    }
    // Twelve more error records, numbered 100 to 111, with distinct CNS values 700000000000100 to
    // 700000000000111, so the deletion spans many rows.
    for (int i = 0; i < 12; ++i) {
        NovoAtendimento a =
            AtendimentoChave(QString::number(100 + i), "202401", "1234567",
                             QStringLiteral("7000000000001%1").arg(i, 2, 10, QLatin1Char('0')), "20240105");
        a.com("FL_ERRO", QStringLiteral("S"));
        g.gravar(a);
    }
    // An error row for the CPF record with errors; it must go along with the record.
    c.execute("INSERT INTO S_ERROS_QOX_AD (NU_ATENDIMENTO, DT_COMPETENCIA, CO_QUEX, CO_CNS_PACIENTE, CO_CPF_PACIENTE, "
              "DT_INICIO, TP_INSTRUMENTO, DT_MOVIMENTO, CO_ERRO, DS_DESCRICAO) VALUES ('7', '202401', '1234567', "
              "'000000000000000', '52998224725', '20240105', 'AD', '202401', '0017', 'X')");
    c.commit();
    // Whatever the filter, only records with errors go.
    const domain::FiltroLista f = filtroAd();

    // A failure deletes nothing.
    FalharEm(c, "S_QOX_AD_ACOES", "DELETE");
    // The failure comes from deleting actions, and the header count stays at all 14 records, so
    // the deletion is all or nothing.
    QVERIFY_THROWS_EXCEPTION(db::DbError, domain::ExcluirAtendimentosDoFiltro(c, f));
    QCOMPARE(contar(c, "SELECT COUNT(*) FROM S_QOX_AD"), 14);
    // FalharEm's DELETE trigger is removed by this name so the next attempt can succeed.
    c.execute("DROP TRIGGER T_TESTE_DELETE");
    c.commit();

    // Thirteen records have flag "S": the first CPF record plus the twelve numbered ones.
    QCOMPARE(domain::ExcluirAtendimentosDoFiltro(c, f), qint64(13));
    QCOMPARE(contar(c, "SELECT COUNT(*) FROM S_QOX_AD"), 1);
    QCOMPARE(contar(c, "SELECT COUNT(*) FROM S_QOX_AD WHERE CO_CPF_PACIENTE = '11144477735'"), 1);
    // The surviving action is the "N" twin's, so actions are deleted by the full key including the
    // CPF, not by number alone.
    QCOMPARE(contar(c, "SELECT COUNT(*) FROM S_QOX_AD_ACOES"), 1);
    QCOMPARE(contar(c, "SELECT COUNT(*) FROM S_ERROS_QOX_AD"), 0);
}

QTEST_GUILESS_MAIN(TstCapture)
#include "tst_capture.moc"
