#pragma once

#include "core/db/Connection.h"
#include "core/domain/CareRecordKey.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace db {
class Statement;
}

namespace domain {

// The working care record: every header column as text, as the entry window
// holds it (dates "DD/MM/YYYY", competência "MM/YYYY") or as the consistency
// loader fills it.
struct RegistroAtendimento {
    QString NU_ATENDIMENTO, DT_COMPETENCIA, CO_QUEX_EXECUTANTE, CO_CNS_PACIENTE, CO_CPF_PACIENTE, DT_INICIO,
        DT_MOVIMENTO, NM_PACIENTE, NO_PRONTUARIO, SG_SEXO, DT_NASC, CO_MUNICIPIO, CO_NACIONALIDADE, CO_RACA_COR,
        CO_ETNIA, NM_MAE, NM_RESPONSAVEL, DS_LOGRADOURO, NO_LOGRADOURO, DS_COMPLEMENTO, CO_CEP, NO_TEL_CEL, NO_TEL_RES,
        DT_FIM, CO_ORIGEM_PACIENTE, CO_DESTINO_PACIENTE, CO_MOTIVO_SAIDA_PERMANENCIA, CO_CARACT_ATENDIMENTO,
        DT_OBITO_ALTA, CO_CID_PRINCIPAL, CO_CID_CAUSAS, CO_CID_SECUNDARIO1, CO_CID_SECUNDARIO2, CO_CID_SECUNDARIO3,
        FL_COB_EST_SAUDE_FAMILIA, CO_QUEX_ESF, DT_REGISTRO, FL_SITUACAO_RUA, FL_USUARIO_DROGA, NO_AUTORIZACAO,
        TP_INSTRUMENTO, DT_EXPORTACAO, CO_CDN_IT_LOGRADOURO, DS_BAIRRO, DS_EMAIL;

