#pragma once

#include "core/app/Configuration.h"
#include "core/app/Control.h"
#include "core/app/Rights.h"

#include <QList>
#include <QString>

namespace db {
class Connection;
}

namespace app {

// What the program knows about the installation and the logged-in operator.
// One core call fills each half (CarregarSessao, DefinirOperador); start-up,
// the command line and the windows all read it from here, and a window that
// changes the installation reloads it instead of patching a copy of its own.
struct Session {
    // The installation, as CarregarSessao last read it.
    Controle controle;             // the first row of S_CTR
    QString CompetenciaMovimento;  // processing month "YYYYMM"
    QString IbgeGestor;
    QString VersaoKit;  // the imported kit's version text, "***" when none
    int VersaoBanco = 0;
    Instrumentos instrumentos;  // the S_CONFIG switches
    bool ServicoAdAtivo = false;
    bool ServicoPsiAtivo = false;

    // The logged-in operator (DefinirOperador).
    QString OperadorAtual;
    QList<Direito> Direitos;

    // The instrument the operator is working on.
    QString InstrumentoAtual = QStringLiteral("AD");

    // The main window's status panel and caption.
    PainelStatus painel() const;
    // True while the imported kit belongs to another month than the processing month.
    bool kitDesatualizado() const { return KitDesatualizado(VersaoKit, CompetenciaMovimento); }
    // Whether the operator's rights reach the menu item (see OperacaoLiberada).
    bool podeUsar(const QString &itemMenu) const { return OperacaoLiberada(Direitos, itemMenu); }
};

// Reads the installation's half anew: control row, schema version, kit
// version and instrument switches. Throws db::DbError.
void CarregarSessao(db::Connection &c, Session &s);

// The operator who logged in: the name as stored and the rights. Throws db::DbError.
void DefinirOperador(db::Connection &c, Session &s, const QString &usuario);

}  // namespace app
