#pragma once

#include "core/db/Connection.h"
#include "core/domain/CareRecordKey.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>

namespace db {
class Statement;
}

namespace reference {

// What the lookup modes read from the record being edited.
struct ContextoConsulta {
    QString instrumento;                  // "AD" or "PSI"
    QString competenciaRegistro;          // "YYYYMM" or "MM/YYYY"
    QString estabelecimento;              // executing establishment
    QString dataExecucao;                 // action's date, "DD/MM/YYYY" or "YYYYMMDD"
    QString procedimento;                 // action's procedure
    QString competenciaMovimento;         // processing month
    domain::ChaveAtendimento chaveErros;  // mode 21
};

enum class TipoPesquisa { Codigo = 0, Descricao = 1, Terceiro = 3 };

// How a mode shows itself: caption, selector items, column titles (code,
// description, then the extra columns shown; an empty title hides a column).
struct DefinicaoConsulta {
    int modo = 0;  // the mode actually used (19 may become 0)
    QString titulo;
    QStringList itensSelecao;
    QStringList colunas;
    bool semPesquisa = false;  // mode 21: the search area is hidden
};

// One row: code as chosen, code as shown, description, extra columns shown,
// and the named values a choice hands back (mode 7 "CPF", mode 13 "ESF_TIPO",
// mode 20 the patient's columns).
struct LinhaConsulta {
    QString codigo, codigoExibido, descricao;
    QStringList extras;
    QHash<QString, QString> valores;
};

// A query of one mode over one search text, read in batches as the list is
// scrolled. The search text is always a bound parameter: prefix match on the
// code, containment on the description.
class ConsultaAberta {
public:
    ~ConsultaAberta();
    const DefinicaoConsulta &definicao() const { return m_def; }
    // Up to n more rows; fewer (or none) at the end.
    QList<LinhaConsulta> proximas(int n);
    bool terminou() const { return m_fim; }

private:
    friend std::unique_ptr<ConsultaAberta> AbrirLocalizar(db::Connection &, int, TipoPesquisa, const QString &,
                                                          const ContextoConsulta &);
    friend std::unique_ptr<ConsultaAberta> AbrirConsulta(db::Connection &, int, TipoPesquisa, const QString &,
                                                         const ContextoConsulta &);
    DefinicaoConsulta m_def;
    std::unique_ptr<db::Statement> m_stmt;
    QList<LinhaConsulta> m_fixas;  // mode 1 of the consultation window
    int m_extras = 0;
    QList<int> m_monetarios;
    QStringList m_valores;
    bool m_fim = false;
};

// The lookup window's modes 0..21. Throws db::DbError; never commits or rolls back.
std::unique_ptr<ConsultaAberta> AbrirLocalizar(db::Connection &c, int modo, TipoPesquisa tipo, const QString &texto,
                                               const ContextoConsulta &contexto);
// The consultation window's modes 0..11.
std::unique_ptr<ConsultaAberta> AbrirConsulta(db::Connection &c, int modo, TipoPesquisa tipo, const QString &texto,
                                              const ContextoConsulta &contexto);

}  // namespace reference
