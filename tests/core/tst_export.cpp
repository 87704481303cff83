// The production file: its lines byte for byte, which records and actions
// go into it, the batch control, and the export as one unit with its
// delivery protocol.
#include "support/CareRecords.h"
#include "support/Golden.h"
#include "support/KitSlice.h"
#include "support/TestHome.h"

#include "core/app/Manager.h"
#include "core/app/Operators.h"
#include "core/base/Win1252.h"
#include "core/db/Statement.h"
#include "core/domain/CareRecordKey.h"
#include "core/domain/ValueRules.h"
#include "core/exchange/Export.h"
#include "core/exchange/ProductionLayout.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <limits>

using namespace exchange;

namespace {

QDateTime agora() { return QDateTime(QDate(2024, 2, 3), QTime(10, 20, 30)); }
// The header carries only the part after the space, "02.35", at position 123, left-justified in 15
// columns; the protocol's second line shows the whole text.
const QString kVersao = QStringLiteral("Versão 02.35");

// --- Lines drawn by hand ------------------------------------------------------------------

using Campos = QList<QPair<int, QByteArray>>;

// A line as the layout tables draw it: each text at its 1-based position, on blanks.
QByteArray colocar(int tamanho, const Campos &campos)
{
    // The line starts as `tamanho` blanks. Each field overwrites exactly its own bytes, so gaps
    // stay blank and a later field overlapping an earlier one wins. For example, {3, "35"} fills
    // bytes 3 and 4.
    QByteArray l(tamanho, ' ');
    for (const auto &[posicao, texto] : campos)
        l.replace(posicao - 1, texto.size(), texto);
    return l;
}

QByteArray controle(const QByteArray &linha)
{
    // Builds the expected control from the domain's field sum and the application's cipher, apart
    // from ControleDaLinha. The round trip through Windows-1252 is there because both steps work
    // on text while the line is bytes.
    return win1252::encode(app::CifrarSenha(domain::CalcularCampoControle(win1252::decode(linha))));
}

// Line, then its own 4-byte control, then CR LF. Every expected line has this shape except the 05
// line from 201508, whose control sits before the team code.
QByteArray fechada(const QByteArray &linha) { return linha + controle(linha) + "\r\n"; }

// Where two lines first part, for a readable failure.
QString diferenca(const QByteArray &obtido, const QByteArray &esperado)
{
    qsizetype i = 0;
    // `i` ends at the length of the common prefix, or at the shorter length when one line is a
    // prefix of the other.
    while (i < obtido.size() && i < esperado.size() && obtido[i] == esperado[i])
        ++i;
    // The position is reported 1-based, as the layout tables count. Twenty bytes from there are
    // percent-encoded with blanks kept, so accented bytes, CR and LF show up without garbling the
    // message.
    return QStringLiteral("lengths %1/%2, first difference at position %3: got \"%4\", expected \"%5\"")
        .arg(obtido.size())
        .arg(esperado.size())
        .arg(i + 1)
        .arg(QString::fromLatin1(obtido.mid(i, 20).toPercentEncoding(" ")),
             QString::fromLatin1(esperado.mid(i, 20).toPercentEncoding(" ")));
}

// Stored values by column; an absent column is NULL. The views handed to the
// builders point into this storage, which outlives them.
struct Valores {
    QHash<QByteArray, QByteArray> colunas;
    // Returns a view, not a copy. A missing column gives a default-constructed view, which the
    // builders receive as NULL.
    QByteArrayView operator[](const char *nome) const
    {
        const auto it = colunas.constFind(QByteArray(nome));
        return it == colunas.cend() ? QByteArrayView() : QByteArrayView(*it);
    }
};

CamposAtendimento atendimento(const Valores &v)
{
    CamposAtendimento r;
// Stringizing the member name makes the column key and the struct field the same word. A listed
// field whose column is absent gets the null view.
#define COLUNA(nome) r.nome = v[#nome]
    // clang-format off
    COLUNA(DT_COMPETENCIA); COLUNA(CO_QUEX_EXECUTANTE); COLUNA(CO_CNS_PACIENTE); COLUNA(DT_INICIO); COLUNA(DT_FIM);
    COLUNA(NM_PACIENTE); COLUNA(NO_PRONTUARIO); COLUNA(NM_MAE); COLUNA(DS_LOGRADOURO); COLUNA(NO_LOGRADOURO);
    COLUNA(DS_COMPLEMENTO); COLUNA(CO_CEP); COLUNA(CO_MUNICIPIO); COLUNA(DT_NASC); COLUNA(SG_SEXO); COLUNA(CO_RACA_COR);
    COLUNA(NM_RESPONSAVEL); COLUNA(CO_NACIONALIDADE); COLUNA(CO_ETNIA); COLUNA(NO_TEL_RES); COLUNA(NO_TEL_CEL);
    COLUNA(CO_MOTIVO_SAIDA_PERMANENCIA); COLUNA(DT_OBITO_ALTA); COLUNA(CO_CID_PRINCIPAL); COLUNA(CO_CID_SECUNDARIO1);
    COLUNA(CO_CID_SECUNDARIO2); COLUNA(CO_CID_SECUNDARIO3); COLUNA(CO_CID_CAUSAS); COLUNA(CO_CARACT_ATENDIMENTO);
    COLUNA(CO_ORIGEM_PACIENTE); COLUNA(FL_COB_EST_SAUDE_FAMILIA); COLUNA(CO_QUEX_ESF); COLUNA(CO_DESTINO_PACIENTE);
    COLUNA(DS_SIS_ORIGEM); COLUNA(DS_BAIRRO); COLUNA(CO_CDN_IT_LOGRADOURO); COLUNA(DS_EMAIL); COLUNA(FL_SITUACAO_RUA);
    COLUNA(FL_USUARIO_DROGA); COLUNA(NO_AUTORIZACAO); COLUNA(CO_CPF_PACIENTE);
    // clang-format on
#undef COLUNA
    return r;
}

CamposAcao acao(const Valores &v)
{
    CamposAcao a;
// Same mapping as for the care record, over the action's own field list.
#define COLUNA(nome) a.nome = v[#nome]
    // clang-format off
    COLUNA(DT_COMPETENCIA); COLUNA(CO_QUEX_EXECUTANTE); COLUNA(CO_CNS_PACIENTE); COLUNA(DT_INICIO); COLUNA(CO_ACAO);
    COLUNA(CO_CBO); COLUNA(CO_CNS_MEDICO); COLUNA(DT_REALIZACAO); COLUNA(CO_SERVICO); COLUNA(CO_CLASSIFICACAO);
    COLUNA(CO_EQUIPE); COLUNA(NO_QUANTIDADE); COLUNA(DS_SIS_ORIGEM); COLUNA(CO_CID_PRINCIPAL); COLUNA(CO_INE);
    COLUNA(FL_LOCAL_REALIZACAO); COLUNA(CO_CPF_PACIENTE);
    // clang-format on
#undef COLUNA
    return a;
}

// A record with every column filled: accents, values longer than their
// fields, a NULL or two.
Valores atendimentoCompleto()
{
    // clang-format off
    return {{{"DT_COMPETENCIA", "202305"}, {"CO_QUEX_EXECUTANTE", "1234567"}, {"CO_CNS_PACIENTE", "898001234567890"},
             {"DT_INICIO", "20230501"}, {"DT_FIM", "20230531"}, {"NM_PACIENTE", "JO\xC3O DA SILVA"},
             {"NO_PRONTUARIO", "PR-1"}, {"NM_MAE", "MARIA CONCEI\xC7\xC3O DE ALBUQUERQUE NETO"},
             {"DS_LOGRADOURO", "PRA\xC7" "A DA S\xC9"}, {"NO_LOGRADOURO", "12"}, {"DS_COMPLEMENTO", "t\xE9rreo"},
             {"CO_CEP", "01001000"}, {"CO_MUNICIPIO", "3550308"}, {"DT_NASC", "19500101"}, {"SG_SEXO", "F"},
             {"CO_RACA_COR", "05"}, {"NM_RESPONSAVEL", "JO\xC3O RESPONS\xC1VEL"}, {"CO_NACIONALIDADE", "010"},
             {"CO_ETNIA", "0012"}, {"NO_TEL_RES", "1133334444"}, {"NO_TEL_CEL", "11999998888"},
             {"CO_MOTIVO_SAIDA_PERMANENCIA", "21"}, {"CO_CID_PRINCIPAL", "A00"}, {"CO_CID_SECUNDARIO1", "B01"},
             {"CO_CID_SECUNDARIO2", "C02"}, {"CO_CID_CAUSAS", "Z99"}, {"CO_CARACT_ATENDIMENTO", "01"},
             {"CO_ORIGEM_PACIENTE", "02"}, {"FL_COB_EST_SAUDE_FAMILIA", "S"}, {"CO_QUEX_ESF", "7654321"},
             {"CO_DESTINO_PACIENTE", "00"}, {"DS_SIS_ORIGEM", ""}, {"DS_BAIRRO", "S\xC3O JOS\xC9"},
             {"CO_CDN_IT_LOGRADOURO", "081"}, {"DS_EMAIL", "joao@example.org"}, {"FL_SITUACAO_RUA", "N"},
             {"FL_USUARIO_DROGA", "ALC"}, {"NO_AUTORIZACAO", "3524210000015"}, {"CO_CPF_PACIENTE", "12345678909"}}};
    // clang-format on
}

// Positions 1 to 300 of that record's line, with 3 stored actions.
Campos inicioEsperado(const char *tipo)
{
    // clang-format off
    return {{1, tipo}, {3, "35"}, {5, "202305"}, {11, "1234567"}, {18, "898001234567890"}, {33, "20230501"},
            {41, "20230531"}, {49, "JOAO DA SILVA"}, {79, "PR-1"}, {89, "MARIA CONCEICAO DE ALBUQUERQUE"},
            {119, "PRACA DA SE"}, {149, "12"}, {154, "terreo"}, {164, "01001000"}, {172, "3550308"},
            {179, "19500101"}, {187, "F"}, {188, "05"}, {190, "JO\xC3O RESPONS\xC1VEL"}, {220, "010"}, {223, "0012"},
            {227, "1133334444"}, {238, "11999998888"}, {249, "21"}, {259, "A00"}, {263, "B01"}, {267, "C02"},
            {275, "Z99"}, {279, "01"}, {281, "02"}, {283, "S"}, {284, "7654321"}, {291, "00003"}, {296, "00"},
            {298, "QOX"}};
    // clang-format on
}

// An action with every column filled. The expectations below show the builders' rules on it. The
// quantity "7     " becomes "000007", with blanks dropped and six digits zero-padded. "SIAB" is
// cut to "SIA". The CPF "123456789" becomes "00123456789" on the 16 line.
Valores acaoCompleta()
{
    // clang-format off
    return {{{"DT_COMPETENCIA", "202305"}, {"CO_QUEX_EXECUTANTE", "1234567"}, {"CO_CNS_PACIENTE", "898001234567890"},
             {"DT_INICIO", "20230501"}, {"CO_ACAO", "0301050074"}, {"CO_CBO", "225125"},
             {"CO_CNS_MEDICO", "123456789010000"}, {"DT_REALIZACAO", "20230510"}, {"CO_SERVICO", "113"},
             {"CO_CLASSIFICACAO", "003"}, {"CO_EQUIPE", "0001"}, {"NO_QUANTIDADE", "7     "},
             {"DS_SIS_ORIGEM", "SIAB"}, {"CO_CID_PRINCIPAL", "F20"}, {"CO_INE", "0000000101"},
             {"FL_LOCAL_REALIZACAO", "C"}, {"CO_CPF_PACIENTE", "123456789"}}};
    // clang-format on
}

// Positions 1 to 94 of an action line as acaoCompleta fills them. These positions are shared by
// the 05 and 16 layouts.
Campos inicioAcaoEsperado(const char *tipo)
{
    // clang-format off
    return {{1, tipo}, {3, "35"}, {5, "202305"}, {11, "1234567"}, {18, "898001234567890"}, {33, "20230501"},
            {41, "0301050074"}, {51, "225125"}, {57, "123456789010000"}, {72, "20230510"}, {80, "113"}, {83, "003"}};
    // clang-format on
}

// The manager data a header carries, batch control 1234.
CabecalhoArquivo cabecalhoDeTeste(const QString &nome)
{
    // The first field is the processing month. The protocol prints it as JAN/2024. The type "M"
    // prints as MUNICIPAL there, and deliveryProtocol switches it to "E" for ESTADUAL.
    return {"202401", nome, "SMS", "12345678000199", "SECRETARIA DE SAUDE", "M", "SP", "1234"};
}

// What a builder appended after an earlier line: the control covers its own line only.
template <typename Construir> QByteArray acrescentado(Construir construir)
{
    const QByteArray anterior = "LINHA ANTERIOR\r\n";
    QByteArray saida = anterior;
    // Seeding the buffer with an earlier line catches a builder that clears the buffer, rewrites
    // it, or computes its control over more than the line it appends.
    construir(saida);
    // A lost or altered earlier line yields a marker text that can never equal an expected line,
    // so the row fails.
    return saida.startsWith(anterior) ? saida.mid(anterior.size()) : QByteArray("earlier line lost");
}

// The movement month picks the layout, for example 201304 against 201305 for 04 lines. "35" is
// written at position 3 of every record and action line.
FormatoArquivo formato(const char *movimento) { return {QString::fromLatin1(movimento), "35"}; }

// --- Stored records -----------------------------------------------------------------------

const QString kEstabelecimento = QStringLiteral("1234567");

void gravarGestor(db::Connection &c)
{
    // These are the manager data the export requires. refusals makes them count as unset by
    // overwriting the state afterwards.
    const app::DadosGestor d{"SECRETARIA X", "SMS", "12345678000199", "SECRETARIA DE SAUDE", "355030", "SP", "M"};
    QVERIFY(app::GravarDadosGestor(c, d).concluido());
}

void prepararInstalacao(db::Connection &c)
{
    // The kit slice comes first; the manager data are recorded on top of it.
    SemearFatiaKit(c);
    gravarGestor(c);
}

// Only what the writer selects, orders and counts by; the name tells the record.
NovoAtendimento registro(const QString &numero, const QString &competencia, const QString &movimento,
                         const QString &instrumento, const QString &cns, const QString &erro = QStringLiteral("N"),
                         const QString &inicio = {})
{
    // With no start given, it becomes the work month plus "01", so "202401" gives "20240101". Two
    // records that share patient, month, establishment and start are one care record, so tests
    // that need a twin pass a different start.
    NovoAtendimento a = AtendimentoChave(numero, competencia, kEstabelecimento, cns,
                                         inicio.isEmpty() ? competencia + QStringLiteral("01") : inicio, instrumento);
    // The name is instrument plus number, for example "AD11". resumo reads it back from positions
    // 49 to 78, which lets the expected lists name the record.
    a.com("DT_MOVIMENTO", movimento)
        .com("FL_ERRO", erro)
        .com("CO_CPF_PACIENTE", domain::kCpfZerado)
        .com("NM_PACIENTE", instrumento + numero);
    return a;
}

// The quantity is stored as given, so tests can store unpadded numbers ("5", "10") or non-numbers
// ("A1").
Colunas acaoGravada(const QString &procedimento, const QString &data, const QString &quantidade)
{
    // clang-format off
    return {{"CO_ACAO", procedimento}, {"DT_REALIZACAO", data}, {"NO_QUANTIDADE", quantidade},
            {"CO_CNS_MEDICO", kProfissional}, {"CO_CBO", "225125"}};
    // clang-format on
}

// A line of the file in short: type and name with the action count, or type,
// date and procedure.
QString resumo(const QByteArray &l)
{
    const QByteArray tipo = l.left(2);
    // Record lines (04, 15) give the name from bytes 49–78 and the 5-digit action count from bytes
    // 291–295.
    if (tipo == "04" || tipo == "15")
        return QString::fromLatin1(tipo + ' ' + l.mid(48, 30).trimmed() + ' ' + l.mid(290, 5));
    // Action lines (05, 16) give the date from bytes 72–79 and the procedure from bytes 41–50.
    if (tipo == "05" || tipo == "16")
        return QString::fromLatin1(tipo + ' ' + l.mid(71, 8) + ' ' + l.mid(40, 10));
    return QString::fromLatin1(tipo);
}

// "number instrument date" for every record, the export date empty when unset.
QStringList carimbos(db::Connection &c)
{
    // COALESCE turns an unset date into an empty text, so an unstamped record reads as "3 PSI "
    // with the trailing blank. Ordering by number, then instrument, keeps record 12's AD and PSI
    // rows in a fixed order.
    db::Statement s(c, "SELECT NU_ATENDIMENTO, TP_INSTRUMENTO, COALESCE(DT_EXPORTACAO, '') FROM S_QOX_AD "
                       "ORDER BY NU_ATENDIMENTO, TP_INSTRUMENTO");
    s.execute();
    QStringList out;
    while (s.next())
        out << QStringLiteral("%1 %2 %3").arg(s.text(0).trimmed(), s.text(1).trimmed(), s.text(2).trimmed());
    return out;
}

// A row counts only when its export date is neither NULL nor empty.
const char *const kContarCarimbados =
    "SELECT COUNT(*) FROM S_QOX_AD WHERE DT_EXPORTACAO IS NOT NULL AND DT_EXPORTACAO <> ''";

// std::get throws if the scalar comes back as any alternative other than qint64.
qint64 contar(db::Connection &c, const char *sql) { return std::get<qint64>(c.scalar(QString::fromLatin1(sql))); }

// Every file of a folder with its bytes.
QMap<QString, QByteArray> conteudo(const QString &pasta)
{
    QMap<QString, QByteArray> out;
    // Hidden files are listed too, so a temporary file left behind by the export shows in the
    // before/after comparisons.
    for (const QString &nome : QDir(pasta).entryList(QDir::Files | QDir::Hidden)) {
        QFile f(QDir(pasta).filePath(nome));
        // An unreadable file gets a marker text, so it still differs from any expected contents
        // instead of reading as empty.
        out.insert(nome, f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("unreadable"));
    }
    return out;
}

void gravarArquivo(const QString &caminho, const QByteArray &dados)
{
    QFile f(caminho);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(dados), dados.size());
}

