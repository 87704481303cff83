/*
 * Checks care records against the consistency rules and writes one error row for each rule that
 * fails. ConsistirProducao walks every record of the processing month, and ConsistirAtendimento
 * checks one record; both run consistirCarregado, which applies the record's own rules and then
 * each action's rules through consistirAcoes and regrasDaAcao. Each entry point keeps its writes
 * in one db::Work, which is committed at the end and rolled back on an exception or an
 * interruption. Calls share the flags FlagRegistro, FlagAcoes and FlagExecucao, MarcaErro, the
 * field marks, and the current key and origin that gravarErro stamps on rows. They also share the
 * reference cache m_ref and, during a month run only, the error history m_historico.
 */
#include "core/consistency/Engine.h"

#include "core/base/Notifier.h"
#include "core/db/Statement.h"
#include "core/domain/ReferenceChecks.h"
#include "core/domain/ValueRules.h"

#include <limits>
#include <optional>

namespace consistency {

using namespace domain;

namespace {

// This text is shown as a warning box when ValidarDataAdmissao sets its avisar output. The warning
// is separate from any error row the rule writes.
const QString kMsgAdmissao = QStringLiteral("Mês da Admissão deve ser inferior ou igual ao mês de atendimento");

// A value made only of whitespace counts as empty.
bool vazio(const QString &t) { return t.trimmed().isEmpty(); }

// Gives the date in day-month-year form for error values. If DataParaDiaMesAno cannot convert the
// input and returns empty, the trimmed input is kept as it was.
QString diaMesAno(const QString &ymd)
{
    const QString d = DataParaDiaMesAno(ymd.trimmed());
    return d.isEmpty() ? ymd.trimmed() : d;
}

}  // namespace

// The rows that can make rule 0131 fail: other processing months' rows marked
// with errors (read once, in one pass) and this run's rows as it marks them.
// Records come in competência order, so when a record is checked every row of
// this month with an earlier competência already holds its new mark. Rows are
// kept under both documents, compared as the engine compares CHAR values.
struct ClsConsistencia::HistoricoErros {
    // Maps a composite key to the competências seen under it. The list may hold duplicates and is
    // in no particular order; anteriores sorts it and removes the duplicates.
    QHash<QString, QStringList> competencias;

