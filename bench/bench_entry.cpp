// Care-record entry benchmark. Builds an installation with a national table
// kit of real size, its postal codes and teams and a small month of care, and
// measures what the entry window's clerk waits for:
//   - keying N actions the way the window does it: each action checked by
//     the rules its record's check will apply (ValidarAcao), tested against
//     the record's stored actions (VerificarInclusaoAcao) and inserted in a
//     savepoint of the visit; then Gravar: header, registry, the record's
//     check and one commit;
//   - the floor: the header and the N actions inserted by one prepared loop
//     in one transaction, plus one check of the record (ConsistirAtendimento),
//     committed.
// Goals: keying 30 actions and saving take at most 3 times the floor of the
// same run; 30 actions cost at most 7 times what 5 cost. Each figure is the
// best of a few alternating repetitions, each on a record of its own. A missed
// goal prints "GOAL MISSED" but the exit status stays 0.
//
//   bench_entry [work-folder [scale]]    (scale 1 is a real kit)
#include "bench_support.h"
#include "installation_generator.h"
#include "kit_generator.h"

#include "core/capture/EntryRules.h"
#include "core/capture/Visit.h"
#include "core/db/Statement.h"
#include "core/domain/CareRecordEntry.h"
#include "core/domain/ValueRules.h"
#include "core/reference/KitImport.h"
#include "support/Documentos.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>

#include <algorithm>