// The default name "123456" yields AA123456.JAN and AA123456_PROTOCOLO.JAN for processing month
// 202401.
PedidoExportacao pedido(const QString &pasta, const QString &nome = QStringLiteral("123456"))
{
    PedidoExportacao p;
    p.pasta = pasta;
    p.nome = nome;
    // A fixed clock makes the export date stamped on records (20240203) and the protocol's time
    // repeatable.
    p.relogio = [] { return agora(); };
    return p;
}

// Asks to stop once set. Each report takes longer than any reporting
// interval, so work that passes reports on only now and then still sees it.
class Parada : public base::Progress {
public:
    bool parar = false;
    // Each report sleeps 150 ms once a stop has been asked. Work that checks stopRequested only
    // between reports then still reaches a check while the flag is set.
    void setTotal(qint64) override { esperar(); }
    void setPosition(qint64) override { esperar(); }
    void setText(const QString &) override { esperar(); }
    // Only the `parar` flag decides; failedExportLeavesNothing sets it from the before-writing
    // hook.
    bool stopRequested() override { return parar; }

private:
    void esperar()
    {
        if (parar)
            QThread::msleep(150);
    }
};

}  // namespace

// Each _data slot feeds the slot of the same name, which Qt Test runs once per row.
class TstExport : public QObject {
    Q_OBJECT

private slots:
    void lineLayouts_data();
    void lineLayouts();
    void lineControl_data();
    void lineControl();
    void numbersForTheBatchControl_data();
    void numbersForTheBatchControl();
    void plainLettersWhereTheLayoutSaysSo();
    void zeroCodesAreBlank_data();
    void zeroCodesAreBlank();
    void selectionAndOrder();
    void actionsInTheOrderOfTheirLines();
    void batchControlByHand();
    void batchControlPastSignedRange();
    void fileNames_data();
    void fileNames();
    void monthWithoutPsychosocialRecords();
    void exportStampsExactlyTheRecordsWritten();
    void failedExportLeavesNothing_data();
    void failedExportLeavesNothing();
    void refusals_data();
    void refusals();
    void deliveryProtocol();
};