    // The 0x1f separator keeps the fields from running into each other, so "12"+"3" and "1"+"23"
    // produce different keys.
    static QString chave(const QString &documento, const QString &estabelecimento, const QString &inicio,
                         const QString &instrumento)
    {
        return documento + QChar(0x1f) + estabelecimento + QChar(0x1f) + inicio + QChar(0x1f) + instrumento;
    }
    // A null document is skipped, but an empty one is not. A row with both documents is stored
    // twice, under the "F" CPF key and the "N" CNS key, so a later lookup by either document finds
    // it.
    void guardar(const QString &cns, const QString &cpf, const QString &estabelecimento, const QString &inicio,
                 const QString &instrumento, const QString &competencia)
    {
        if (!cpf.isNull())
            competencias[chave(u'F' + cpf, estabelecimento, inicio, instrumento)] << competencia;
        if (!cns.isNull())
            competencias[chave(u'N' + cns, estabelecimento, inicio, instrumento)] << competencia;
    }
    // The distinct earlier competências, ascending, joined by ",".
    QString anteriores(const ChaveAtendimento &k, const QString &instrumento) const
    {
        // The CPF is used whenever it is not the zeroed CPF; otherwise the lookup falls back to
        // the CNS. This matches the two prefixes that guardar stores.
        const QString documento = k.cpf != kCpfZerado ? u'F' + k.cpf : u'N' + k.cns;
        const auto it = competencias.constFind(chave(documento, k.estabelecimento, k.inicio, instrumento));
        if (it == competencias.cend())
            return {};
        QStringList lista;
        // Only competências strictly earlier than the record's own are kept. Example: the stored
        // list {"202403","202401","202403"} checked against "202404" gives "202401,202403", while
        // the same list checked against "202401" gives an empty string.
        for (const QString &c : *it)
            if (c < k.competencia)
                lista << c;
        lista.sort();
        lista.removeDuplicates();
        return lista.join(u',');
    }
};

// Does nothing outside a month run, because only ConsistirProducao creates m_historico.
void ClsConsistencia::lembrarErro(const LinhaMes &l)
{
    if (m_historico)
        m_historico->guardar(l.cns, l.cpf, l.estabelecimento, l.inicio, l.instrumento, l.competencia);
}

// The processing month is trimmed once here. The reference cache is built straight away, so a
// single-record check has one even if no month run has ever happened.
ClsConsistencia::ClsConsistencia(db::Connection &c, base::Notifier &n, const QString &competenciaMovimento,
                                 base::Progress *progresso)
    : m_c(c), m_n(n), m_movimento(competenciaMovimento.trimmed()), m_progresso(progresso),
      m_ref(std::make_unique<Referencias>(c, n, competenciaMovimento))
{
}

ClsConsistencia::~ClsConsistencia() = default;

// --- Month run ----------------------------------------------------------------------

ResumoConsistencia ClsConsistencia::ConsistirProducao()
{
    ResumoConsistencia out;
    // Reference answers read by an earlier check may be stale: a run starts afresh.
    m_ref = std::make_unique<Referencias>(m_c, m_n, m_movimento);
    // The prepared-statement reuse object lives only for this run and is destroyed when the
    // function returns.
    db::ReusoDeComandos reuso(m_c);
    // The Work is opened before the first write. The deletion of all error rows, every new row and
    // every mark therefore commit together, or none of them do.
    db::Work work(m_c);
    m_linhasErro = 0;
    try {
        // FlagExecucao starts true and is cleared only when a record ends in error. After the run
        // it tells whether every record passed.
        FlagExecucao = true;
        FlagAcoes = true;
        // All existing error rows are deleted and then rebuilt by this run. Inside the Work, a
        // rollback brings the old rows back.
        ExcluirTodosErros(m_c);

        // One pass over the rows marked with errors in other processing
        // months, instead of one search per record.
        m_historico = std::make_unique<HistoricoErros>();
        // Each row read here is stored in the history under both of its documents.
        LerMarcadosForaDoMes(m_c, m_movimento, [&](const LinhaMes &l) { lembrarErro(l); });

        LeitorMes mes(m_c, m_movimento);
        base::ProgressoLimitado progresso(m_progresso);
        progresso.total(mes.total());
        while (mes.proximo()) {
            // A stop request is checked before each record. The exception it throws takes the
            // rollback path, so a stopped run leaves no change behind.
            if (m_progresso && m_progresso->stopRequested())
                throw base::Interrompido();
            progresso.avancar(out.registros);
            FlagRegistro = true;
            RegistroAtendimento r = mes.registro();
            // Corrections run before the rules. The municipality that CorrigirAtendimento copies
            // into r is therefore already set when the CEP and municipality rules run.
            CorrigirAtendimento(r, mes.linha().motivoGravado);
            // Passing the row read lets consistirCarregado stamp that very row and add it to the
            // history when it is in error.
            consistirCarregado(r, mes.acoes(), &mes.linha());
            ++out.registros;
            // MarcaErro was just set by consistirCarregado for this record.
            if (MarcaErro == QLatin1String("S"))
                ++out.registrosComErro;
        }
        // A final progress call made with the finished count once the loop ends.
        progresso.avancar(out.registros, {}, true);
        work.commit();
        out.linhasErro = m_linhasErro;
        out.concluir();
    } catch (const base::Interrompido &) {
        work.rollback();
        // The summary is cleared so that no partial counts are reported from a run that was rolled
        // back.
        out = {};
        out.falhar(QStringLiteral("Consistência interrompida pelo operador. Nada foi alterado."),
                   InterrompidaPeloOperador);
    } catch (const db::DbError &e) {
        work.rollback();
        out = {};
        out.falhar(e.text(), FalhaNoBanco);
        // A database failure is also shown to the operator as a box. An interruption is reported
        // only through the summary.
        m_n.show({QStringLiteral("ERRO"), QStringLiteral("ERRO AO CONSISTIR PRODUÇÃO!\n") + e.text(), base::Icon::Error,
                  base::Buttons::Ok, false});
    }
    // The history is dropped on every path. Later single-record checks then ask the database
    // through VerificarAtendimentosComErro instead.
    m_historico.reset();
    return out;
}

// --- One record -------------------------------------------------------------------------

bool ClsConsistencia::ConsistirAtendimento(RegistroAtendimento &registro, const QString &instrumento)
{
    db::ReusoDeComandos reuso(m_c);
    db::Work work(m_c);
    try {
        // The trimmed instrument is written into the caller's record, so the caller sees it after
        // the call.
        registro.TP_INSTRUMENTO = instrumento.trimmed();
        FlagRegistro = true;
        // Only this record's error rows for the processing month are removed before they are
        // rewritten.
        ExcluirErrosDoAtendimento(m_c, registro.chave(), m_movimento);
        const QList<RegistroAcao> acoes = LerAcoesDoRegistro(m_c, registro.chave());
        // With no row given, consistirCarregado writes the error mark to the record's header by
        // key.
        const bool resultado = consistirCarregado(registro, acoes);
        work.commit();
        return resultado;
    } catch (...) {
        // Nothing is committed after an exception, and the exception reaches the caller unchanged.
        work.rollback();
        throw;
    }
}

// --- Corrections ------------------------------------------------------------------------

void ClsConsistencia::CorrigirAtendimento(RegistroAtendimento &r, const QString &motivoGravado)
{
    const ChaveAtendimento chave = r.chave();
    auto atualizar = [&](CampoCorrigido campo, const QString &valor) {
        // Each correction is written straight to the database under the record's key, inside the
        // caller's Work.
        CorrigirCampoAtendimento(m_c, chave, campo, valor);
    };

    // The exit reason follows the destination.
    RegistroAtendimento mapeado;
    // A scratch record is filled only to read the exit reason mapped from the destination. The
    // stored reason is written only when that mapping is not empty and differs from the stored
    // value.
    DefinirMotivoSaidaPorDestino(mapeado, r.CO_DESTINO_PACIENTE);
    if (!mapeado.CO_MOTIVO_SAIDA_PERMANENCIA.isEmpty()
        && motivoGravado.trimmed() != mapeado.CO_MOTIVO_SAIDA_PERMANENCIA)
        atualizar(CampoCorrigido::MotivoSaida, mapeado.CO_MOTIVO_SAIDA_PERMANENCIA);

    // A missing municipality comes from a known postal code.
    if (!vazio(RetirarMascaraCep(r.CO_CEP.trimmed()))
        && CompletarComZeros(7, r.CO_MUNICIPIO) == QLatin1String("0000000")) {
        QString municipio;
        if (Paciente.ValidarCep(*m_ref, r.CO_CEP, &municipio) == 0) {
            r.CO_MUNICIPIO = municipio;
            atualizar(CampoCorrigido::Municipio, municipio);
        }
    }

    // A missing responsible person: the mother for a minor, else the patient.
    if (vazio(r.NM_RESPONSAVEL)) {
        // An unreadable birth date counts as age 0, which picks the mother. Example: a person born
        // in 2010 with a record starting in 2020 is 10, so NM_MAE is written.
        const int idade = LerData(r.DT_NASC.trimmed()).isValid() ? CalcularIdade(r.DT_NASC, r.DT_INICIO) : 0;
        atualizar(CampoCorrigido::Responsavel, idade < 18 ? r.NM_MAE : r.NM_PACIENTE);
    }
}

// --- Rules --------------------------------------------------------------------------------

bool ClsConsistencia::consistirCarregado(RegistroAtendimento &r, const QList<RegistroAcao> &acoes,
                                         const LinhaMes *linha)
{
    // m_chave and m_origem are read by gravarErro for every row this record writes. The origin is
    // "I" when DT_REGISTRO is empty and "C" otherwise.
    m_chave = r.chave();
    m_origem = vazio(r.DT_REGISTRO) ? QStringLiteral("I") : QStringLiteral("C");
    // Field marks and the per-record reference answers start afresh for each record.
    Marcas.limpar();
    Referencias &ref = *m_ref;
    ref.novoRegistro();
    const QString instr = r.TP_INSTRUMENTO.trimmed();
    const bool psi = instr == QLatin1String("PSI");
    const QString w = m_chave.competencia;

    // A failed rule: the record is in error, its field (if any) is marked and one row is written.
    auto regra = [&](int codigo, const QString &valor) {
        // A code of 0 means the rule passed, so nothing is written and FlagRegistro is left as it
        // was.
        if (codigo == 0)
            return;
        FlagRegistro = false;
        gravarErro(codigo, valor);
    };
    auto campo = [&](Campo c, int codigo, const QString &valor) {
        // The field's mark is reset before every check, so it reflects only the latest result for
        // that field.
        Marcas.normal(c);
        if (codigo != 0)
            Marcas.erro(c);
        regra(codigo, valor);
    };

    regra(ConsistirCaraterAtendimento(r.CO_CARACT_ATENDIMENTO), r.CO_CARACT_ATENDIMENTO);

    // During a month run the in-memory history answers this question; otherwise the database is
    // queried.
    const QString anteriores = m_historico ? m_historico->anteriores(m_chave, SemBrancosFinais(r.TP_INSTRUMENTO))
                                           : VerificarAtendimentosComErro(m_c, w, m_chave.cns, m_chave.cpf, instr,
                                                                          m_chave.inicio, m_chave.estabelecimento)
                                                 .lista;
    if (!anteriores.isEmpty())
        regra(131, QStringLiteral("CMPT:") + anteriores + QStringLiteral(" - ") + r.NM_PACIENTE);

    // Never reported for psychosocial care: no need to ask.
    if (!psi) {
        ParametrosEmAberto p;
        p.competencia = w;
        p.cns = m_chave.cns;
        p.cpf = m_chave.cpf;
        p.inicio = m_chave.inicio;
        p.fimDoRegistro = r.DT_FIM;
        p.instrumento = instr;
        p.competenciaMovimento = m_movimento;
        p.mesmoMes = true;
        if (VerificarAtendimentoEmAberto(m_c, p).resultado)
            regra(19, r.NM_PACIENTE);
    }

    regra(Autorizacao.ValidarEstabelecimento(r.CO_QUEX_EXECUTANTE), r.CO_QUEX_EXECUTANTE);
    // The zeroed CNS or CPF means that document is absent, so its rule is skipped.
    const bool temCns = m_chave.cns != kCnsZerado, temCpf = m_chave.cpf != kCpfZerado;
    if (temCns)
        regra(Paciente.ValidarCns(r.CO_CNS_PACIENTE), r.CO_CNS_PACIENTE);
    if (temCpf)
        regra(Paciente.ValidarCpf(r.CO_CPF_PACIENTE), r.CO_CPF_PACIENTE);
    if (temCns && temCpf)
        regra(Paciente.ValidarCns(r.CO_CNS_PACIENTE), r.CO_CNS_PACIENTE);

    bool avisar = false;
    // ValidarDataAdmissao can ask for a warning box in addition to any error code it returns.
    regra(Autorizacao.ValidarDataAdmissao(r.DT_INICIO, w, m_movimento, &avisar), r.DT_INICIO);
    if (avisar)
        base::MsgAviso(m_n, kMsgAdmissao);

    campo(Campo::Nome, Paciente.ValidarNome(r.NM_PACIENTE), r.NM_PACIENTE);
    campo(Campo::Sexo, Paciente.ValidarSexo(r.SG_SEXO), r.SG_SEXO);
    campo(Campo::DataNascimento, Paciente.ValidarDataNascimento(r.DT_NASC, r.DT_INICIO, w), r.DT_NASC);
    campo(Campo::Nacionalidade, Paciente.ValidarNacionalidade(ref, r.CO_NACIONALIDADE, w), r.CO_NACIONALIDADE);
    campo(Campo::RacaCor, Paciente.ValidarRacaCor(r.CO_RACA_COR, m_movimento), r.CO_RACA_COR);
    // The ethnicity rule, and its mark, apply only to this one race and nationality pair. For any
    // other pair the mark keeps the state left by Marcas.limpar.
    if (r.CO_RACA_COR == QLatin1String("05") && r.CO_NACIONALIDADE == QLatin1String("010"))
        campo(Campo::Etnia, Paciente.ValidarEtnia(ref, r.CO_ETNIA, r.CO_RACA_COR, r.CO_NACIONALIDADE), r.CO_ETNIA);
    campo(Campo::Cep, Paciente.ValidarCep(ref, r.CO_CEP), r.CO_CEP);
    campo(Campo::NomeMae, Paciente.ValidarNomeMae(r.NM_MAE), r.NM_MAE);
    campo(Campo::Logradouro, Paciente.ValidarLogradouro(r.DS_LOGRADOURO), r.DS_LOGRADOURO);
    campo(Campo::NumeroLogradouro, Paciente.ValidarNumeroLogradouro(r.NO_LOGRADOURO), r.NO_LOGRADOURO);
    {
        // One rule covers both phones. Both fields get the mark, but the row quotes only the
        // residential number.
        const int c = Paciente.ValidarTelefones(r.NO_TEL_CEL, r.NO_TEL_RES);
        Marcas.normal(Campo::TelefoneCelular);
        if (c != 0)
            Marcas.erro(Campo::TelefoneCelular);
        campo(Campo::TelefoneResidencial, c, r.NO_TEL_RES);
    }
    campo(Campo::Origem, Autorizacao.ValidarOrigem(ref, r.CO_ORIGEM_PACIENTE, instr), r.CO_ORIGEM_PACIENTE);
    // The optional CIDs are checked only when they are filled.
    if (!vazio(r.CO_CID_CAUSAS))
        campo(Campo::CidCausas, LaudoGeral.ValidarCidCausas(ref, r.CO_CID_CAUSAS, w, r.SG_SEXO), r.CO_CID_CAUSAS);
    const std::pair<Campo, const QString *> secundarios[] = {{Campo::CidSecundario1, &r.CO_CID_SECUNDARIO1},
                                                             {Campo::CidSecundario2, &r.CO_CID_SECUNDARIO2},
                                                             {Campo::CidSecundario3, &r.CO_CID_SECUNDARIO3}};
    for (const auto &[c, cid] : secundarios)
        if (!vazio(*cid))
            campo(c, LaudoGeral.ValidarCidSecundario(ref, *cid, w, r.SG_SEXO), *cid);
    campo(Campo::CoberturaEsf, Paciente.ValidarCoberturaEsf(r.FL_COB_EST_SAUDE_FAMILIA), r.FL_COB_EST_SAUDE_FAMILIA);
    if (r.FL_COB_EST_SAUDE_FAMILIA == QLatin1String("S"))
        campo(Campo::QuexEsf, Autorizacao.ValidarEstabelecimentoEsf(r.CO_QUEX_ESF), r.CO_QUEX_ESF);
    campo(Campo::Destino, Autorizacao.ValidarDestino(ref, r.CO_DESTINO_PACIENTE, instr), r.CO_DESTINO_PACIENTE);
    // The conclusion date is checked only when the destination is not "00". maxima is the largest
    // DT_REALIZACAO by string comparison and stays empty when there are no actions.
    if (r.CO_DESTINO_PACIENTE != QLatin1String("00")) {
        // The record's own actions: another instrument's record under the same key is not this one.
        QString maxima;
        for (const RegistroAcao &a : acoes)
            maxima = qMax(maxima, a.DT_REALIZACAO);
        campo(Campo::DataConclusao, Autorizacao.ValidarDataConclusao(r.DT_FIM, r.DT_INICIO, w, maxima), r.DT_FIM);
    }
    campo(Campo::TipoLogradouro, Autorizacao.ValidarTipoLogradouro(ref, r.CO_CDN_IT_LOGRADOURO),
          r.CO_CDN_IT_LOGRADOURO);
    campo(Campo::Bairro, Paciente.ValidarBairro(r.DS_BAIRRO, m_movimento), r.DS_BAIRRO);
    if (psi) {
        campo(Campo::CidPrincipal, LaudoGeral.ValidarCidPrincipal(ref, r.CO_CID_PRINCIPAL, w, {}, r.SG_SEXO),
              r.CO_CID_PRINCIPAL);
        campo(Campo::SituacaoRua, Paciente.ValidarSituacaoRua(r.FL_SITUACAO_RUA), r.FL_SITUACAO_RUA);
        const QString droga = r.FL_USUARIO_DROGA.trimmed();
        int codigo = 0;
        // An empty drug flag fails with 81. Exactly "S" or "s" fails with 82. Any other value
        // passes.
        if (droga.isEmpty())
            codigo = 81;
        else if (droga.left(1).toUpper() == QLatin1String("S") && droga.size() == 1)
            codigo = 82;  // a user of drugs must name them
        campo(Campo::UsuarioDroga, codigo, r.FL_USUARIO_DROGA);
    }

    // FlagAcoes is overwritten for each record, after the record-level rules have run.
    FlagAcoes = consistirAcoes(r, acoes);

    MarcaErro = QStringLiteral("N");
    // The mark is "S" when either the record or its actions failed. FlagExecucao is cleared here
    // and is set back to true only at the start of a month run.
    if (!FlagAcoes || !FlagRegistro) {
        MarcaErro = QStringLiteral("S");
        FlagExecucao = false;
    }
    if (linha && MarcaErro == QLatin1String("S"))
        lembrarErro(*linha);
    if (!linha) {
        // A single-record check always writes the header flag by key.
        AtualizarFlagErroCabecalho(m_c, m_chave, MarcaErro);
    } else if (linha->marca != MarcaErro) {
        // The month run stamps the very row it read, and only when the mark changes.
        MarcarErroDaLinha(m_c, linha->chaveInterna, MarcaErro);
    }
    return FlagExecucao;
}

// What the rules of a record's actions share, found once per record.
struct ClsConsistencia::ContextoAcoes {
    // The key, instrument, procedure context and period are computed once and shared by every
    // action of the record.
    ChaveAtendimento chave;
    QString instrumento;
    bool psi = false;
    ContextoProcedimento procedimento;
    PeriodoAtendimento periodo;

