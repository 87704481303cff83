#pragma once

#include "core/domain/CareRecordStore.h"

#include <QList>
#include <QString>
#include <functional>

namespace capture {

// An action as the clerk typed it, in the forms the entry rules compare.
struct AcaoDigitada {
    QString procedimento;     // up to 10 digits
    QString dataRealizacao;   // "YYYYMMDD"
    QString quantidade;       // digits
    QString cnsProfissional;  // up to 15 digits
    QString cbo;              // up to 6 characters
};

// What VerificarInclusaoAcao answers before an insertion.
enum InclusaoAcao {
    InclusaoPermitida = 0,
    AcaoDuplicada = 2,        // same date, procedure, professional CNS and CBO
    AcimaDoMaximo = 3,        // the procedure is allowed once per record and is there
    RegraQuantidadeZero = 4,  // a zero quantity must stand alone; positives never mix with it
};

// The decision over the record's stored actions, in their order; the last
// rule that applies wins. `quantidadeMaxima` gives a procedure's maximum
// quantity for the record's work month. A quantity that is not a number
// counts as 0.
InclusaoAcao DecidirInclusaoAcao(const QList<domain::AcaoGravada> &gravadas, const AcaoDigitada &nova,
                                 const std::function<int(const QString &procedimento)> &quantidadeMaxima);

// The same over the record's stored actions (full key with the instrument),
// with the maxima of the record's work month. Throws db::DbError.
InclusaoAcao VerificarInclusaoAcao(db::Connection &c, const domain::ChaveAtendimento &chave, const AcaoDigitada &nova);

// FL_USUARIO_DROGA: "N" when no box is ticked, else "S" and the letters of the
// ticked ones in this order: "A" alcohol, "C" crack, "O" other drugs.
QString MontarUsuarioDroga(bool alcool, bool crack, bool outras);

// A record of a work month more than three months before the processing
// month is kept as it is: no rule checks its actions.
bool ForaDaJanela(const QString &competencia, const QString &competenciaMovimento);

}  // namespace capture
