/*
 * Decides what an operator may reach in the main menu from the ACESSO rights. An item is open when
 * it starts enabled and visible or when a right unlocks it, and OperacaoLiberada walks from the
 * item up through each enclosing submenu via pai. TemTodosOsDireitos and PodeGerenciarOperadores
 * are built on that walk.
 */
#include "core/app/Rights.h"

#include "core/app/Menu.h"
#include "core/db/Statement.h"

namespace app {

QList<Direito> LerDireitos(db::Connection &c, const QString &usuario)
{
    QList<Direito> out;
    db::Statement s(c, QStringLiteral("SELECT * FROM Acesso\nWHERE Username =:Parametro0"));
    s.bind(QStringLiteral("Parametro0"), usuario.trimmed()).execute();
    while (s.next()) {
        // Each row is checked again with both names trimmed.
        if (s.text("USERNAME").trimmed() != usuario.trimmed())
            continue;
        out.append({s.text("MODULO").trimmed(), s.text("ROTINA").trimmed(), s.text("FUNCAO").trimmed()});
    }
    return out;
}

bool DireitoLibera(const QList<Direito> &direitos, const QString &componente, int tag)
{
    for (const Direito &d : direitos) {
        if (d.modulo == QLatin1String("TUDO") && tag == 0)
            return true;
        // Item OPEUSU is unlocked by {OPE, USU, ''}, whose parts joined give "OPEUSU"; item OPE is
        // unlocked by any right whose module is OPE.
        if (componente == d.modulo || componente == d.modulo + d.rotina + d.funcao)
            return true;
    }
    return false;
}

bool OperacaoLiberada(const QList<Direito> &direitos, const QString &componente)
{
    const ItemMenu *item = ItemMenuPorNome(componente);
    if (!item)
        return false;
    for (; item; item = item->pai.isEmpty() ? nullptr : ItemMenuPorNome(item->pai)) {
        const bool aberto = item->habilitado && item->visivel;
        if (!aberto && !DireitoLibera(direitos, item->nome, item->tag))
            return false;
    }
    return true;
}

bool TemTodosOsDireitos(const QList<Direito> &direitos)
{
    // The check compares with what TUDO alone reaches, so items with a non-zero tag, which TUDO
    // never unlocks, are not required.
    static const QList<Direito> tudo{{QStringLiteral("TUDO"), {}, {}}};
    for (const ItemMenu &item : ItensMenuPrincipal())
        if (!item.separador() && OperacaoLiberada(tudo, item.nome) && !OperacaoLiberada(direitos, item.nome))
            return false;
    return true;
}

bool PodeGerenciarOperadores(const QList<Direito> &direitos)
{
    return OperacaoLiberada(direitos, QStringLiteral("OPEUSU"));
}

}  // namespace app