void TstExport::lineLayouts_data()
{
    QTest::addColumn<QByteArray>("obtido");
    QTest::addColumn<QByteArray>("esperado");
    QTest::addColumn<int>("tamanho");

    // The name is longer than its 30 columns, so only "SECRETARIA MUNICIPAL DE SAUDE " fits at
    // position 24. Record count 42 is written as "000042" at 14, and control "1234" at 20.
    const CabecalhoArquivo cab = cabecalhoDeTeste("SECRETARIA MUNICIPAL DE SAUDE DE SAO JOAO");
    // clang-format off
    const Campos cabecalho{{1, "01"}, {3, "#QOX#"}, {8, "202401"}, {14, "000042"}, {20, "1234"},
                           {24, "SECRETARIA MUNICIPAL DE SAUDE "}, {54, "SMS"}, {60, "12345678000199"},
                           {74, "SECRETARIA DE SAUDE"}, {114, "M"}, {115, "20240203"}, {123, "02.35"}};
    // clang-format on
    QTest::newRow("01") << LinhaCabecalho(cab, 42, "20240203", kVersao, "202401")
                        << colocar(144, cabecalho + Campos{{139, "202401"}}) + "\r\n"
                        << 144;
    // In the first row the 6-character kit version sits at 139, leaving 138 blank. A longer
    // version keeps its first 7 characters at 138–144.
    QTest::newRow("01, kit version longer than its field")
        << LinhaCabecalho(cab, 42, "20240203", kVersao, "2024010A9")
        << colocar(144, cabecalho + Campos{{138, "2024010"}}) + "\r\n"
        << 144;

    const Valores r = atendimentoCompleto();
    const Campos endereco{{301, "S\xC3O JOS\xC9"}, {331, "081"}, {334, "joao@example.org"}};
    // `ad` builds a home-care record line for any values and action count. `psi` always uses the
    // full record with 3 actions.
    auto ad = [&](const char *mes, const Valores &v, qint64 acoes) {
        return acrescentado([&](QByteArray &s) { AcrescentarAtendimentoAd(s, formato(mes), atendimento(v), acoes); });
    };
    auto psi = [&](const char *mes) {
        return acrescentado([&](QByteArray &s) { AcrescentarAtendimentoPsi(s, formato(mes), atendimento(r), 3); });
    };
    // Up to movement 201304 the 04 line ends at column 300. From 201305 it grows to 373, with the
    // district, street code and e-mail at 301, 331 and 334.
    QTest::newRow("04 up to 201304") << ad("201304", r, 3) << fechada(colocar(300, inicioEsperado("04"))) << 304;
    QTest::newRow("04 after 201304") << ad("201305", r, 3) << fechada(colocar(373, inicioEsperado("04") + endereco))
                                     << 377;
    // With every column NULL, only the type, "35", the action count "00000" and the source system
    // "QOX" at 298 are written; the rest stays blank.
    QTest::newRow("04 of NULLs") << ad("201305", Valores{}, 0)
                                 << fechada(colocar(373, {{1, "04"}, {3, "35"}, {291, "00000"}, {298, "QOX"}})) << 377;
    const Campos psiProprios{{301, "N"}, {302, "ALC"}, {306, "3524210000015"}};
    // The psychosocial line always carries street situation, drug use and authorization at
    // 301–318. From 201305 the address block and the CPF follow it, reaching 402 columns.
    QTest::newRow("15 up to 201304") << psi("201304") << fechada(colocar(318, inicioEsperado("15") + psiProprios))
                                     << 322;
    const Campos psiEndereco{{319, "S\xC3O JOS\xC9"}, {349, "081"}, {352, "joao@example.org"}, {392, "12345678909"}};
    QTest::newRow("15 after 201304") << psi("201305")
                                     << fechada(colocar(402, inicioEsperado("15") + psiProprios + psiEndereco)) << 406;

    const Valores a = acaoCompleta();
    auto acaoAd = [&](const char *mes, const Valores &v) {
        return acrescentado([&](QByteArray &s) { AcrescentarAcaoAd(s, formato(mes), acao(v)); });
    };
    // The first 110 columns of a 05 line: team at 86, quantity at 98, "SIA" at 104 (cut from
    // "SIAB") and the CID at 107.
    const QByteArray ate110 =
        colocar(110, inicioAcaoEsperado("05") + Campos{{86, "0001"}, {98, "000007"}, {104, "SIA"}, {107, "F20"}});
    QTest::newRow("05 before 201508") << acaoAd("201507", a) << fechada(ate110) << 114;
    // From 201508 the control covers the team code that follows it.
    const QByteArray ine = "0000000101";
    // Width 124 = 110 columns + 4 control bytes + 10 bytes of INE, with the control placed between
    // them.
    QTest::newRow("05 from 201508") << acaoAd("201508", a) << ate110 + controle(ate110 + ine) + ine + "\r\n" << 124;
    const QByteArray nulos = colocar(110, {{1, "05"}, {3, "35"}, {98, "000000"}, {104, "QOX"}});
    const QByteArray semIne(10, ' ');
    // With INE NULL, the ten blanks are still covered by the control and still written.
    QTest::newRow("05 of NULLs from 201508")
        << acaoAd("201508", Valores{}) << nulos + controle(nulos + semIne) + semIne + "\r\n"
        << 124;
    // A 16 line is 106 columns: quantity at 86, source system at 92, place at 95, and the CPF
    // zero-padded to 11 at 96. It has no INE, so a plain control closes it.
    QTest::newRow("16") << acrescentado([&](QByteArray &s) { AcrescentarAcaoPsi(s, formato("201508"), acao(a)); })
                        << fechada(
                               colocar(106, inicioAcaoEsperado("16")
                                                + Campos{{86, "000007"}, {92, "SIA"}, {95, "C"}, {96, "00123456789"}}))
                        << 110;
}

