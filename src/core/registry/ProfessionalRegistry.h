#pragma once

// The local register of professionals (CADMED): CNS, name and CPF.

#include "core/base/Outcome.h"
#include "core/db/Connection.h"

#include <QString>
#include <optional>

namespace registry {

struct Profissional {
    QString cns;   // trimmed
    QString nome;  // as typed
    QString cpf;   // eleven digits, or eleven blanks when none was given
};

// The professional of that CNS (trimmed before it is looked up).
std::optional<Profissional> LocalizarProfissional(db::Connection &c, const QString &cns);

// The professional-CNS rule of the consistency engine on the trimmed CNS.
bool CnsProfissionalValido(const QString &cns);

// The CPF as stored: the digits of a masked "999-999-999-99", eleven blanks
// for an empty mask.
QString CpfDoCampo(const QString &mascarado);

// Each runs one statement with every value bound and commits. Done:
// "Registro incluído com sucesso !!!" (alterado, excluído); failed (rolled
// back): "Erro ao incluir CNS  " + CR + the engine's text.
base::Resultado IncluirProfissional(db::Connection &c, const Profissional &p);
base::Resultado AlterarProfissional(db::Connection &c, const Profissional &p);
base::Resultado ExcluirProfissional(db::Connection &c, const QString &cns);

}  // namespace registry
