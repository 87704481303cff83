#include "ui/reports/ListasDeFiltro.h"

#include "core/app/Session.h"

#include <QComboBox>

namespace {

void mostrar(QComboBox *lista, const QString &primeiro, const QStringList &itens, bool manterTexto)
{
    // Read before clear(), which would empty it. With manterTexto it is put back as the edit text,
    // so a text typed into an editable list survives the refill even when it matches no item.
    const QString texto = lista->currentText();
    lista->clear();
    lista->addItem(primeiro);
    lista->addItems(itens);
    if (manterTexto)
        lista->setEditText(texto);
    else
        lista->setCurrentIndex(0);
}

// The list's text, empty for its TODOS / TODAS item.
QString valor(const QComboBox *lista)
{
    const QString texto = lista->currentText().trimmed();
    return texto == reports::kTodos || texto == reports::kTodas ? QString() : texto;
}

}  // namespace

void PreencherInstrumentos(QComboBox *lista, const app::Session &session)
{
    lista->addItem(reports::kItemSelecione);
    if (session.ServicoAdAtivo)
        lista->addItem(reports::kItemAd);
    if (session.ServicoPsiAtivo)
        lista->addItem(reports::kItemPsi);
    lista->setCurrentIndex(0);
}

void MostrarListas(const ListasDaJanela &j, const reports::ListasFiltro &l, bool manterTexto)
{
    mostrar(j.quex, reports::kTodos, l.estabelecimentos, manterTexto);
    mostrar(j.competencia, reports::kTodas, l.competencias, manterTexto);
    mostrar(j.equipe, reports::kTodas, l.equipes, manterTexto);
    mostrar(j.tipoEquipe, reports::kTodos, l.tiposEquipe, manterTexto);
    mostrar(j.origem, reports::kTodos, l.origens, manterTexto);
    mostrar(j.destino, reports::kTodos, l.destinos, manterTexto);
}

reports::FiltroAtendimentos FiltroDasListas(const ListasDaJanela &j, const QString &instrumento,
                                            const QString &movimento)
{
    reports::FiltroAtendimentos f;
    f.instrumento = instrumento;
    f.movimento = movimento;
    f.quex = valor(j.quex);
    f.competencia = valor(j.competencia);
    f.equipe = valor(j.equipe);
    f.tipoEquipe = reports::CodigoDoItem(valor(j.tipoEquipe));
    f.origem = reports::CodigoDoItem(valor(j.origem));
    f.destino = reports::CodigoDoItem(valor(j.destino));
    return f;
}