void TstExport::lineLayouts()
{
    QFETCH(QByteArray, obtido);
    QFETCH(QByteArray, esperado);
    QFETCH(int, tamanho);
    // Compare bytes first, so a failure reports where the lines part rather than only that they
    // differ.
    QVERIFY2(obtido == esperado, qPrintable(diferenca(obtido, esperado)));
    // Every line is its layout width plus the two bytes of CR LF.
    QCOMPARE(obtido.size(), tamanho + 2);
    QVERIFY(obtido.endsWith("\r\n"));
}

// The hand sums follow one rule: the unsigned byte sum modulo 1111, plus 1111. This gives a value
// from 1111 to 2221.
void TstExport::lineControl_data()
{
    QTest::addColumn<QByteArray>("linha");
    QTest::addColumn<QString>("soma");  // summed by hand
    QTest::newRow("empty") << QByteArray() << "1111";
    // The accented byte counts as 195, not as a negative char: 65 + 195 = 260, and 260 + 1111 =
    // 1371.
    QTest::newRow("accented byte") << QByteArray("A\xC3") << "1371";  // 65 + 195
    QTest::newRow("1110") << QByteArray(10, 'o') << "2221";
    // Ten 'o' bytes (111 each) give 1110. One more byte of 1 reaches 1111, which wraps to 0, so
    // the result is 1111.
    QTest::newRow("1111 wraps") << QByteArray(10, 'o') + '\x01' << "1111";
    // 2550 mod 1111 = 328, and 328 + 1111 = 1439.
    QTest::newRow("2550") << QByteArray(10, '\xFF') << "1439";
}

void TstExport::lineControl()
{
    QFETCH(QByteArray, linha);
    QFETCH(QString, soma);
    const QByteArray esperado = win1252::encode(app::CifrarSenha(soma));
    // The cipher keeps four bytes, the width of the control field.
    QCOMPARE(esperado.size(), 4);
    // The ciphered form must differ from the bare digits, so a control written as the plain sum
    // fails here.
    QVERIFY(esperado != soma.toLatin1());
    QCOMPARE(ControleDaLinha(linha), esperado);
}

// ModuloControle gives a numeric text's remainder by 1111, or -1 when the text is not a number.
void TstExport::numbersForTheBatchControl_data()
{
    QTest::addColumn<QByteArray>("valor");
    QTest::addColumn<int>("resto");
    QTest::newRow("small") << QByteArray("123") << 123;
    // Surrounding blanks are dropped: 1112 % 1111 = 1.
    QTest::newRow("blanks around") << QByteArray(" 1112 ") << 1;
    QTest::newRow("zeros") << QByteArray("0000") << 0;
    // Twenty-three nines exceed any 64-bit integer, so the remainder can't come from converting
    // the whole text. Since 10^4 ≡ 1 (mod 1111), 10^23 − 1 ≡ 1000 − 1 = 999.
    QTest::newRow("23 digits") << QByteArray(23, '9') << 999;
    // Empty text, a letter, an inner blank or a sign are all refused with -1.
    QTest::newRow("empty") << QByteArray() << -1;
    QTest::newRow("letter") << QByteArray("12a") << -1;
    QTest::newRow("inner blank") << QByteArray("1 2") << -1;
    QTest::newRow("sign") << QByteArray("-5") << -1;
}

void TstExport::numbersForTheBatchControl()
{
    QFETCH(QByteArray, valor);
    QFETCH(int, resto);
    QCOMPARE(ModuloControle(valor), resto);
}

void TstExport::plainLettersWhereTheLayoutSaysSo()
{
    Valores r = atendimentoCompleto();
    r.colunas["NM_PACIENTE"] = "JO\xC3O";
    r.colunas["NM_RESPONSAVEL"] = "JO\xC3O";
    QByteArray l;
    // One stored action, movement 201305: a 377-column line plus CR LF makes 379 bytes.
    AcrescentarAtendimentoAd(l, formato("201305"), atendimento(r), 1);
    QCOMPARE(l.size(), 379);
    // The patient's name is written without accents.
    QCOMPARE(l.mid(48, 30), QByteArray("JOAO").leftJustified(30));
    // The responsible person's name keeps its accented byte as stored.
    QCOMPARE(l.mid(189, 30), QByteArray("JO\xC3O").leftJustified(30));
}

// Ethnicity (4 columns at 223) and family-health team (7 columns at 284) are blank unless they
// hold a nonzero number; "0012" passes through.
void TstExport::zeroCodesAreBlank_data()
{
    QTest::addColumn<QByteArray>("valor");
    QTest::addColumn<QByteArray>("etnia");
    QTest::addColumn<QByteArray>("esf");
    QTest::newRow("0000") << QByteArray("0000") << QByteArray(4, ' ') << QByteArray(7, ' ');
    QTest::newRow("0") << QByteArray("0") << QByteArray(4, ' ') << QByteArray(7, ' ');
    QTest::newRow("empty") << QByteArray("") << QByteArray(4, ' ') << QByteArray(7, ' ');
    QTest::newRow("letters") << QByteArray("AB") << QByteArray(4, ' ') << QByteArray(7, ' ');
    // A kept code is left-justified in its field, so "0012" fills the 7-column team field as "0012
    // ".
    QTest::newRow("0012") << QByteArray("0012") << QByteArray("0012") << QByteArray("0012   ");
}

void TstExport::zeroCodesAreBlank()
{
    QFETCH(QByteArray, valor);
    QFETCH(QByteArray, etnia);
    QFETCH(QByteArray, esf);
    Valores r = atendimentoCompleto();
    r.colunas["CO_ETNIA"] = valor;
    r.colunas["CO_QUEX_ESF"] = valor;
    QByteArray l;
    AcrescentarAtendimentoAd(l, formato("201305"), atendimento(r), 1);
    QCOMPARE(l.size(), 379);
    // Bytes 223–226 hold the ethnicity and bytes 284–290 the team.
    QCOMPARE(l.mid(222, 4), etnia);
    QCOMPARE(l.mid(283, 7), esf);
}

