#pragma once

// The consistency error report: the rows of the last check, one group per
// care record, filtered as the operator chose.

#include "core/db/Connection.h"
#include "core/reports/Report.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace db {
class Statement;
}

namespace reports {

struct FiltroErros {
    enum class Registros { Todos, Importados, Digitados };
    QString competencia;  // "YYYYMM"; empty: every month
    QString quex;         // establishment; empty: every one
    QString paciente;     // the patient's CNS or CPF as typed; empty: every patient
    Registros registros = Registros::Todos;
    QString admissaoDe, admissaoAte;  // start dates "YYYYMMDD"; empty: no bound
    // The processing month whose check wrote the rows; empty: every one.
    QString movimento;
};

// The choices of the window's lists for the processing month: its records'
// competências, newest first ("YYYYMM"), and their establishments, ascending.
QStringList CompetenciasDoMovimento(db::Connection &c, const QString &movimento);
QStringList EstabelecimentosDoMovimento(db::Connection &c, const QString &movimento);

// Columns of a row of the error report.
enum ColunaErro {
    ErroCompetencia,
    ErroQuex,
    ErroCns,
    ErroCpf,
    ErroInicio,
    ErroInstrumento,
    ErroNumero,
    ErroCodigo,
    ErroDescricao
};

// The filter's error rows, by record and then by code, read forward once in
// the caller's transaction (never ended here).
class LinhasErros : public FonteDeLinhas {
public:
    LinhasErros(db::Connection &c, const FiltroErros &filtro);
    ~LinhasErros() override;
    bool proxima(Linha &linha) override;
    // True when the filter matches at least one row; reads the first one,
    // which proxima() then gives.
    bool temLinhas();

private:
    void abrir();
    std::unique_ptr<db::Statement> m_s;
    bool m_aberto = false;
    bool m_pendente = false;  // the cursor stands on a row not given yet
};

// What the page header shows: the manager's name, CNPJ and abbreviation and
// the processing month.
struct CabecalhoErros {
    QString nome, cnpj, sigla, movimento;
};
CabecalhoErros LerCabecalhoErros(db::Connection &c, const QString &movimento);

Relatorio RelatorioErros(const CabecalhoErros &cabecalho);

// The patient as the group header names them: the CPF when the CNS is all
// zeros (a patient known by CPF), else the CNS.
QString PacienteDoErro(const QString &cns, const QString &cpf);

}  // namespace reports
