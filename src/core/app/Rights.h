#pragma once

#include "db/Connection.h"

#include <QList>
#include <QString>

namespace app {

// One row of ACESSO, trimmed.
struct Direito {
    QString modulo, rotina, funcao;
};

QList<Direito> LerDireitos(db::Connection &c, const QString &usuario);

// Whether the rights unlock a menu item: "TUDO" unlocks every item of tag 0;
// otherwise the item's name must equal the module, or module, routine and
// function joined.
bool DireitoLibera(const QList<Direito> &direitos, const QString &componente, int tag);

}  // namespace app
