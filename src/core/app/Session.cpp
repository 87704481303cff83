/*
 * Fills a Session from the database in two calls: CarregarSessao refreshes the installation
 * fields, and DefinirOperador sets the operator's name and rights.
 */
#include "core/app/Session.h"

#include "core/app/Operators.h"

namespace app {

PainelStatus Session::painel() const { return MontarPainelStatus(controle, VersaoKit); }

void CarregarSessao(db::Connection &c, Session &s)
{
    s.controle = LerControle(c);
    // The month and the IBGE code are copied from the control row just read, so LerControle must
    // run first.
    s.CompetenciaMovimento = s.controle.mvm;
    s.IbgeGestor = s.controle.ibge;
    s.VersaoBanco = LerVersaoBanco(c);
    s.VersaoKit = ObterVersaoTabelas(c);
    s.instrumentos = LerConfiguracao(c);
    // A switch without its row keeps what the session held.
    if (s.instrumentos.ad)
        s.ServicoAdAtivo = *s.instrumentos.ad;
    if (s.instrumentos.psi)
        s.ServicoPsiAtivo = *s.instrumentos.psi;
}

void DefinirOperador(db::Connection &c, Session &s, const QString &usuario)
{
    // Rights are looked up under the normalized name, the same one stored in OperadorAtual.
    s.OperadorAtual = NormalizarUsuario(usuario);
    s.Direitos = LerDireitos(c, s.OperadorAtual);
}

}  // namespace app
