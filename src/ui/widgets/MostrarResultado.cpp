/*
 * Shows an outcome in the box that CaixasResultado picks for its situation, and answers whether
 * the work was concluded.
 */
#include "ui/widgets/MostrarResultado.h"

#include "core/base/Notifier.h"

bool MostrarResultado(base::Notifier &n, const base::Resultado &r, const CaixasResultado &caixas)
{
    switch (r.situacao) {
    case base::Situacao::Concluido: {
        const QString texto = caixas.sucesso.isEmpty() ? r.mensagem : caixas.sucesso;
        if (!texto.isEmpty())
            base::MostrarMensagem(n, texto, caixas.tituloSucesso, 3);
        return true;
    }
    case base::Situacao::Recusado:
        if (caixas.recusaEmCaixaDeErro)
            base::MostrarErro(n, r.mensagem);
        else
            base::MsgAviso(n, r.mensagem);
        return false;
    case base::Situacao::Falhou:
        if (caixas.falhaEmCaixaDeErro)
            base::MostrarErro(n, r.mensagem);
        else
            base::MsgErro(n, r.mensagem);
        return false;
    }
    // A situacao outside the three cases shows nothing and counts as not done.
    return false;
}