void TstExport::selectionAndOrder()
{
    TestHome home;
    db::Connection &c = home.db();
    prepararInstalacao(c);
    const QString cns1 = QStringLiteral("100000000000001"), cns2 = QStringLiteral("200000000000002");
    {
        // The writer's scope ends before the commit, so every record is stored before anything is
        // exported.
        GravadorAtendimentos g(c);
        // Written in the reverse of the file's order.
        g.gravar(registro("13", "202401", "202402", "PSI", cns2).acao(acaoGravada(kProcPsi, "20240112", "5")));
        // The key of home-care record 12 under the other instrument.
        g.gravar(registro("12", "202401", "202401", "PSI", cns1).acao(acaoGravada(kProcPsi, "20240111", "4")));
        g.gravar(registro("12", "202401", "202401", "AD", cns1).acao(acaoGravada(kProcAd, "20240110", "1")));
        g.gravar(registro("11", "202310", "202401", "AD", cns1)
                     .acao(acaoGravada(kProcAd2, "20231020", "3"))
                     .acao(acaoGravada(kProcAd, "20231020", "2"))
                     .acao(acaoGravada(kProcPsi, "20231005", "50"))  // not admitted for home care
                     .acao(acaoGravada(kProcAd, "20231003", "1")));
        // Record 11's patient, month and establishment under another number
        // (the same start date too would be the same care record twice).
        g.gravar(registro("10", "202310", "202401", "AD", cns1, QStringLiteral("N"), QStringLiteral("20231002"))
                     .acao(acaoGravada(kProcAd, "20231002", "1")));
        // Left out.
        g.gravar(registro("20", "202309", "202401", "AD", cns2).acao(acaoGravada(kProcAd, "20230910", "1")));
        g.gravar(registro("21", "202401", "202401", "AD", cns2, "S").acao(acaoGravada(kProcAd, "20240110", "1")));
        g.gravar(registro("22", "202401", "202312", "AD", cns2, QStringLiteral("N"), QStringLiteral("20240102"))
                     .acao(acaoGravada(kProcAd, "20240110", "1")));
        g.gravar(registro("23", "202312", "202401", "PSI", cns2).acao(acaoGravada(kProcPsi, "20231210", "1")));
        g.gravar(registro("24", "202401", "202401", "PSI", cns1, "S", "20240103")
                     .acao(acaoGravada(kProcPsi, "20240110", "1")));
    }
    // Committed before exporting, so the export works on stored rows.
    c.commit();

    tClsExportar exportar(c, home.notifier, "202401");
    // Processing month, work month from 202310, no errors: 10, 11, 12 twice and 23.
    QCOMPARE(exportar.ContarAtendimentos(), qint64(5));
    QBuffer buffer;
    QVERIFY(buffer.open(QIODevice::WriteOnly));
    // The file goes to a memory buffer, so line order and widths can be checked without a folder.
    exportar.GerarArquivo(buffer, kVersao, agora());
    const QList<QByteArray> l = LinhasCrLf(buffer.data());
    QStringList obtido;
    for (const QByteArray &linha : l)
        obtido << resumo(linha);
    // Home care comes first, then psychosocial care. Records 11 (start 20231001) and 10
    // (20231002), both of work month 202310, come ahead of 12. Record 13 is written although the
    // count above leaves it out. Record 23 is not written although it is counted. Within a record,
    // actions run by date, then procedure.
    const QStringList esperado{"01",
                               "04 AD11 00004",
                               "05 20231003 " + kProcAd,
                               "05 20231020 " + kProcAd,
                               "05 20231020 " + kProcAd2,
                               "04 AD10 00001",
                               "05 20231002 " + kProcAd,
                               "04 AD12 00001",
                               "05 20240110 " + kProcAd,
                               "15 PSI12 00001",
                               "16 20240111 " + kProcPsi,
                               "15 PSI13 00001",
                               "16 20240112 " + kProcPsi};
    QCOMPARE(obtido, esperado);
    // Widths plus CR LF: 144, 373+4, 110+14, 402+4 and 106+4.
    const QHash<QByteArray, int> tamanhos{{"01", 144}, {"04", 377}, {"05", 124}, {"15", 406}, {"16", 110}};
    for (const QByteArray &linha : l)
        QCOMPARE(linha.size(), tamanhos.value(linha.left(2)));
    // Position 3 of a record line carries the "35" passed in the format.
    QCOMPARE(l[1].mid(2, 2), QByteArray("35"));

    const QByteArray cab = l[0];
    // Type 01, "#QOX#", processing month 202401, then the count 000005 of record lines written,
    // not of action lines.
    QCOMPARE(cab.left(19), QByteArray("01#QOX#202401000005"));
    // The header's control field is the one the exporter reports.
    QCOMPARE(cab.mid(19, 4), exportar.Cabecalho().controle.toLatin1());
    QCOMPARE(cab.mid(114, 8), QByteArray("20240203"));
    QCOMPARE(cab.mid(122, 15), QByteArray("02.35").leftJustified(15));
    // With no kit imported, the 7-column kit version field reads "    ***".
    QCOMPARE(cab.mid(137, 7), QByteArray("    ***"));  // no kit imported
    // The quantities of the lines written: the action left out adds nothing.
    QCOMPARE(exportar.Totais().registros, qint64(5));
    QCOMPARE(exportar.Totais().acoes, qint64(7));
    QCOMPARE(exportar.Totais().quantidade, qint64(1 + 1 + 2 + 3 + 1 + 4 + 5));
    // Psychosocial lines were written, so the month is not reported as without them.
    QVERIFY(!exportar.PsiVazio());
}

void TstExport::actionsInTheOrderOfTheirLines()
{
    // Alike but for the quantity, stored unpadded: the lines go by the
    // quantity as written ("000005" before "000010"), not as stored.
    TestHome home;
    db::Connection &c = home.db();
    prepararInstalacao(c);
    // Quantities "10" and "5" share a date, so only the quantity orders them. As stored text "10"
    // would sort first; as written, "000005" comes before "000010".
    GravarAtendimento(c, registro("1", "202401", "202401", "AD", QStringLiteral("100000000000001"))
                             .acao(acaoGravada(kProcAd, "20240110", "10"))
                             .acao(acaoGravada(kProcAd, "20240110", "5"))
                             .acao(acaoGravada(kProcAd, "20240109", "7")));
    tClsExportar exportar(c, home.notifier, "202401");
    QBuffer buffer;
    QVERIFY(buffer.open(QIODevice::WriteOnly));
    exportar.GerarArquivo(buffer, kVersao, agora());
    const QList<QByteArray> l = LinhasCrLf(buffer.data());
    // Header, one 04 line and three 05 lines.
    QCOMPARE(l.size(), 5);
    // Bytes 72–79 are the date and 98–103 the quantity.
    QCOMPARE(l[2].mid(71, 8) + ' ' + l[2].mid(97, 6), QByteArray("20240109 000007"));
    QCOMPARE(l[3].mid(71, 8) + ' ' + l[3].mid(97, 6), QByteArray("20240110 000005"));
    QCOMPARE(l[4].mid(71, 8) + ' ' + l[4].mid(97, 6), QByteArray("20240110 000010"));
}

namespace {

// The header's count and control describe the lines written, as a reader of
// the file recomputes them.
QByteArray controleLido(const QList<QByteArray> &linhas)
{
    // ControleRemessa rebuilds the count and control from the lines alone, with no access to the
    // database.
    ControleRemessa lido;
    for (const QByteArray &linha : linhas)
        lido.acrescentar(linha);
    // Six-digit record count followed by the 4-byte control, the same 10 bytes as header positions
    // 14–23.
    return lido.campoRegistros() + lido.controle();
}

}  // namespace

