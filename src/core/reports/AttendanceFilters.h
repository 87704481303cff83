#pragma once

// The filters the attendance mirror and the attendance list share, and the
// choices their windows offer.

#include "core/db/Connection.h"

#include <QString>
#include <QStringList>

namespace reports {

inline constexpr const char *kInstrumentoAd = "AD";
inline constexpr const char *kInstrumentoPsi = "PSI";

inline const QString kTodos = QStringLiteral("TODOS");
inline const QString kTodas = QStringLiteral("TODAS");

// Said when the filters match nothing (the mirror says it too).
inline const QString kMsgFiltroVazio = QStringLiteral("ATENÇÃO: O Filtro selecionado não retornou informação!");
inline const QString kMsgInformeInstrumento = QStringLiteral("Informe o tipo de instrumento");

// The windows' instrument items.
inline const QString kItemSelecione = QStringLiteral("Selecione ...");
inline const QString kItemAd = QStringLiteral("Atendimento Domiciliar");
inline const QString kItemPsi = QStringLiteral("Atendimento Psicossocial");

// Every value as the operator chose or typed it, trimmed; empty stands for
// TODOS / TODAS. Every value is bound: a typed text that matches nothing
// simply finds no row.
struct FiltroAtendimentos {
    QString instrumento;  // "AD" or "PSI"
    QString movimento;    // the processing month, "YYYYMM"
    QString quex;         // CO_QUEX_EXECUTANTE
    QString competencia;  // DT_COMPETENCIA, "YYYYMM"
    // CO_EQUIPE when the processing month is before 201508, else CO_INE.
    QString equipe;
    QString tipoEquipe;  // ESF_TIPO, two characters
    QString origem;      // CO_ORIGEM_PACIENTE, two characters
    QString destino;     // CO_DESTINO_PACIENTE, two characters
    QString erro;        // FL_ERRO "S" or "N" (the list only)
};

// The choices after "TODOS"/"TODAS" of the filter lists. Team types, origins
// and destinations as code + "-" + description; the filter takes the item's
// first two characters.
struct ListasFiltro {
    QStringList estabelecimentos;  // ascending
    QStringList competencias;      // latest first
    QStringList equipes;           // ascending
    QStringList tiposEquipe;
    QStringList origens;
    QStringList destinos;
};

// The mirror's lists: the processing month's records of the instrument
// (none when `instrumento` is empty), team types 22 and 23.
ListasFiltro ListasDoEspelho(db::Connection &c, const QString &instrumento, const QString &movimento);
// The list's lists: the processing month's records of any instrument, every
// team type; origins and destinations of the instrument (none when empty).
ListasFiltro ListasDaRelacao(db::Connection &c, const QString &instrumento, const QString &movimento);

// The first two characters of a list item ("22-EMAD" -> "22"), trimmed.
QString CodigoDoItem(const QString &item);

// The instrument of a window item: "AD", "PSI" or empty for "Selecione ...".
QString InstrumentoDoItem(const QString &item);

}  // namespace reports