    explicit ContextoAcoes(const RegistroAtendimento &r)
        : chave(r.chave()), instrumento(r.TP_INSTRUMENTO.trimmed()), periodo{r.DT_INICIO, r.DT_FIM}
    {
        psi = instrumento == QLatin1String("PSI");
        procedimento.instrumento = instrumento;
        procedimento.competencia = chave.competencia;
        procedimento.sexo = r.SG_SEXO;
        // An unreadable birth date gives an age of 0, the same as in CorrigirAtendimento.
        procedimento.idade = LerData(r.DT_NASC.trimmed()).isValid() ? CalcularIdade(r.DT_NASC, r.DT_INICIO) : 0;
    }
};

bool ClsConsistencia::consistirAcoes(const RegistroAtendimento &r, const QList<RegistroAcao> &acoes)
{
    if (acoes.isEmpty()) {
        gravarErro(79, QStringLiteral("???"));
        return false;
    }
    const ContextoAcoes contexto(r);
    bool ok = true;
    for (const RegistroAcao &a : acoes) {
        // The quantity and the action code are quoted by texts 92 and 99.
        const AcaoCitada citada{a.NO_QUANTIDADE, a.CO_ACAO};
        for (const FalhaAcao &f : regrasDaAcao(contexto, r, a, acoes)) {
            // Every failure of every action is written; the loop does not stop at the first one.
            ok = false;
            gravarErro(f.codigo, f.valor, &citada);
        }
    }
    return ok;
}

QList<ClsConsistencia::FalhaAcao> ClsConsistencia::RegrasDaAcao(const RegistroAtendimento &r, const RegistroAcao &a,
                                                                const QList<RegistroAcao> &acoes)
{
    // Builds a fresh context and returns the failures without writing error rows. It does set the
    // authorization mark for PSI actions.
    return regrasDaAcao(ContextoAcoes(r), r, a, acoes);
}

QList<ClsConsistencia::FalhaAcao> ClsConsistencia::regrasDaAcao(const ContextoAcoes &x, const RegistroAtendimento &r,
                                                                const RegistroAcao &a, const QList<RegistroAcao> &acoes)
{
    Referencias &ref = *m_ref;
    const ChaveAtendimento &chave = x.chave;
    const QString &instr = x.instrumento;
    const bool psi = x.psi;
    const QString &w = chave.competencia;
    // The procedure context is copied, so the other-actions list built for one action does not
    // leak into the next.
    ContextoProcedimento ctx = x.procedimento;
    const PeriodoAtendimento &periodo = x.periodo;

    QList<FalhaAcao> falhas;
    auto regra = [&](int codigo, const QString &valor) {
        if (codigo != 0)
            falhas.append({codigo, valor});
    };
    const QString &proc = a.CO_ACAO;

    if (const int servico =
            Procedimento.ValidarServicoClassificacao(ref, instr, w, proc, a.CO_SERVICO, a.CO_CLASSIFICACAO))
        falhas.append(
            {servico, a.CO_SERVICO + u'/' + a.CO_CLASSIFICACAO + u'-' + proc + u'-' + r.DT_COMPETENCIA, true});

    const int cns = Procedimento.ValidarCnsProfissionalPaciente(a.CO_CNS_MEDICO, r.CO_CNS_PACIENTE);
    // When the result is 1, the value is the patient's CNS; for any other result it is the
    // professional's CNS.
    regra(cns, cns == 1 ? r.CO_CNS_PACIENTE : a.CO_CNS_MEDICO);

    if (psi)
        for (const RegistroAcao &b : acoes)
            if (b.CO_ACAO != proc)
                ctx.outrasAcoes << b.CO_ACAO;
    regra(Procedimento.ValidarProcedimento(ref, proc, ctx), proc);

    // A quantity that is no number is an invalid quantity.
    bool numero = SomenteDigitos(a.NO_QUANTIDADE);
    // A quantity that is not made only of digits, or that overflows toLongLong, gives "092". A
    // valid number is capped at INT_MAX before the limit check.
    const qint64 q = numero ? a.NO_QUANTIDADE.toLongLong(&numero) : 0;
    const QString quantidade = numero ? ConsistirQuantidadeLimite(ref.limite(proc, w), w, periodo,
                                                                  int(qMin<qint64>(q, std::numeric_limits<int>::max())))
                                      : QStringLiteral("092");
    // Only "0" and "121" count as a pass here; any other result writes rule 92.
    if (quantidade != QLatin1String("0") && quantidade != QLatin1String("121"))
        regra(92, proc + QStringLiteral(" Dt.Realizacao : ") + diaMesAno(a.DT_REALIZACAO));

    regra(Procedimento.ValidarCbo(ref, a.CO_CBO, proc, w), a.CO_CBO);
    regra(Autorizacao.ValidarDataRealizacao(a.DT_REALIZACAO, w, r.DT_INICIO, r.DT_FIM), diaMesAno(a.DT_REALIZACAO));

    if (!psi) {
        if (!a.CO_CID_PRINCIPAL.isEmpty())
            regra(LaudoGeral.ValidarCidPrincipal(ref, a.CO_CID_PRINCIPAL, w, proc, r.SG_SEXO), a.CO_CID_PRINCIPAL);
        ConsultaEquipe equipe{chave.estabelecimento, a.area, a.sequencia, a.CO_INE, w, w, a.DT_REALIZACAO};
        // The competências are compared as strings, so "201507" selects the area and sequência
        // value and "201508" selects the INE.
        const bool porArea = w < QLatin1String("201508");
        regra(LaudoGeral.ValidarEquipe(ref, equipe), porArea ? a.area + a.sequencia : a.CO_INE);
    } else {
        regra(Paciente.ValidarLocalRealizacao(a.FL_LOCAL_REALIZACAO), a.FL_LOCAL_REALIZACAO);
        const int aut =
            Procedimento.ValidarAutorizacaoAcao(ref, proc, r.NO_AUTORIZACAO, w, chave, &PularAutorizacaoUtilizada);
        Marcas.normal(Campo::Autorizacao);
        if (aut != 0)
            Marcas.erro(Campo::Autorizacao);
        regra(aut, proc);
    }
    return falhas;
}

void ClsConsistencia::gravarErro(int codigo, const QString &valor, const AcaoCitada *acao)
{
    // The stored text is the composed message without the code and " - Erro, "
    // that open it, and the instrument after it. Only the long phone notice
    // keeps just its first 99 characters, as its rule says; any other text is
    // kept whole, cut only so the instrument still fits the column.
    QString mensagem = Menssagem.ObterMensagem(codigo, valor, acao ? *acao : AcaoCitada{});
    if (codigo == 17)
        mensagem = mensagem.left(99);
    // The suffix is measured first so that its length can be subtracted from the column width.
    const QString instrumento = QStringLiteral(" - ") + m_chave.instrumento;
    const QString descricao =
        RemoverCaracteresEspeciais(mensagem.mid(13)).left(kLarguraDescricaoErro - instrumento.size()) + instrumento;
    // right(4) keeps the last four digits of the padded code. The month, key and origin are those
    // set for the current record.
    GravarErroAtendimento(m_c, {m_movimento, m_chave, FormatarCodigoErro(codigo).right(4), descricao, m_origem});
    // The count of rows written is reported in the month run's summary.
    ++m_linhasErro;
}

}  // namespace consistency