void TstExport::batchControlByHand()
{
    TestHome home;
    db::Connection &c = home.db();
    prepararInstalacao(c);
    // cns2 has 10 digits and is stored blank-padded, so the sum must take it as 2000000002 after
    // trimming.
    const QString cns1 = QStringLiteral("100000000000001"), cns2 = QStringLiteral("2000000002");  // blank-padded
    const QString cns4 = QStringLiteral("400000000000004");
    {
        GravadorAtendimentos g(c);
        // The non-numeric quantity "A1" still sends its action out, and its procedure still
        // counts, but the quantity adds nothing.
        g.gravar(registro("1", "202401", "202401", "AD", cns1)
                     .acao(acaoGravada(kProcAd, "20240110", "2"))
                     .acao(acaoGravada(kProcAd2, "20240110", "A1"))    // not a number
                     .acao(acaoGravada(kProcPsi, "20240111", "50")));  // not admitted: not in the file
        // The same establishment and patient on the next action line: the pair counts once.
        g.gravar(
            registro("3", "202401", "202401", "AD", cns1, "N", "20240110").acao(acaoGravada(kProcAd, "20240111", "1")));
        // An earlier work month booked to this one goes out but stays out of
        // the control (its rows are of another work month); psychosocial care
        // of this work month booked to the next goes out and counts.
        g.gravar(registro("5", "202312", "202401", "AD", cns4).acao(acaoGravada(kProcAd, "20231210", "9")));
        g.gravar(registro("2", "202401", "202402", "PSI", cns2).acao(acaoGravada(kProcPsi, "20240112", "5")));
        // Record 5's pair, first met in this work month: it counts here.
        g.gravar(registro("6", "202401", "202401", "PSI", cns4).acao(acaoGravada(kProcPsi, "20240113", "3")));
        // Left out: errors.
        g.gravar(registro("4", "202401", "202401", "AD", "300000000000003", "S")
                     .acao(acaoGravada(kProcAd, "20240110", "9")));
    }
    c.commit();
    // Each pair once, every action of the work month: records 1, 3, 2 and 6.
    const qint64 estab = kEstabelecimento.toLongLong(), ad = kProcAd.toLongLong(), psi = kProcPsi.toLongLong();
    // Each establishment–patient pair adds estab + CNS once. Each action of the work month adds
    // its procedure plus its quantity. Record 5's action belongs to work month 202312 and adds
    // nothing. Record 6's pair is first met in 202401, so it counts here.
    const qint64 soma = (estab + cns1.toLongLong()) + (ad + 2) + kProcAd2.toLongLong()  // record 1
                        + (ad + 1)                                                      // record 3
                        + (estab + cns2.toLongLong()) + (psi + 5)                       // record 2
                        + (estab + cns4.toLongLong()) + (psi + 3);                      // record 6
    tClsExportar exportar(c, home.notifier, "202401");
    // What the old rule counted (record 2 belongs to the next processing month): only the progress's total.
    QCOMPARE(exportar.ContarAtendimentos(), qint64(4));
    QBuffer buffer;
    QVERIFY(buffer.open(QIODevice::WriteOnly));
    exportar.GerarArquivo(buffer, kVersao, agora());
    const QList<QByteArray> l = LinhasCrLf(buffer.data());
    // Header, five 04/15 lines (1, 3, 5, 2, 6), and six action lines: two for 1, one each for 3,
    // 5, 2 and 6.
    QCOMPARE(l.size(), 12);
    // Five records written, but the control covers only what the sum above lists. The control is
    // soma % 1111 + 1111.
    const QByteArray esperado = "000005" + QByteArray::number(soma % 1111 + 1111);
    QCOMPARE(l[0].mid(13, 10), esperado);
    QCOMPARE(exportar.Cabecalho().controle.toLatin1(), esperado.mid(6));
    // A reader recomputing from the lines reaches the same 10 bytes the header carries.
    QCOMPARE(controleLido(l), esperado);
}

void TstExport::batchControlPastSignedRange()
{
    TestHome home;
    db::Connection &c = home.db();
    prepararInstalacao(c);
    // Each pair adds nearly 10^15; 9,400 of them pass 2^63.
    const int n = 9400;
    quint64 soma = 0;  // exact up to 2^64
    int resto = 0;
    {
        GravadorAtendimentos g(c);
        for (int i = 0; i < n; ++i) {
            const QString cns = QStringLiteral("999%1").arg(i, 12, 10, QLatin1Char('0'));
            g.gravar(registro(QString::number(i), "202401", "202401", "AD", cns)
                         .acao(acaoGravada(kProcAd, "20240110", "1")));
            // One pair and one action with quantity 1 per record: establishment + CNS + procedure
            // + 1.
            const quint64 parcela = 1234567u + cns.toULongLong() + kProcAd.toULongLong() + 1u;
            soma += parcela;
            // The remainder is kept step by step, so the expected value does not depend on `soma`
            // staying exact.
            resto = int((resto + parcela % 1111) % 1111);
        }
    }
    c.commit();
    // This guards that the data really pass the signed range; otherwise the test would prove
    // nothing.
    QVERIFY(soma > quint64(std::numeric_limits<qint64>::max()));
    tClsExportar exportar(c, home.notifier, "202401");
    QBuffer buffer;
    QVERIFY(buffer.open(QIODevice::WriteOnly));
    exportar.GerarArquivo(buffer, kVersao, agora());
    // Header bytes 14–23: count 009400 and the control.
    QCOMPARE(exportar.Cabecalho().controle, QString::number(resto + 1111));
    QCOMPARE(buffer.data().mid(13, 10), "009400" + QByteArray::number(resto + 1111));
}

// Names are upper-cased, prefixed with "AA" and given the month abbreviation as extension; the
// protocol adds "_PROTOCOLO" before it.
void TstExport::fileNames_data()
{
    QTest::addColumn<QString>("digitado");
    QTest::addColumn<QString>("movimento");
    QTest::addColumn<QString>("nome");  // empty: refused
    QTest::addColumn<QString>("extensao");
    QTest::addColumn<QString>("arquivo");
    QTest::addColumn<QString>("protocolo");
    // clang-format off
    QTest::newRow("digits, August") << "123456" << "201508" << "123456" << "AGO" << "AA123456.AGO"
                                    << "AA123456_PROTOCOLO.AGO";
    QTest::newRow("lower case, January") << "ab1" << "202401" << "AB1" << "JAN" << "AAAB1.JAN" << "AAAB1_PROTOCOLO.JAN";
    QTest::newRow("one letter, December") << "Z" << "202412" << "Z" << "DEZ" << "AAZ.DEZ" << "AAZ_PROTOCOLO.DEZ";
    QTest::newRow("slash") << "A/B" << "202401" << "" << "JAN" << "" << "";
    QTest::newRow("dots") << ".." << "202401" << "" << "JAN" << "" << "";
    QTest::newRow("seven characters") << "ABCDEFG" << "202401" << "" << "JAN" << "" << "";
    QTest::newRow("empty") << "" << "202401" << "" << "JAN" << "" << "";
    QTest::newRow("accented letter") << "ÁB" << "202401" << "" << "JAN" << "" << "";
    // Month 13 has no extension, so the row stops after checking the name and extension.
    QTest::newRow("month 13") << "AB" << "202413" << "AB" << "" << "" << "";
    // clang-format on
}

void TstExport::fileNames()
{
    QFETCH(QString, digitado);
    QFETCH(QString, movimento);
    QFETCH(QString, nome);
    QFETCH(QString, extensao);
    QFETCH(QString, arquivo);
    QFETCH(QString, protocolo);
    QCOMPARE(NormalizarNomeArquivo(digitado), nome);
    QCOMPARE(ExtensaoArquivo(movimento), extensao);
    // Rows whose name is refused, or whose month has no extension, build no file names.
    if (!arquivo.isEmpty()) {
        QCOMPARE(NomeArquivoProducao(nome, movimento), arquivo);
        QCOMPARE(NomeArquivoProtocolo(nome, movimento), protocolo);
    }
}

