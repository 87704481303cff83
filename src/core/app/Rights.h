#pragma once

#include "core/db/Connection.h"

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

// Whether the operator can reach the menu item: the item and every submenu
// above it are enabled and visible, by their initial state or by a right.
// Used for the toolbar buttons and the command line.
bool OperacaoLiberada(const QList<Direito> &direitos, const QString &componente);

// Whether the rights reach every menu item the right "TUDO" reaches.
bool TemTodosOsDireitos(const QList<Direito> &direitos);

// Whether the rights reach the operators window ("TUDO", or the operators item).
bool PodeGerenciarOperadores(const QList<Direito> &direitos);

}  // namespace app