namespace {

using bench::linha;
using bench::objetivo;
using bench::razao;
using bench::seg;

// The month every record and action is dated in; dates are built by appending a two-digit day to
// it.
const QString &kMes = bench::kMesGerado;
const QString kEstabelecimento = QStringLiteral("7654321");
const QString kProfissional = QStringLiteral("123456789010000");
// Goal for the 30-action run: keying and saving may take up to this multiple of the floor measured
// in the same run.
constexpr double kRazaoMaxima = 3.0;
// 30 actions are six times as many as 5, so a ceiling of 7 allows about one sixth more than linear
// growth before the goal is missed.
constexpr double kCrescimentoMaximo = 7.0;

// Formats seconds as milliseconds with one decimal; for example, 0.01234 s gives "12.3".
QString ms(double segundos) { return QString::number(segundos * 1000, 'f', 1); }

// Builds a complete, fixed header for record `numero`. Only NU_ATENDIMENTO and the patient number
// derived from `numero` change, so each call with a fresh number yields a record distinct from the
// others in the database.
domain::RegistroAtendimento registro(int numero)
{
    domain::RegistroAtendimento r;
    r.NU_ATENDIMENTO = QString::number(numero);
    r.DT_COMPETENCIA = kMes;
    r.CO_QUEX_EXECUTANTE = kEstabelecimento;
    r.CO_CNS_PACIENTE = CnsDeTeste(numero);
    r.CO_CPF_PACIENTE = domain::kCpfZerado;
    r.DT_INICIO = kMes + QStringLiteral("01");
    r.TP_INSTRUMENTO = QStringLiteral("AD");
    r.NM_PACIENTE = QStringLiteral("MARIA DA SILVA");
    r.SG_SEXO = QStringLiteral("F");
    r.DT_NASC = QStringLiteral("19500101");
    r.CO_NACIONALIDADE = QStringLiteral("010");
    r.CO_RACA_COR = QStringLiteral("01");
    r.NM_MAE = QStringLiteral("ANA DA SILVA");
    r.NM_RESPONSAVEL = QStringLiteral("JOSE DA SILVA");
    r.DS_LOGRADOURO = QStringLiteral("RUA A");
    r.NO_LOGRADOURO = QStringLiteral("10");
    r.CO_CEP = QStringLiteral("01001000");
    r.NO_TEL_CEL = QStringLiteral("11999999999");
    r.CO_ORIGEM_PACIENTE = QStringLiteral("01");
    r.CO_DESTINO_PACIENTE = QStringLiteral("00");
    r.CO_MOTIVO_SAIDA_PERMANENCIA = QStringLiteral("21");
    r.CO_CID_PRINCIPAL = QStringLiteral("A00");
    r.FL_COB_EST_SAUDE_FAMILIA = QStringLiteral("N");
    r.FL_SITUACAO_RUA = QStringLiteral("N");
    r.FL_USUARIO_DROGA = QStringLiteral("N");
    r.CO_CDN_IT_LOGRADOURO = QStringLiteral("081");
    r.DS_BAIRRO = QStringLiteral("CENTRO");
    return r;
}

// The i-th action: one a day, quantity 1, so none is refused.
domain::AcaoGravada acao(const QString &procedimento, int i)
{
    domain::AcaoGravada a;
    a.CO_ACAO = procedimento;
    // Day of the month cycles from 01 to 28: i=0 gives "01", i=27 gives "28" and i=28 gives "01"
    // again. Stopping at 28 keeps the date valid in any month.
    a.DT_REALIZACAO = kMes + QStringLiteral("%1").arg(1 + i % 28, 2, 10, QLatin1Char('0'));
    a.NO_QUANTIDADE = QStringLiteral("1");
    a.CO_CNS_MEDICO = kProfissional;
    // CBO moves up by one every 28 actions: i=0..27 use 225100, and i=28 and 29 use 225101. This
    // way no two actions of a record share both day and CBO, even when their days repeat.
    a.CO_CBO = QStringLiteral("%1").arg(225100 + i / 28);
    a.CO_SERVICO = QStringLiteral("113");
    a.CO_CLASSIFICACAO = QStringLiteral("003");
    a.FL_ERRO = QStringLiteral("N");
    a.TP_INSTRUMENTO = QStringLiteral("AD");
    a.CO_INE = QStringLiteral("0000000101");
    return a;
}

// Copies only the fields the rules read into the rules' record type; FL_ERRO and TP_INSTRUMENTO
// stay behind.
domain::RegistroAcao paraRegras(const domain::AcaoGravada &g)
{
    domain::RegistroAcao a;
    a.CO_ACAO = g.CO_ACAO;
    a.DT_REALIZACAO = g.DT_REALIZACAO;
    a.NO_QUANTIDADE = g.NO_QUANTIDADE;
    a.CO_CNS_MEDICO = g.CO_CNS_MEDICO;
    a.CO_CBO = g.CO_CBO;
    a.CO_SERVICO = g.CO_SERVICO;
    a.CO_CLASSIFICACAO = g.CO_CLASSIFICACAO;
    a.CO_INE = g.CO_INE;
    return a;
}

// The floor: header and actions by one prepared loop, one check, one commit.
void piso(db::Connection &c, base::Notifier &n, const QString &procedimento, int numero, int acoes)
{
    domain::RegistroAtendimento r = registro(numero);
    // One transaction covers the header, every action and the check; it is committed only at the
    // end, so the floor pays for a single commit.
    db::Work work(c);
    db::Statement cabecalho(c, QStringLiteral("INSERT INTO S_QOX_AD (NU_ATENDIMENTO, DT_COMPETENCIA, "
                                              "CO_QUEX_EXECUTANTE, CO_CNS_PACIENTE, CO_CPF_PACIENTE, DT_INICIO, "
                                              "TP_INSTRUMENTO, DT_MOVIMENTO, NM_PACIENTE, SG_SEXO, DT_NASC, FL_ERRO) "
                                              "VALUES (:N, :C, :Q, :CNS, :CPF, :I, 'AD', :M, :NM, :S, :D, 'N')"));
    cabecalho
        .bind({{QStringLiteral("N"), r.NU_ATENDIMENTO},
               {QStringLiteral("C"), r.DT_COMPETENCIA},
               {QStringLiteral("Q"), r.CO_QUEX_EXECUTANTE},
               {QStringLiteral("CNS"), r.CO_CNS_PACIENTE},
               {QStringLiteral("CPF"), r.CO_CPF_PACIENTE},
               {QStringLiteral("I"), r.DT_INICIO},
               {QStringLiteral("M"), kMes},
               {QStringLiteral("NM"), r.NM_PACIENTE},
               {QStringLiteral("S"), r.SG_SEXO},
               {QStringLiteral("D"), r.DT_NASC}})
        .execute();
    // Prepared once, before the loop, so each action only rebinds and executes. This
    // single-prepare-per-record cost is what the keyed path is measured against.
    db::Statement insercao(c, QStringLiteral("INSERT INTO S_QOX_AD_ACOES (NU_ATENDIMENTO, DT_COMPETENCIA, "
                                             "CO_QUEX_EXECUTANTE, CO_CNS_PACIENTE, CO_CPF_PACIENTE, DT_INICIO, "
                                             "TP_INSTRUMENTO, CO_ACAO, DT_REALIZACAO, NO_QUANTIDADE, CO_CNS_MEDICO, "
                                             "CO_CBO, CO_SERVICO, CO_CLASSIFICACAO, FL_ERRO, CO_INE) VALUES (:N, :C, "
                                             ":Q, :CNS, :CPF, :I, 'AD', :A, :D, :QT, :P, :CBO, :SV, :CL, 'N', :INE)"));
    for (int i = 0; i < acoes; ++i) {
        const domain::AcaoGravada a = acao(procedimento, i);
        insercao
            .bind({{QStringLiteral("N"), r.NU_ATENDIMENTO},
                   {QStringLiteral("C"), r.DT_COMPETENCIA},
                   {QStringLiteral("Q"), r.CO_QUEX_EXECUTANTE},
                   {QStringLiteral("CNS"), r.CO_CNS_PACIENTE},
                   {QStringLiteral("CPF"), r.CO_CPF_PACIENTE},
                   {QStringLiteral("I"), r.DT_INICIO},
                   {QStringLiteral("A"), a.CO_ACAO},
                   {QStringLiteral("D"), a.DT_REALIZACAO},
                   {QStringLiteral("QT"), a.NO_QUANTIDADE},
                   {QStringLiteral("P"), a.CO_CNS_MEDICO},
                   {QStringLiteral("CBO"), a.CO_CBO},
                   {QStringLiteral("SV"), a.CO_SERVICO},
                   {QStringLiteral("CL"), a.CO_CLASSIFICACAO},
                   {QStringLiteral("INE"), a.CO_INE}})
            .execute();
    }
    // The check runs inside the same open transaction after the inserts, so it sees the actions
    // just written.
    consistency::ClsConsistencia engine(c, n, kMes);
    engine.ConsistirAtendimento(r, QStringLiteral("AD"));
    work.commit();
}

// Keying and saving as the window does.
void digitar(db::Connection &c, base::Notifier &n, const QString &procedimento, int numero, int acoes)
{
    const domain::RegistroAtendimento r = registro(numero);
    // The same key is used both to test each new action against the record's stored ones and to
    // insert it.
    const domain::ChaveAtendimento chave = r.chave();
    capture::VisitaAtendimento visita(c, n, kMes);
    // Holds, in rules form, the actions already keyed, so the i-th validation compares against i
    // earlier actions. This growing work is part of what the 30-versus-5 growth goal measures.
    QList<domain::RegistroAcao> outras;
    for (int i = 0; i < acoes; ++i) {
        const domain::AcaoGravada a = acao(procedimento, i);
        const domain::RegistroAcao regras = paraRegras(a);
        visita.engine().referencias().novoRegistro();
        // The outcome is not inspected; only the time the validation takes is counted.
        capture::ValidarAcao(visita.engine(), kMes, r, regras, outras);
        const capture::AcaoDigitada digitada{a.CO_ACAO, a.DT_REALIZACAO, a.NO_QUANTIDADE, a.CO_CNS_MEDICO, a.CO_CBO};
        // Any refusal or failed write aborts the whole run, because the timing would then no
        // longer cover the full path of an accepted action.
        if (capture::VerificarInclusaoAcao(c, chave, digitada) != capture::InclusaoPermitida)
            qFatal("action %d refused", i);
        if (!visita.IncluirAcao(chave, a).concluido())
            qFatal("action %d not written", i);
        // Added only after the action is written, so an action is never compared with itself.
        outras << regras;
    }
    const capture::ResultadoGravacao g = visita.Gravar(r, true, QStringLiteral("N"), QDate::currentDate());
    // The save must also report that the record's check ran; otherwise the keyed figure would
    // leave out the check the floor includes.
    if (!g.concluido() || !g.consistenciaExecutada)
        qFatal("save failed: %s", qPrintable(g.mensagem));
}

struct Medida {
    // Both start far above any real timing so the first std::min always takes the first measured
    // value.
    double piso = 1e99, digitacao = 1e99;
};

// Each repetition runs the floor and then the keyed path, each on the next record number. `numero`
// is passed by reference so numbering continues across calls: after the warm-up on 900001, the
// 5-action repetitions use 900002 to 900011 and the 30-action ones use 900012 to 900021.
Medida medir(TestHome &inst, const QString &procedimento, int acoes, int vezes, int &numero)
{
    Medida m;
    QStringList pisos, digitacoes;
    QElapsedTimer t;
    for (int v = 0; v < vezes; ++v) {
        // Restarted before each half so each figure covers exactly one call.
        t.restart();
        piso(inst.db(), inst.notifier, procedimento, ++numero, acoes);
        const double p = t.nsecsElapsed() / 1e9;
        t.restart();
        digitar(inst.db(), inst.notifier, procedimento, ++numero, acoes);
        const double d = t.nsecsElapsed() / 1e9;
        m.piso = std::min(m.piso, p);
        m.digitacao = std::min(m.digitacao, d);
        pisos << ms(p);
        digitacoes << ms(d);
    }
    // Prints every repetition so their spread is visible, but only the minima are returned.
    linha(QStringLiteral("  %1 actions: floor %2 ms; keyed and saved %3 ms")
              .arg(acoes)
              .arg(pisos.join(QStringLiteral(", ")), digitacoes.join(QStringLiteral(", "))));
    return m;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Takes the work folder and scale from the command-line arguments.
    const PastaDeTrabalho pasta(app.arguments());
    QElapsedTimer t;
    t.start();
    const bench::KitGerado kit = bench::GerarKit(pasta.base + QStringLiteral("/kit"), kMes, pasta.escala);
    TestHome inst(pasta.base + QStringLiteral("/entry"), kMes);
    const reference::ResultadoImportacaoKit k = reference::ImportarKit(inst.db(), kit.pasta, kMes);
    // A failed kit import aborts the run, since every later step depends on the reference tables.
    if (k.situacao != base::Situacao::Concluido)
        qFatal("kit import failed: %s", qPrintable(k.mensagem));
    const bench::InstalacaoGerada gerada = bench::GerarInstalacao(inst.db(), 1, pasta.escala, 500);
    linha(QStringLiteral("installation: kit of %1 records, %2 reference rows, a month of %3 records (%4 s)")
              .arg(kit.registros)
              .arg(gerada.linhasReferencia)
              .arg(gerada.movimento.registros)
              .arg(seg(t.nsecsElapsed() / 1e9)));

    // A procedure that may appear more than once in a record.
    const db::Value v = inst.db().scalar(QStringLiteral("SELECT FIRST 1 PA_ID || PA_DV FROM S_PA WHERE PA_CMP = '%1' "
                                                        "AND COALESCE(PA_QTDMAX, 0) <> 1 ORDER BY PA_ID")
                                             .arg(kMes));
    // Any value other than a string is treated as no matching procedure. The query asks for the
    // first procedure of the month, by PA_ID, whose maximum quantity is not 1; a NULL maximum
    // counts as 0 and qualifies.
    if (!std::holds_alternative<QString>(v))
        qFatal("no procedure in the kit");
    // Trimmed so any padding from the concatenated columns does not end up in CO_ACAO.
    const QString procedimento = std::get<QString>(v).trimmed();
    linha(QStringLiteral("procedure %1").arg(procedimento));

    // Each record takes the next number above this one.
    int numero = 900000;
    // This unmeasured run pays the first-use costs so that they stay out of the measured figures.
    digitar(inst.db(), inst.notifier, procedimento, ++numero, 5);  // warm-up: statements and caches
    // Five repetitions at each size; the best of each is kept.
    const Medida cinco = medir(inst, procedimento, 5, 5, numero);
    const Medida trinta = medir(inst, procedimento, 30, 5, numero);

    linha(QStringLiteral("30 actions: keyed and saved %1 ms, floor %2 ms, ratio %3 (goal <= %4)")
              .arg(ms(trinta.digitacao), ms(trinta.piso), seg(razao(trinta.digitacao, trinta.piso)),
                   QString::number(kRazaoMaxima, 'f', 1)));
    // A floor of zero is counted as a missed goal, not a pass.
    objetivo(trinta.piso > 0 && trinta.digitacao <= kRazaoMaxima * trinta.piso,
             QStringLiteral("keying and saving too slow"));
    // For example, 120 ms to key 30 actions against 20 ms for 5 gives 6, which is within the
    // ceiling of 7.
    const double crescimento = razao(trinta.digitacao, cinco.digitacao);
    linha(QStringLiteral("growth: 30 actions cost %1 times what 5 cost (goal <= %2; the floor grew %3 times)")
              .arg(seg(crescimento), QString::number(kCrescimentoMaximo, 'f', 0), seg(razao(trinta.piso, cinco.piso))));
    // Requires a positive growth figure as well as one under the ceiling.
    objetivo(crescimento > 0 && crescimento <= kCrescimentoMaximo, QStringLiteral("keying grows too fast"));
    return 0;
}
