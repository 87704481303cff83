#pragma once

#include "core/base/Outcome.h"

#include <QString>

namespace base {
class Notifier;
}

// How a window tells an outcome. By default a success shows its text (the
// outcome's own when `sucesso` is empty; no box when both are empty) in an
// information box, a refusal in the system's warning box and a failure in the
// system's error box. Some windows show refusals or failures in their own
// "ERRO" box instead.
struct CaixasResultado {
    QString sucesso;
    QString tituloSucesso = QStringLiteral("INFORMAÇÃO");
    bool recusaEmCaixaDeErro = false;
    bool falhaEmCaixaDeErro = false;
};

// Shows the outcome; true when it was done.
bool MostrarResultado(base::Notifier &n, const base::Resultado &r, const CaixasResultado &caixas = {});