void TstExport::monthWithoutPsychosocialRecords()
{
    TestHome home;
    db::Connection &c = home.db();
    prepararInstalacao(c);
    // Only home-care records are stored, so no psychosocial line can be written.
    GravarAtendimento(c, AtendimentoLimpo("1", "AD", false, 1));
    GravarAtendimento(c, AtendimentoLimpo("2", "AD", false, 2));
    QTemporaryDir dir;
    PedidoExportacao p = pedido(dir.path());
    QList<bool> consistindo;
    int antesDeGravar = 0;
    // The check is reported as starting (true) and then ending (false).
    p.consistindo = [&](bool b) { consistindo << b; };
    // Counts how many times the export reached the point of writing.
    p.antesDeGravar = [&] { ++antesDeGravar; };

    // The full export: check, write the file and protocol into the folder, stamp the records.
    const ResultadoExportacao r = ExportarProducao(c, home.notifier, "202401", p);
    QVERIFY2(r.concluido(), qPrintable(r.mensagem));
    const QDir pasta(dir.path());
    QCOMPARE(r.arquivo, pasta.filePath("AA123456.JAN"));
    QCOMPARE(r.protocolo, pasta.filePath("AA123456_PROTOCOLO.JAN"));
    const QMap<QString, QByteArray> arquivos = conteudo(dir.path());
    QCOMPARE(arquivos.keys(), (QStringList{"AA123456.JAN", "AA123456_PROTOCOLO.JAN"}));
    // The check is announced once as starting and once as ending, in that order.
    QCOMPARE(consistindo, (QList<bool>{true, false}));
    // The point of writing is reached exactly once.
    QCOMPARE(antesDeGravar, 1);

    // A whole file of home care.
    const QList<QByteArray> l = LinhasCrLf(arquivos["AA123456.JAN"]);
    QStringList tipos;
    for (const QByteArray &linha : l)
        tipos << QString::fromLatin1(linha.left(2));
    // Each 04 line is followed by its action line, and no 15 or 16 line appears.
    QCOMPARE(tipos, (QStringList{"01", "04", "05", "04", "05"}));
    // Header count of 2 record lines, followed by the control the result reports.
    QCOMPARE(l[0].mid(13, 6), QByteArray("000002"));
    QCOMPARE(l[0].mid(19, 4), r.cabecalho.controle.toLatin1());
    QCOMPARE(l[0].mid(114, 8), QByteArray("20240203"));
    QVERIFY(r.psiVazio);
    QCOMPARE(r.totais.registros, qint64(2));
    QCOMPARE(r.totais.acoes, qint64(2));
    QCOMPARE(r.totais.quantidade, qint64(2));
    // The protocol on disk equals one built from the result's own header, totals and path with the
    // same clock and version.
    QCOMPARE(arquivos["AA123456_PROTOCOLO.JAN"], MontarProtocolo(r.cabecalho, r.totais, r.arquivo, agora(), kVersao));
    // Both records are stamped with the clock's date.
    QCOMPARE(carimbos(c), (QStringList{"1 AD 20240203", "2 AD 20240203"}));

    // The psychosocial notice, then the success box, last.
    const QStringList textos = home.notifier.texts();
    // The empty-psychosocial notice must have been shown, and before the success message.
    const qsizetype psi = textos.indexOf(kMsgPsiVazio), sucesso = textos.indexOf(kMsgSucesso);
    QVERIFY2(psi >= 0 && psi < sucesso, qPrintable(textos.join(" | ")));
    // Nothing is shown after the success message.
    QCOMPARE(sucesso, textos.size() - 1);
}

void TstExport::exportStampsExactlyTheRecordsWritten()
{
    TestHome home;
    db::Connection &c = home.db();
    prepararInstalacao(c);
    GravarAtendimento(c, AtendimentoLimpo("1", "AD", false, 1));
    GravarAtendimento(c, AtendimentoLimpo("2", "PSI", false, 2));
    // Record 2's patient under another number and start, with an error.
    NovoAtendimento gemeo = AtendimentoLimpo("3", "PSI", false, 2);
    // Sex "X" makes the check mark this record with an error. A different start keeps it apart
    // from record 2.
    gemeo.cabecalho["SG_SEXO"] = "X";
    gemeo.cabecalho["DT_INICIO"] = "20240103";
    GravarAtendimento(c, gemeo);
    // A clean record of another processing month.
    NovoAtendimento outro = AtendimentoLimpo("4", "AD", false, 3);
    outro.cabecalho["DT_MOVIMENTO"] = "202312";
    outro.cabecalho["FL_ERRO"] = "N";
    GravarAtendimento(c, outro);
    // An earlier export under the same name is replaced.
    QTemporaryDir dir;
    const QDir pasta(dir.path());
    gravarArquivo(pasta.filePath("AA123456.JAN"), "ANTIGO\r\n");
    gravarArquivo(pasta.filePath("AA123456_PROTOCOLO.JAN"), "ANTIGO\r\n");

    // The operator answers Yes to the question about records with errors, so the export goes on.
    home.notifier.fallback = base::Answer::Yes;
    const ResultadoExportacao r = ExportarProducao(c, home.notifier, "202401", pedido(dir.path()));
    QVERIFY2(r.concluido(), qPrintable(r.mensagem));
    QCOMPARE(r.registrosComErro, qint64(1));
    bool perguntou = false;
    // Only a Yes/No question with the errors text counts as asked.
    for (const base::Message &m : home.notifier.messages)
        perguntou = perguntou || (m.text == kMsgComErros && m.buttons == base::Buttons::YesNo);
    QVERIFY(perguntou);

    const QMap<QString, QByteArray> arquivos = conteudo(dir.path());
    QCOMPARE(arquivos.keys(), (QStringList{"AA123456.JAN", "AA123456_PROTOCOLO.JAN"}));
    QStringList tipos;
    for (const QByteArray &linha : LinhasCrLf(arquivos["AA123456.JAN"]))
        tipos << QString::fromLatin1(linha.left(2));
    // Record 3 has errors and record 4 belongs to another processing month, so only records 1 and
    // 2 are written.
    QCOMPARE(tipos, (QStringList{"01", "04", "05", "15", "16"}));
    // The header, put in place last, describes the lines as written.
    const QList<QByteArray> linhas = LinhasCrLf(arquivos["AA123456.JAN"]);
    // The header's count and control match what the exporter reports.
    QCOMPARE(linhas[0].mid(13, 10), "000002" + r.cabecalho.controle.toLatin1());
    QCOMPARE(controleLido(linhas), linhas[0].mid(13, 10));
    QCOMPARE(arquivos["AA123456_PROTOCOLO.JAN"], MontarProtocolo(r.cabecalho, r.totais, r.arquivo, agora(), kVersao));

    // Only the records written carry the date; records 3 and 4 stay unstamped.
    const QStringList esperado{"1 AD 20240203", "2 PSI 20240203", "3 PSI ", "4 AD "};
    QCOMPARE(carimbos(c), esperado);
    // Committed: a later rollback keeps them, and another connection sees them.
    c.rollback();
    QCOMPARE(carimbos(c), esperado);
    // A separate reader of the home folder's database sees both stamps.
    QCOMPARE(ContarNoBancoDaPasta(home.path(), kContarCarimbados), 2);
}

void TstExport::failedExportLeavesNothing_data()
{
    QTest::addColumn<int>("caso");
    // Case 0 points the export at a regular file instead of a folder.
    QTest::newRow("folder is a file") << 0;
    QTest::newRow("stop through the progress") << 1;
    QTest::newRow("database error on the stamps") << 2;
    // Both files already in place when the commit fails: the earlier ones come back.
    QTest::newRow("the stamps' commit fails") << 3;
}

// Whatever the failure, the folder ends byte for byte as before, and no record is stamped, seen
// from this connection or another.
void TstExport::failedExportLeavesNothing()
{
    QFETCH(int, caso);
    TestHome home;
    db::Connection &c = home.db();
    prepararInstalacao(c);
    // Three clean home-care records, so the export has lines to write.
    for (int i = 1; i <= 3; ++i)
        GravarAtendimento(c, AtendimentoLimpo(QString::number(i), "AD", false, i));
    QTemporaryDir dir;
    const QDir pasta(dir.path());
    // Files under the export's own names are already there and must come back unchanged.
    gravarArquivo(pasta.filePath("AA123456.JAN"), "ANTIGO\r\n");
    gravarArquivo(pasta.filePath("AA123456_PROTOCOLO.JAN"), "PROTOCOLO ANTIGO\r\n");
    gravarArquivo(pasta.filePath("arquivo"), "X");
    // The snapshot includes the unrelated file "arquivo", so it must also survive.
    const QMap<QString, QByteArray> antes = conteudo(dir.path());

    // Passed as the export's progress so case 1 can ask to stop.
    Parada progresso;
    PedidoExportacao p = pedido(caso == 0 ? pasta.filePath("arquivo") : dir.path());
    int antesDeGravar = 0;
    p.antesDeGravar = [&] {
        // Cases 1 to 3 trigger their failure just before writing, once the check has passed.
        ++antesDeGravar;
        if (caso == 1)
            progresso.parar = true;
        else if (caso == 2)
            FalharEm(c, "S_QOX_AD", "UPDATE");
        else if (caso == 3) {
            // The exception is committed before the trigger that raises it is created. The trigger
            // then rejects any commit while a stamp exists, so the export's own commit fails after
            // both files are in place.
            c.execute("CREATE EXCEPTION E_TESTE_COMMIT 'falha de teste'");
            c.commit();
            c.execute("CREATE TRIGGER T_TESTE_COMMIT ACTIVE ON TRANSACTION COMMIT AS BEGIN IF (EXISTS(SELECT 1 "
                      "FROM S_QOX_AD WHERE DT_EXPORTACAO IS NOT NULL)) THEN EXCEPTION E_TESTE_COMMIT; END");
            c.commit();
        }
    };
    // The progress object is passed so that a stop request through it reaches the export.
    const ResultadoExportacao r = ExportarProducao(c, home.notifier, "202401", p, &progresso);
    QVERIFY(r.falhou());
    QCOMPARE(r.mensagem, kMsgNaoGerou);
    QCOMPARE(r.motivo, int(GravacaoFalhou));
    // In case 0 the export may fail before reaching the hook, hence at most once.
    QVERIFY(antesDeGravar <= 1);
    QCOMPARE(conteudo(dir.path()), antes);
    QCOMPARE(contar(c, kContarCarimbados), qint64(0));
    // A separate connection also finds no stamp, so nothing was committed.
    QCOMPARE(ContarNoBancoDaPasta(home.path(), kContarCarimbados), 0);
    // The failure is returned in the result, and neither the success nor the not-generated message
    // is shown.
    QVERIFY(!home.notifier.contains(kMsgSucesso));
    QVERIFY(!home.notifier.contains(kMsgNaoGerou));
}

