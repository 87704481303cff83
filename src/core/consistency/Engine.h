#pragma once

#include "core/base/Outcome.h"
#include "core/consistency/Catalogue.h"
#include "core/consistency/References.h"
#include "core/consistency/Validators.h"
#include "core/domain/CareRecordStore.h"

#include <QList>
#include <QString>
#include <bitset>
#include <memory>

namespace base {
class Notifier;
class Progress;
}  // namespace base

namespace consistency {

// The fields the record rules mark, for the entry window to colour.
enum class Campo {
    // clang-format off
    Nome, Sexo, DataNascimento, Nacionalidade, RacaCor, Etnia, Cep, NomeMae, Logradouro, NumeroLogradouro,
    TelefoneCelular, TelefoneResidencial, Origem, CidCausas, CidSecundario1, CidSecundario2, CidSecundario3,
    CoberturaEsf, QuexEsf, Destino, DataConclusao, TipoLogradouro, Bairro, CidPrincipal, SituacaoRua, Autorizacao,
    // clang-format on
    UsuarioDroga,
    Quantidade_  // count, not a field
};

class MarcasCampos {
public:
    void normal(Campo c) { m_erro.reset(size_t(c)); }
    void erro(Campo c) { m_erro.set(size_t(c)); }
    bool emErro(Campo c) const { return m_erro.test(size_t(c)); }
    bool algumErro() const { return m_erro.any(); }
    void limpar() { m_erro.reset(); }

private:
    std::bitset<size_t(Campo::Quantidade_)> m_erro;
};

// Why a month run failed (motivo); nothing it did was kept either way.
enum MotivoFalhaConsistencia { FalhaNoBanco = 1, InterrompidaPeloOperador = 2 };

// Done when the run completed, clean or not; failed otherwise, with why in
// mensagem and motivo.
struct ResumoConsistencia : base::Resultado {
    qint64 registros = 0;
    qint64 registrosComErro = 0;
    qint64 linhasErro = 0;

    // Completed and no record of the month has an error.
    bool limpo() const { return concluido() && registrosComErro == 0; }
};

// The consistency engine: decides which care records of the processing month
// may be delivered. It corrects what it can, writes one error row per failed
// rule and stamps each record's FL_ERRO. Everything it writes during a month
// run is one unit: either the whole new state or the previous one.
class ClsConsistencia {
public:
    ClsConsistencia(db::Connection &c, base::Notifier &n, const QString &competenciaMovimento,
                    base::Progress *progresso = nullptr);
    ~ClsConsistencia();

    // Every record of the processing month, both instruments.
    ResumoConsistencia ConsistirProducao();

    // The one record held in `registro` (as the entry window or the loader
    // holds it), with its stored actions. Writes its error rows and FL_ERRO
    // and sets the marks and flags; commits its own work (a savepoint when
    // the caller holds work open). Returns the run flag. Database errors are
    // thrown after the work is rolled back.
    bool ConsistirAtendimento(domain::RegistroAtendimento &registro, const QString &instrumento);

    // The automatic corrections of the stored record (exit reason, municipality,
    // responsible person), found by its full key. `motivoGravado` is the stored
    // exit reason. Caller's transaction.
    void CorrigirAtendimento(domain::RegistroAtendimento &registro, const QString &motivoGravado);

    // The rules of one action `a` of the record `r` (`acoes`: all its
    // actions), in the order the check runs them: each failure as its code
    // and the value its error row names. Writes nothing; the authorization
    // rule uses (and may clear) PularAutorizacaoUtilizada and sets its mark.
    struct FalhaAcao {
        int codigo = 0;
        QString valor;
        bool servicoClassificacao = false;  // the service/classification rule
    };
    QList<FalhaAcao> RegrasDaAcao(const domain::RegistroAtendimento &r, const domain::RegistroAcao &a,
                                  const QList<domain::RegistroAcao> &acoes);

    // Flags the caller sets to true before a check; the check leaves them.
    bool FlagExecucao = true;
    bool FlagRegistro = true;
    bool FlagAcoes = true;
    QString MarcaErro = QStringLiteral("N");
    MarcasCampos Marcas;
    // The entry window's one-shot switch: skips the "already used" test of
    // the next authorization check.
    bool PularAutorizacaoUtilizada = false;

    ClsMenssagem Menssagem;
    ClsPaciente Paciente;
    ClsAutorizacao Autorizacao;
    ClsProcedimento Procedimento;
    ClsLaudoGeral LaudoGeral;
    Referencias &referencias() { return *m_ref; }

private:
    // `linha`: the stored row when the month run reads it.
    bool consistirCarregado(domain::RegistroAtendimento &r, const QList<domain::RegistroAcao> &acoes,
                            const domain::LinhaMes *linha = nullptr);
    bool consistirAcoes(const domain::RegistroAtendimento &r, const QList<domain::RegistroAcao> &acoes);
    struct ContextoAcoes;
    QList<FalhaAcao> regrasDaAcao(const ContextoAcoes &x, const domain::RegistroAtendimento &r,
                                  const domain::RegistroAcao &a, const QList<domain::RegistroAcao> &acoes);
    // One error row of the record under check (its key is m_chave).
    void gravarErro(int codigo, const QString &valor, const AcaoCitada *acao = nullptr);

    // Earlier competências with errors, by attendance, kept through a month run
    // so no record has to ask the database (see ConsistirProducao).
    struct HistoricoErros;
    std::unique_ptr<HistoricoErros> m_historico;
    void lembrarErro(const domain::LinhaMes &linha);

    db::Connection &m_c;
    base::Notifier &m_n;
    QString m_movimento;
    base::Progress *m_progresso;
    std::unique_ptr<Referencias> m_ref;
    // Per record: its key, origin and instrument as the error rows carry them.
    domain::ChaveAtendimento m_chave;
    QString m_origem;
    qint64 m_linhasErro = 0;
};

}  // namespace consistency