    // The record's key in stored forms.
    ChaveAtendimento chave() const;
};

// The working action.
struct RegistroAcao {
    QString CO_ACAO, DT_REALIZACAO, NO_QUANTIDADE, CO_CID_PRINCIPAL, CO_CNS_MEDICO, CO_CBO, CO_EQUIPE,
        FL_LOCAL_REALIZACAO, CO_SERVICO, CO_CLASSIFICACAO, area, sequencia, CO_INE;
};

// One stored action row, as read back.
struct AcaoGravada {
    QString CO_EQUIPE, CO_ACAO, CO_CID_PRINCIPAL, DT_REALIZACAO, NO_QUANTIDADE, CO_SERVICO, CO_CLASSIFICACAO,
        CO_CNS_MEDICO, CO_CBO, FL_ERRO, DS_SIS_ORIGEM, FL_LOCAL_REALIZACAO, CO_AUTORIZACAO, TP_INSTRUMENTO, CO_INE;
};

// --- Working records ----------------------------------------------------------

// The current row of a header query (all columns) as the consistency run loads it.
RegistroAtendimento CarregarRegistroConsistencia(const db::Statement &linha);
// The query's columns by name, found once for a loop over its rows.
class ColunasRegistro {
public:
    explicit ColunasRegistro(const db::Statement &consulta);
    ColunasRegistro(const ColunasRegistro &) = delete;  // the map views the names it holds
    ColunasRegistro &operator=(const ColunasRegistro &) = delete;
    int indice(std::string_view nome) const;  // -1 when absent

private:
    std::vector<std::string> m_nomes;
    std::unordered_map<std::string_view, int> m_indices;
};
RegistroAtendimento CarregarRegistroConsistencia(const db::Statement &linha, const ColunasRegistro &colunas);
inline void LimparRegistroAtual(RegistroAtendimento &r, RegistroAcao &a)
{
    r = {};
    a = {};
}
// Destination code to exit reason; blank empties both fields.
void DefinirMotivoSaidaPorDestino(RegistroAtendimento &r, const QString &destino);
// The team code as actions store it: sequence (8) followed by area (4), zero-padded.
QString ComporCodigoEquipe(const QString &area, const QString &sequencia);

// --- Reading ------------------------------------------------------------------

struct AtendimentosComErro {
    bool nenhum = true;  // true when there are none
    QString lista;       // their competências, ascending, joined by ","
};
// Earlier competências of the same attendance (patient, establishment, start,
// instrument) whose FL_ERRO is "S".
AtendimentosComErro VerificarAtendimentosComErro(db::Connection &c, const QString &competencia, const QString &cns,
                                                 const QString &cpf, const QString &instrumento, const QString &inicio,
                                                 const QString &estabelecimento);

// Greatest DT_REALIZACAO of the record's actions (any instrument); empty when none.
QString ObterDataRealizacaoMaxima(db::Connection &c, const ChaveAtendimento &chave);

// The record's actions (any instrument), in stored order of realization date and procedure.
QList<AcaoGravada> LerAcoesDoAtendimento(db::Connection &c, const ChaveAtendimento &chave);

// The open-attendance search.
struct ParametrosEmAberto {
    QString competencia;  // C, "YYYYMM"
    QString cns, cpf;
    QString inicio;         // S, "YYYYMMDD"
    QString fimDoRegistro;  // the working record's DT_FIM; a record with an end date is never reported
    QString instrumento;    // the current instrument
    QString competenciaMovimento;
    bool mesmoMes = false;
    bool mesesAnteriores = false;
};
struct AtendimentoEmAberto {
    bool resultado = false;  // true when found and the instrument is not "PSI"
    bool encontrado = false;
    QString competencia;      // "MM/YYYY", the attendance's latest competência
    QString estabelecimento;  // 7 digits
    QString paciente;         // CPF (11) or CNS (15)
    QString inicio;           // "DD/MM/YYYY"
};
AtendimentoEmAberto VerificarAtendimentoEmAberto(db::Connection &c, const ParametrosEmAberto &p);

// The actions of one record as the rules read them: its own instrument only
// (none for a record without one), patient by CNS unless it has none.
QList<RegistroAcao> LerAcoesDoRegistro(db::Connection &c, const ChaveAtendimento &chave);

// --- Month reader -------------------------------------------------------------

// A record's stored row as the month reader met it.
struct LinhaMes {
    QString chaveInterna;   // the row's db key: keeps apart records that share every key column
    QString marca;          // FL_ERRO as stored, trimmed
    QString motivoGravado;  // CO_MOTIVO_SAIDA_PERMANENCIA as stored
    // The key columns as stored, without trailing blanks; null stays null.
    QString cns, cpf, estabelecimento, inicio, instrumento, competencia;
};

// The records of one processing month, both instruments, in checking order
// (competência, establishment, CNS, start), each with its actions. Only the
// rows' db keys are sorted (sorting whole rows of a large month would spill
// to disk); each row is then read by its key, and the actions come from a
// second cursor in the same order. Runs in the caller's transaction.
class LeitorMes {
public:
    LeitorMes(db::Connection &c, const QString &competenciaMovimento);
    ~LeitorMes();
    LeitorMes(const LeitorMes &) = delete;
    LeitorMes &operator=(const LeitorMes &) = delete;

