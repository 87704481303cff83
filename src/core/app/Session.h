#pragma once

#include <QString>

namespace app {

// Values the whole program reads, set during start-up and by the windows
// that change them.
struct Session {
    QString CompetenciaMovimento;  // processing month "YYYYMM"
    QString IbgeGestor;
    QString InstrumentoAtual = QStringLiteral("AD");
    QString OperadorAtual;
    int VersaoBanco = 0;
    bool ServicoAdAtivo = false;
    bool ServicoPsiAtivo = false;
};

}  // namespace app
