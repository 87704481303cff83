#pragma once

#include "core/base/Outcome.h"
#include "core/db/Connection.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace app {

// --- Processing month -------------------------------------------------------

// The initial month typed as "MM/YYYY".
struct ResultadoCompetenciaInicial {
    enum Tipo { Ok, Vazia, Invalida, Anterior } tipo = Invalida;
    QString competencia;  // "YYYYMM" when Ok
    QString mensagem;     // for Vazia and Anterior; Invalida gets no message
};
ResultadoCompetenciaInicial ValidarCompetenciaInicial(const QString &digitada);
// Stores the processing month in the control row (made when missing) and commits.
void GravarCompetenciaInicial(db::Connection &c, const QString &competencia);

// Advances the processing month by one and commits; refuses an unset month,
// fails (rolled back) on a database error. mensagem: the success text or why not.
struct ResultadoNovaCompetencia : base::Resultado {
    QString competencia;  // the new month when done
};
ResultadoNovaCompetencia AvancarCompetencia(db::Connection &c, const QString &atual);

// --- Manager data -----------------------------------------------------------

// The 27 states as the manager window lists them ("AC,ACRE", ...).
const QStringList &ListaEstados();

struct DadosGestor {
    QString nome, sigla, cnpj, secretaria, ibge;
    QString uf = QStringLiteral("AC");
    QString tipo = QStringLiteral("M");  // "M" municipal, "E" state
};
DadosGestor LerDadosGestor(db::Connection &c);

// The first field that refuses, with the message to show.
struct CampoRecusado {
    QString campo;  // "Nome", "Sigla", "CNPJ", "Secretaria", "IBGE", "UF" or "Tipo"
    QString mensagem;
};
std::optional<CampoRecusado> ValidarDadosGestor(const DadosGestor &d);
// Validates, then stores in every control row (one is made when missing) and
// commits. A refusal names its field; a database error fails, rolled back.
struct ResultadoGestor : base::Resultado {
    QString campo;  // the refused field (see CampoRecusado)
};
ResultadoGestor GravarDadosGestor(db::Connection &c, const DadosGestor &d);

}  // namespace app
