#pragma once

#include "core/db/Connection.h"

#include <optional>

namespace app {

// The instrument switches of S_CONFIG.
struct Instrumentos {
    std::optional<bool> ad;  // absent when there is no "AD" row
    std::optional<bool> psi;
    bool algumLigado = false;  // some row holds "S"
};
Instrumentos LerConfiguracao(db::Connection &c);

// The flag of one instrument ("AD" or "PSI"), or nothing when it has no row.
std::optional<bool> LerFlagInstrumento(db::Connection &c, const QString &instrumento);

// Saves both switches (rows created when missing), drops the legacy
// "COR_AD"/"COR_PSI" rows and commits. Throws db::DbError after rolling back.
void GravarConfiguracao(db::Connection &c, bool ad, bool psi);

}  // namespace app
