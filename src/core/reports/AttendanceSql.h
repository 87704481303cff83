#pragma once

// Pieces of SQL and value helpers the attendance reports share (inside the
// reports library only).

#include "core/db/Statement.h"
#include "core/db/Value.h"
#include "core/domain/ReferenceChecks.h"
#include "core/reports/AttendanceFilters.h"

#include <QHash>
#include <QList>
#include <QString>

namespace db {
class Connection;
}

namespace reports {

// Teams are named by area and sequence before 201508, by INE from then on.
inline bool EquipePorArea(const QString &competencia) { return competencia.trimmed() < QLatin1String("201508"); }
// "CO_EQUIPE" or "CO_INE", by the processing month.
QString ColunaEquipe(const QString &movimento);

// A header H joined to its actions A on the record's whole key: number,
// competência, establishment, start, instrument and the patient.
QString JuncaoAcoes(const QString &cabecalho = QStringLiteral("H"), const QString &acoes = QStringLiteral("A"));

// A typed filter value for a column `largura` characters wide: one that
// cannot fit matches no row (bound as NULL) instead of failing the statement.
db::Value ValorDoFiltro(const QString &valor, int largura);

// Appends " AND " + condicao to `onde`, its value bound as `nome`, when the
// value was given (an empty one stands for TODOS / TODAS).
void AcrescentarFiltro(QString &onde, QList<db::Param> &params, const QString &valor, const QString &condicao,
                       const QString &nome, int largura);
// The filters on the record itself (alias H): establishment, competência,
// origin and destination.
void FiltrosDoRegistro(const FiltroAtendimentos &f, QString &onde, QList<db::Param> &params);

// The failure of an output file that could not be written.
QString FalhaAoGravar(const QString &arquivo, const QString &erro);

// "DD/MM/YYYY" from a stored "YYYYMMDD", as the substrings of the text give
// it; empty for a blank date.
QString DiaMesAnoGravado(const QString &anoMesDia);

// The team code with its area first, then its sequence (stored the other way
// round, CHAR(12)); empty when there is none.
QString EquipeAreaSequencia(const QString &coEquipe);

// Descriptions looked up once per key for one report.
class Descricoes {
public:
    explicit Descricoes(db::Connection &c) : m_c(c), m_reuso(c) {}
    QString municipio(const QString &codigo6);
    QString procedimento(const QString &codigo);
    // S_PA of that competência, by the code with its check digit.
    QString procedimentoNaCompetencia(const QString &competencia, const QString &codigo);
    QString cbo(const QString &codigo);
    QString cid(const QString &codigo);
    QString cdn(const QString &tabela, const QString &codigo);
    QString nacionalidade(const QString &codigo);
    // The team valid on the action's date (the candidates read once).
    domain::EquipeEncontrada equipe(const domain::ConsultaEquipe &consulta);
    // The mirror's team line: name - type - type description, of the team of
    // that code in the establishment and competência; empty when unknown.
    QString equipeDoEspelho(const QString &quex, const QString &competencia, const QString &coEquipe,
                            const QString &ine);

private:
    QString primeiroTexto(const QString &sql, const QList<db::Param> &params);

    db::Connection &m_c;
    // The lookups' statements prepared once for the whole report.
    db::ReusoDeComandos m_reuso;
    // One table per kind, keyed by the code itself: a row looks several up.
    QHash<QString, QString> m_municipios, m_procedimentos, m_cbos, m_cids, m_nacionalidades, m_textos;
    QHash<QString, QList<domain::EquipeCandidata>> m_equipes;
    QHash<QString, domain::EquipeEncontrada> m_equipesNaData;
    QHash<QString, QList<domain::EquipeDoEstabelecimento>> m_equipesDoEstabelecimento;
};

}  // namespace reports
