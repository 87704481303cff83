#pragma once

#include "core/db/Connection.h"
#include "core/domain/CareRecordKey.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace base {
class Notifier;
}

// Lookups and rule checks over the national reference tables.
//
// Checks answer short text codes that callers compare exactly: "0" passes,
// anything else is the failure code named beside each function. A few answer
// "0" or the empty text with another meaning; their comments say so.
//
// Values the program keeps for the whole run (processing month, current
// instrument, the care record and action being edited) are passed in as the
// last arguments. Procedures are the ten-character code with its check digit;
// every search uses the first nine characters. Competências are "YYYYMM".
//
// Database errors reach the caller, except in the three functions that take a
// Notifier: they show the error in a plain box and answer their fallback value.
//
// Where several rows could answer, the choice is fixed: the row of the latest
// competência (the latest validity range for CIDs), then the lowest code.
// The kit version (table 55) is app::ObterVersaoTabelas.
namespace domain {

// --- Presence tests and single values ----------------------------------------

// True when S_PA holds any row. A database error shows "Erro ao verificar S_PA "
// and answers false: a table we cannot read is no loaded table.
bool TabelaProcedimentosCarregada(db::Connection &c, base::Notifier &n);

// "XX" when S_CTR holds a valid state abbreviation of the manager, else empty.
QString VerificarUfGestor(db::Connection &c);

// "113" for "AD", "115" for "PSI", empty otherwise.
QString ObterServicoDoInstrumento(const QString &instrumento);

// PA_QTDMAX of the procedure in the competência; 0 when there is no row.
int ObterQuantidadeMaximaProcedimento(db::Connection &c, const QString &procedimento, const QString &competencia);

// "0" when the procedure requires an authorization number in the processing
// month; empty otherwise.
QString VerificarExigeAutorizacao(db::Connection &c, const QString &procedimento, const QString &competenciaMovimento);

// Municipality (ESF_IBGE) of the establishment's teams; empty when none. A
// database error shows "Erro ao retornar IBGE/QUEX " and answers empty.
QString ObterIbgeDoEstabelecimento(db::Connection &c, base::Notifier &n, const QString &estabelecimento);

// The code as stored in S_CEP, or empty. Takes "NNNNNNNN" or "NNNNN-NNN".
QString ObterCepCadastrado(db::Connection &c, const QString &cep);

// The municipality (CO_IBGE) of a known postal code, which the caller puts in
// the record's CO_MUNICIPIO; nothing for a blank or unknown code.
std::optional<QString> CepCadastrado(db::Connection &c, const QString &cep);
// A known postal code's municipality (CO_IBGE) and state (SG_UF).
struct CepEncontrado {
    QString ibge, uf;
};
std::optional<CepEncontrado> LerCep(db::Connection &c, const QString &cep);

// One CID the procedure admits in the record's competência ("YYYYMM" or
// "MM/YYYY"); empty when it lists none.
QString ObterCidDoProcedimento(db::Connection &c, const QString &procedimento, const QString &competenciaRegistro);

bool ExisteNaTabelaCdn(db::Connection &c, const QString &tabela, const QString &item);

// --- Descriptions: upper case, empty when nothing matches --------------------

// Six digits: state code followed by the municipality within the state.
QString ObterNomeMunicipio(db::Connection &c, const QString &codigo);
QString ObterMunicipio(db::Connection &c, const QString &codigo);
// Origins and destinations have one table per instrument.
QString ObterDescricaoOrigem(db::Connection &c, const QString &codigo, const QString &instrumento);
QString ObterDescricaoDestino(db::Connection &c, const QString &codigo, const QString &instrumento);
QString ObterDescricaoDestino2(db::Connection &c, const QString &codigo, const QString &instrumento);
QString ObterDescricaoTipoLogradouro(db::Connection &c, const QString &codigo);
QString ObterDescricaoServico(db::Connection &c, const QString &servico);
QString ObterDescricaoClassificacao(db::Connection &c, const QString &servico, const QString &classificacao);
// First nationality whose item begins with the code.
QString ObterDescricaoCdn31(db::Connection &c, const QString &codigo);
QString ObterDescricaoCdn54(db::Connection &c, const QString &codigo);
QString ObterDescricaoCdn58(db::Connection &c, const QString &codigo);
QString ObterDescricaoCbo(db::Connection &c, const QString &cbo);
// Whatever the validity range or competência.
QString ObterDescricaoCid(db::Connection &c, const QString &cid);
QString ObterDescricaoProcedimento(db::Connection &c, const QString &procedimento);
// Fixed names of team types 1 to 42; empty for any other text.
QString ObterDescricaoTipoEquipe(const QString &tipo);

// --- Checks -------------------------------------------------------------------

// 0 when the code, padded to two digits, is "01"; 25 otherwise.
int ConsistirCaraterAtendimento(const QString &codigo);
// "71" / "70" when the code is not an origin / destination of the instrument.
QString ConsistirOrigemPaciente(db::Connection &c, const QString &codigo, const QString &instrumento);
QString ConsistirDestinoPaciente(db::Connection &c, const QString &codigo, const QString &instrumento);
// "26" for an unknown street type; any code passes up to processing month 201305.
QString ConsistirTipoLogradouro(db::Connection &c, const QString &codigo, const QString &competenciaMovimento);
// "7" for an unknown nationality; a blank one passes up to 201012.
QString ConsistirNacionalidade(db::Connection &c, const QString &nacionalidade, const QString &competencia);
// "5": a Brazilian indigenous patient (race "05") needs a known ethnicity from
// 201010; anyone else with nationality "010" must leave it blank.
QString ConsistirEtnia(db::Connection &c, const QString &etnia, const QString &competencia, const QString &racaCor,
                       const QString &nacionalidade);
// "108" blank or not admitted sex; "1" unknown procedure.
QString ConsistirSexoProcedimento(db::Connection &c, const QString &procedimento, const QString &sexo);
// "109" age out of range; "1" unknown procedure; "0" for a blank procedure.
QString ConsistirIdadeProcedimento(db::Connection &c, int idade, const QString &procedimento);
// The same in two steps, the procedure's age range read once.
struct FaixaIdade {
    bool encontrado = false;
    qint64 minimo = 0, maximo = 0;
};
FaixaIdade ObterFaixaIdade(db::Connection &c, const QString &procedimento);
QString ConsistirIdadeFaixa(const FaixaIdade &faixa, int idade);
// "1" when the procedure is no document of the instrument in the processing
// month nor in the month before.
QString ConsistirDocumentoProcedimento(db::Connection &c, const QString &instrumento, const QString &procedimento,
                                       const QString &competenciaMovimento);
// "093" unknown CBO; "099" CBO the procedure does not admit.
QString ConsistirCboProcedimento(db::Connection &c, const QString &cbo, const QString &procedimento,
                                 const QString &competencia);
bool ProcedimentoCompativelCbo(db::Connection &c, const QString &cbo, const QString &procedimento,
                               const QString &competencia);
// "43" blank CID ("0000" and "1111" are blanks); "9q" CID not of the procedure
// or not valid in the competência; "190" no topographic fields (up to 201104);
// "4b" male-only CID for a woman; "4c" female-only CID for a man.
QString ConsistirCid(db::Connection &c, const QString &cid, const QString &competencia, const QString &procedimento,
                     const QString &sexo, bool topografico);

// The care period of a record, each date "DD/MM/YYYY" or "YYYYMMDD"; an empty
// (or "//") end means the care is still open.
struct PeriodoAtendimento {
    QString inicio;
    QString fim;
};

// "121" zero quantity; "092" above the procedure's limit (for "C2" procedures,
// the alternate days of the period within the competência).
QString ConsistirQuantidade(db::Connection &c, const QString &principal, const QString &secundario,
                            const QString &competencia, const PeriodoAtendimento &periodo, int quantidade);
// The same for one procedure (principal and secondary alike), its limit read
// beforehand: a checking run reads each procedure's limit once.
struct LimiteProcedimento {
    bool encontrado = false;
    bool diasAlternados = false;  // "C2": the limit is the alternate days of the period
    qint64 maximo = 0;            // 0: no limit
};
LimiteProcedimento ObterLimiteProcedimento(db::Connection &c, const QString &procedimento, const QString &competencia);
QString ConsistirQuantidadeLimite(const LimiteProcedimento &limite, const QString &competencia,
                                  const PeriodoAtendimento &periodo, int quantidade);
// The larger of the Mon/Wed/Fri and Tue/Thu/Sat counts of the period's days
// inside the competência's month.
int ContarDiasAlternados(const QString &competencia, const PeriodoAtendimento &periodo);

// "0" when S_PASRV lacks the service and classification in the competência;
// empty when it has them or the competência is more than three months before
// the processing month. "AD" accepts classifications "003" and "004" whatever
// the one given.
QString VerificarServicoClassificacao(db::Connection &c, const QString &instrumento, const QString &competencia,
                                      const QString &servico, const QString &classificacao,
                                      const QString &competenciaMovimento);
// "1" invalid, empty valid. The procedure does not narrow the search; callers
// name it in their message.
QString ConsistirServicoClassificacao(db::Connection &c, const QString &instrumento, const QString &competencia,
                                      const QString &procedimento, const QString &servico, const QString &classificacao,
                                      const QString &competenciaMovimento);

// "0" when the number is taken: inside an authorization range, or used by a
// psychosocial record of another attendance (patient, establishment or start
// date differing from the record being edited); empty when free.
QString VerificarNumeroAutorizacao(db::Connection &c, const QString &numero, const ChaveAtendimento &registro);
// Its two halves. The ranges can also be read once and searched in memory.
bool NumeroAutorizacaoEmFaixa(db::Connection &c, const QString &numero);
bool NumeroAutorizacaoUtilizado(db::Connection &c, const QString &numero, const ChaveAtendimento &registro);
struct FaixasAutorizacao {
    QStringList inicios;   // the starts, ascending
    QStringList maiorFim;  // the greatest end among the ranges up to each start
};
FaixasAutorizacao LerFaixasAutorizacao(db::Connection &c);
bool NumeroEmFaixa(const FaixasAutorizacao &faixas, const QString &numero);

// The action being edited (procedure) against the record's other actions, for
// pair type "1" (every pair must be listed: "1") or "98" (listed only the other
// way round, an excluding procedure: "2"); "0" when compatible. A database
// error shows "Erro ao verificar compatibilidade  " and answers "1".
QString VerificarCompatibilidadeAcoesPsi(db::Connection &c, base::Notifier &n, const QString &competencia,
                                         const QString &procedimento, const QString &tipo,
                                         const ChaveAtendimento &registro);

// The same decision over the record's other action codes, with the pair
// lookup given (a checking run keeps the pairs it has read).
QString CompatibilidadeAcoesPsi(const QString &procedimento, const QString &tipo, const QStringList &outras,
                                const std::function<bool(const QString &, const QString &)> &listado);
// True when S_PAPA lists the pair (principal, secondary) for the pair type.
bool ParDeAcoesListado(db::Connection &c, const QString &competencia, const QString &tipo, const QString &principal,
                       const QString &secundario);

// --- Health teams -------------------------------------------------------------

struct ConsultaEquipe {
    QString estabelecimento;
    QString area;                 // up to 4 digits
    QString sequencia;            // up to 8 digits
    QString ine;                  // up to 10 digits
    QString competencia;          // before 201508 teams are keyed by area and sequence, then by INE
    QString competenciaRegistro;  // the record's, "YYYYMM" or "MM/YYYY"; blank finds nothing
    QString dataRealizacao;       // the action's, "DD/MM/YYYY" or "YYYYMMDD"
};

struct EquipeEncontrada {
    bool encontrada = false;
    QString nome;  // upper case
    QString tipo;  // ESF_TIPO; the caller keeps it as the last team type found
};

// The team valid on the action's date: a home-care team (type 22) of the
// establishment itself, else a support team (23, 46, 47, in that order) of its
// municipality.
EquipeEncontrada ObterEquipe(db::Connection &c, const ConsultaEquipe &consulta);

// ObterEquipe in two steps, so a checking run reads the candidate teams of an
// establishment, team and competência once and picks by date in memory: every
// team that matches but the date, in the order they are tried.
struct EquipeCandidata {
    QString nome, tipo;
    QString vigenciaInicial, vigenciaFinal;  // as stored, "YYYYMMDD"
};
QList<EquipeCandidata> ListarEquipesCandidatas(db::Connection &c, const ConsultaEquipe &consulta);
// The same for every team code at once: a report that looks up many teams of
// one establishment and competência reads them in one query, then filters
// them (in the same order) by each code.
struct EquipeDoEstabelecimento : EquipeCandidata {
    QString area, sequencia, ine;  // as stored
};
QList<EquipeDoEstabelecimento> ListarEquipesDoEstabelecimento(db::Connection &c, const ConsultaEquipe &consulta);
QList<EquipeCandidata> FiltrarEquipesCandidatas(const QList<EquipeDoEstabelecimento> &equipes,
                                                const ConsultaEquipe &consulta);
EquipeEncontrada EscolherEquipe(const QList<EquipeCandidata> &candidatas, const QString &dataRealizacao);

}  // namespace domain
