#pragma once

#include "core/db/Connection.h"

#include <QString>

namespace app {

// The first row of S_CTR.
struct Controle {
    bool exists = false;
    QString mvm, tab, tipo, nome, sigla, cgc, nmss, uf, ibge;
};
Controle LerControle(db::Connection &c);

// Whether a processing month reads as "YYYYMM" with a month of 01..12.
bool CompetenciaLegivel(const QString &mvm);

// "JAN/2024" style; "XXX/XXXX" when the month is not a number; a month out of
// 1..12 gives no abbreviation ("/2013").
QString FormatarCompetenciaAbreviada(const QString &mvm);

// Version text of the imported national table kit: the first description of
// S_CDN table 55, or "***" when no kit was imported.
QString ObterVersaoTabelas(db::Connection &c);

// What the main window's status panel shows.
struct PainelStatus {
    QString competencia;  // CTR_MVM
    QString ibge;         // CTR_IBGE
    QString anoMes;       // formatted month
    QString condicao;     // CTR_TIPO
    QString estado;       // CTR_TAB
    QString titulo;       // window caption
    QString sigla;        // kit version
};
PainelStatus MontarPainelStatus(const Controle &ctr, const QString &versaoKit);

// The schema version: the highest CTR_TAB as a number; 0 when S_CTR has none.
int LerVersaoBanco(db::Connection &c);

// True while the imported kit belongs to another month than the processing month.
bool KitDesatualizado(const QString &sigla, const QString &competencia);

// Imports already done for the processing month (menu check marks).
struct ImportacoesFeitas {
    bool kit = false;
    bool cep = false;
    bool equipes = false;
};
ImportacoesFeitas VerificarImportacoes(db::Connection &c, const QString &competencia);

// Seeds the psychosocial origins and destinations (S_CDN 62 and 63) for
// processing months before 201305 when table 62 is empty. True when it inserted.
bool SemearOrigemDestinoPsi(db::Connection &c, const QString &competencia);

}  // namespace app
