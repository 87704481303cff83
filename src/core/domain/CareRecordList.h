#pragma once

#include "core/db/Connection.h"
#include "core/domain/CareRecordEntry.h"
#include "core/domain/CareRecordKey.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>

namespace domain {

// The care-record list of one instrument: its filters, its count, its rows
// read forward in batches, and what the list's buttons ask of the store.
// Every value is bound; the statement's text depends only on which filters
// are given and on the sort column, chosen from a fixed list.

enum class FiltroErro { Todos, ComErros, SemErros };

struct FiltroLista {
    QString instrumento;      // "AD" or "PSI"
    QString competencia;      // "YYYYMM"; empty: every month
    QString estabelecimento;  // empty: any
    QString identificador;    // the patient: under 12 characters a CPF, else a CNS; empty: any
    QString inicio;           // "YYYYMMDD"; empty: any
    FiltroErro erros = FiltroErro::Todos;
};

// The grid's columns by position; the sort of a title click goes by these.
enum ColunaLista {
    ColCompetencia,
    ColEstabelecimento,
    ColCns,
    ColCpf,
    ColInicio,
    ColFim,
    ColNome,
    ColMae,
    ColLogradouro,
    ColNumero,
    QuantidadeColunasLista
};

struct OrdemLista {
    int coluna = -1;  // a ColunaLista; -1: by name (one month: the month's own order)
    bool descendente = false;
};

// One listed record: the grid's columns (documents with zeros when absent),
// its flag and instrument, and how many actions it has.
struct LinhaLista {
    QString NU_ATENDIMENTO, DT_COMPETENCIA, CO_QUEX_EXECUTANTE, CO_CNS_PACIENTE, CO_CPF_PACIENTE, DT_INICIO, DT_FIM,
        NM_PACIENTE, NM_MAE, DS_LOGRADOURO, NO_LOGRADOURO, FL_ERRO, TP_INSTRUMENTO;
    int acoes = 0;
    ChaveAtendimento chave() const;
};

// How many records the filter selects.
qint64 ContarAtendimentos(db::Connection &c, const FiltroLista &filtro);

// The filter's records in the list's order, read as asked. Records of equal
// names come in key order, the same every time. Runs in the caller's
// transaction; a commit there ends it.
class CursorLista {
public:
    CursorLista(db::Connection &c, const FiltroLista &filtro, const OrdemLista &ordem = {});
    ~CursorLista();
    CursorLista(const CursorLista &) = delete;
    CursorLista &operator=(const CursorLista &) = delete;

    // Up to `n` more rows; fewer only at the end.
    QList<LinhaLista> ler(int n);
    bool fim() const { return m_fim; }

private:
    db::Connection &m_c;
    FiltroLista m_filtro;
    bool m_navegacao;  // still reading the first rows straight from the list index
    qint64 m_lidas = 0;
    std::unique_ptr<db::Statement> m_s;
    bool m_fim = false;
};

// The statement a list runs, for the plan to be shown.
QString TextoConsultaLista(const FiltroLista &filtro, const OrdemLista &ordem = {});

// A record of the same patient and episode, still open, in the month after
// `competencia` ("YYYYMM"); false when that month is after the processing month.
bool ExisteContinuidade(db::Connection &c, const QString &competencia, const QString &estabelecimento,
                        const QString &inicio, const QString &cpf, const QString &cns, const QString &instrumento,
                        const QString &competenciaMovimento);

// The record of the key without its number (the new-record flows' key
// query): the latest whose competência lies in [desde, ate] ("YYYYMM").
std::optional<AtendimentoLido> BuscarAtendimento(db::Connection &c, const QString &desde, const QString &ate,
                                                 const QString &estabelecimento, const QString &identificador,
                                                 const QString &inicio, const QString &instrumento);

// The registry's patient (by CPF for an identifier under 12 characters, else
// by CNS) in the fields of a record: name, mother, address, responsible,
// ethnicity, nationality, birth date, sex, race, municipality, CEP, phones,
// street situation, neighbourhood, e-mail, street type and both documents.
std::optional<RegistroAtendimento> LerPacienteDoCadastro(db::Connection &c, const QString &identificador);

// Deletes every record with errors the filter selects, each by its full key
// with its actions and error rows, all or nothing in one unit of work,
// committed (a record stored without either document stays: it cannot be
// told from a CPF patient's record). Returns how many went. Throws
// db::DbError with nothing deleted.
qint64 ExcluirAtendimentosDoFiltro(db::Connection &c, const FiltroLista &filtro);

}  // namespace domain