    qint64 total() const;
    // Moves to the next record; false after the last. A row deleted meanwhile is skipped.
    bool proximo();
    // The current record as the rules hold it, its actions and its stored row.
    RegistroAtendimento registro() const;
    const QList<RegistroAcao> &acoes() const;
    const LinhaMes &linha() const;

private:
    struct Estado;
    std::unique_ptr<Estado> m;
};

// The key columns (as LinhaMes holds them) of every record marked with errors
// in other processing months, in one pass; rows missing part of their key
// (establishment, start, instrument, competência) are left out.
void LerMarcadosForaDoMes(db::Connection &c, const QString &competenciaMovimento,
                          const std::function<void(const LinhaMes &)> &cadaUm);

// --- Writing ------------------------------------------------------------------

// Stamps FL_ERRO on the very row the month reader read. Caller's transaction.
void MarcarErroDaLinha(db::Connection &c, const QString &chaveInterna, const QString &marca);

// The header columns the automatic corrections may change.
enum class CampoCorrigido { MotivoSaida, Municipio, Responsavel };
// Sets one of them on the record found by its full key. Caller's transaction.
void CorrigirCampoAtendimento(db::Connection &c, const ChaveAtendimento &chave, CampoCorrigido campo,
                              const QString &valor);

// The width of an error row's description.
constexpr int kLarguraDescricaoErro = 300;
// One error row of a record; values longer than their columns are cut.
struct LinhaErro {
    QString movimento;  // processing month
    ChaveAtendimento chave;
    QString codigo;  // four digits
    QString descricao;
    QString origem;  // "I" imported, "C" keyed in
};
// Caller's transaction.
void GravarErroAtendimento(db::Connection &c, const LinhaErro &e);

// Marks the header ("S"/"N") of the record, filtered by its instrument. Runs in
// the caller's transaction.
void AtualizarFlagErroCabecalho(db::Connection &c, const ChaveAtendimento &chave, const QString &flag);
// Marks one action of the record, found by procedure, team, date, professional and CBO.
void AtualizarFlagErroAcao(db::Connection &c, const ChaveAtendimento &chave, const RegistroAcao &acao,
                           const QString &flag);

void ExcluirTodosErros(db::Connection &c);
// The record's error rows of one processing month, found by the full key
// (number, patient, instrument). Caller's transaction.
void ExcluirErrosDoAtendimento(db::Connection &c, const ChaveAtendimento &chave, const QString &competenciaMovimento);

// Deletes exactly the record named by the full key: header, actions and every
// error row, in one transaction (committed; rolled back and rethrown on error).
// The caller asks the operator first.
void ExcluirAtendimento(db::Connection &c, const ChaveAtendimento &chave);

// --- Patient registry -----------------------------------------------------------

// Caller's transaction.
void IncluirPacienteCadcns(db::Connection &c, const RegistroAtendimento &r);
// Updates the registry row of the record's patient (found by CPF for a CPF
// patient, CNS otherwise). The other document column is never set to zeros.
void AtualizarPacienteCadcns(db::Connection &c, const RegistroAtendimento &r);
bool PacienteExistePorCns(db::Connection &c, const QString &cns);
bool PacienteExistePorCpf(db::Connection &c, const QString &cpf);
// Whether a registry row other than `excetoLinha` (a row's RDB$DB_KEY bytes;
// empty: none excepted) holds the CNS or the CPF. A document that is blank or
// all zeros is not looked up.
bool OutroPacienteComDocumento(db::Connection &c, const QString &cns, const QString &cpf,
                               const QByteArray &excetoLinha = {});
// Takes, in the caller's transaction, the write lock that makes registry
// writes of different seats take turns: checking for a duplicate and storing
// the patient are then one step. While another seat holds it this throws the
// engine's lock conflict (a class-3 error) at once.
void TravarCadastroPacientes(db::Connection &c);
// Upper-cased name of the first patient (by name) whose CPF (prefix shorter than
// 12 characters) or CNS begins with the prefix; empty when none.
QString ListarPacientesPorDocumento(db::Connection &c, const QString &prefixo);

// --- Attendance numbers -----------------------------------------------------------

// The next attendance number of the establishment and year, drawn and
// committed on a connection of its own: a number is never issued twice, even
// when the window that drew it is cancelled or another seat draws at once.
int ObterProximoSequencial(const db::ConnectionParams &banco, const QString &estabelecimento, const QString &ano);
// `quantidade` numbers in a row for the establishment and year, drawn and
// committed on `propria` (a connection kept apart for drawing); the first.
int ReservarSequenciais(db::Connection &propria, const QString &estabelecimento, const QString &ano, int quantidade);
// Raises the establishment's last number for the year to at least `numero`
// (numbers given by an import). Caller's transaction.
void GravarSequencial(db::Connection &c, const QString &estabelecimento, const QString &ano, int numero);

}  // namespace domain