void TstExport::refusals_data()
{
    QTest::addColumn<QString>("nome");
    QTest::addColumn<bool>("semGestor");
    QTest::addColumn<bool>("soComErro");
    QTest::addColumn<QString>("mensagem");  // empty: not looked at
    QTest::addColumn<int>("motivo");
    QTest::addColumn<bool>("consistiu");
    QTest::addColumn<bool>("perguntou");
    // clang-format off
    QTest::newRow("manager data unset") << "123456" << true << false << kMsgSemGestor << int(SemGestor) << false << false;
    QTest::newRow("slash") << "A/B" << false << false << kMsgNomeArquivo << int(NomeInvalido) << false << false;
    QTest::newRow("dots") << ".." << false << false << kMsgNomeArquivo << int(NomeInvalido) << false << false;
    QTest::newRow("seven characters") << "ABCDEFG" << false << false << kMsgNomeArquivo << int(NomeInvalido) << false << false;
    QTest::newRow("empty name") << "" << false << false << kMsgNomeArquivo << int(NomeInvalido) << false << false;
    QTest::newRow("no clean record") << "123456" << false << true << kMsgNenhumArquivo << int(NadaAExportar) << true << false;
    // With a clean record present, the check still finds record 2 in error. The operator answers
    // No, and the export stops there.
    QTest::newRow("errors, the operator says no") << "123456" << false << false << QString() << int(RecusouComErros) << true << true;
    // clang-format on
}

void TstExport::refusals()
{
    QFETCH(QString, nome);
    QFETCH(bool, semGestor);
    QFETCH(bool, soComErro);
    QFETCH(QString, mensagem);
    QFETCH(int, motivo);
    QFETCH(bool, consistiu);
    QFETCH(bool, perguntou);
    TestHome home;
    db::Connection &c = home.db();
    prepararInstalacao(c);
    if (semGestor) {
        // Overwriting the state makes the stored manager data count as unset.
        c.execute("UPDATE S_CTR SET CTR_UF = 'XX'");
        c.commit();
    }
    // Without the clean record, only the record in error remains and nothing can be exported.
    if (!soComErro)
        GravarAtendimento(c, AtendimentoLimpo("1", "AD", false, 1));
    NovoAtendimento comErro = AtendimentoLimpo("2", "AD", false, 2);
    comErro.cabecalho["SG_SEXO"] = "X";
    // The stored flag says no error, so only a new check can set it to "S".
    comErro.cabecalho["FL_ERRO"] = "N";  // as the last check left it
    GravarAtendimento(c, comErro);

    QTemporaryDir dir;
    PedidoExportacao p = pedido(dir.path(), nome);
    int antesDeGravar = 0;
    p.antesDeGravar = [&] { ++antesDeGravar; };
    // Any question is answered No.
    home.notifier.fallback = base::Answer::No;
    const ResultadoExportacao r = ExportarProducao(c, home.notifier, "202401", p);
    QVERIFY(r.recusado());
    QCOMPARE(r.motivo, motivo);
    if (!mensagem.isEmpty())
        QCOMPARE(r.mensagem, mensagem);
    // A refusal writes nothing into the folder.
    QVERIFY(conteudo(dir.path()).isEmpty());
    // A refusal never reaches the point of writing.
    QCOMPARE(antesDeGravar, 0);
    QCOMPARE(contar(c, kContarCarimbados), qint64(0));
    // Whether the errors question was shown at all, with any buttons.
    bool pergunta = false;
    for (const base::Message &m : home.notifier.messages)
        pergunta = pergunta || m.text == kMsgComErros;
    QCOMPARE(pergunta, perguntou);
    // The check runs after the manager data and the name, and marks the record.
    QCOMPARE(c.scalar("SELECT FL_ERRO FROM S_QOX_AD WHERE NU_ATENDIMENTO = '2'"),
             db::Value(consistiu ? QStringLiteral("S") : QStringLiteral("N")));
}

void TstExport::deliveryProtocol()
{
    CabecalhoArquivo cab = cabecalhoDeTeste("SECRETARIA X");
    TotaisExportacao totais;
    totais.registros = 12;
    totais.acoes = 345;
    totais.quantidade = 6789;
    // Totals are set by hand so each number's place in the protocol can be read back.
    const QByteArray protocolo = MontarProtocolo(cab, totais, "/dados/AA123456.JAN", agora(), kVersao);

    // Each protocol line is left-justified to 85 columns.
    auto linha = [](const QByteArray &texto) { return texto.leftJustified(85); };
    const QList<QByteArray> l = LinhasCrLf(protocolo);
    QCOMPARE(l.size(), 56);
    for (int i = 0; i < l.size(); ++i)
        QVERIFY2(l[i].size() == (i == 2 ? 87 : 85), qPrintable(QStringLiteral("line %1").arg(i + 1)));
    QCOMPARE(l[0], QByteArray(85, '*'));
    // The version text appears in full, after the system name.
    QCOMPARE(l[1], linha(QByteArray(26, ' ') + "SISTEMA QUIRAL      Vers\xE3o 02.35"));
    QCOMPARE(
        l[2],
        QByteArray("03/02/2024  10:20:30    RELATORIO DE OCORRENCIA NA EXPORTA\xC7\xC3O DO QUIRAL        JAN/2024"));
    // Manager type "M" prints as MUNICIPAL.
    QCOMPARE(l[20], linha("     ORGAO : MUNICIPAL"));
    QCOMPARE(l[26], linha("     NOME: /dados/AA123456.JAN"));
    // The three totals follow the file's path, one per line.
    QCOMPARE(l[27], linha("     ATENDIMENTOS EXPORTADOS : 12"));
    // clang-format off
    QCOMPARE(l[28], linha("     TOTAL DE A\xC7\xD5" "ES          : 345"));
    QCOMPARE(l[29], linha("     SOMA DAS QUANT DAS A\xC7\xD5" "ES: 6789"));
    // clang-format on
    QCOMPARE(l[44], linha("CAMPO DE CONTROLE : 1234"));
    // The whole protocol is compared with the stored golden text; any difference is reported.
    const QString desvio = CompararComDourado(protocolo, "export/protocolo.txt");
    QVERIFY2(desvio.isEmpty(), qPrintable(desvio));

    // A long name is never cut; a state body.
    cab.tipo = "E";
    // A path of more than 100 characters, much wider than the 85 columns.
    const QString longo = QStringLiteral("/") + QString(100, u'p') + QStringLiteral("/AA123456.JAN");
    // Manager type "E" should print the state body's name.
    const QList<QByteArray> outro = LinhasCrLf(MontarProtocolo(cab, totais, longo, agora(), kVersao));
    QCOMPARE(outro.size(), 56);
    QCOMPARE(outro[20], linha("     ORGAO : ESTADUAL"));
    // The name line is not padded or cut, so it runs past 85 columns.
    QCOMPARE(outro[26], "     NOME: " + longo.toLatin1());
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TstExport)
#include "tst_export.moc"
