#pragma once

// What the mirror and the list windows share: their instrument list, their
// six filter lists and the filter those lists make.

#include "core/reports/AttendanceFilters.h"

class QComboBox;

namespace app {
struct Session;
}

// "Selecione ..." and the items of the instruments in use, the first chosen.
void PreencherInstrumentos(QComboBox *lista, const app::Session &session);

struct ListasDaJanela {
    QComboBox *quex, *competencia, *equipe, *tipoEquipe, *origem, *destino;
};

// Each list cleared and refilled after its "TODOS"/"TODAS": with `manterTexto`
// (editable lists) the text shown stays as it was, else the first item is chosen.
void MostrarListas(const ListasDaJanela &janela, const reports::ListasFiltro &listas, bool manterTexto);

// The filter of the texts shown (TODOS/TODAS for none; team type, origin and
// destination by the item's code).
reports::FiltroAtendimentos FiltroDasListas(const ListasDaJanela &janela, const QString &instrumento,
                                            const QString &movimento);
