#pragma once

#include "support/CareRecords.h"

#include <QString>

namespace db {
class Connection;
}

// A small slice of the national tables of January 2024, enough for one clean
// care record of each instrument and for each rule to fail on its own: five
// procedures, their CBO, services and pairs, two CIDs, the codes of the
// patient's fields, one postal code, one team and one range of authorization
// numbers. Shared by the check's and the entry window's tests.

// Codes with their check digit, as records store them.
extern const QString kProcAd;    // home-care visit
extern const QString kProcAd2;   // limit 31, male only, from 60 years
extern const QString kProcCbo;   // admits CBO 225125 only
extern const QString kProcPsi;   // psychosocial, no authorization
extern const QString kProcPsi2;  // psychosocial, with authorization
extern const QString kEstab;
extern const QString kProfissional;

QString autorizacao(const QString &doze);
extern const QString kAutLivre;
extern const QString kAutFaixa;  // inside a range of issued numbers
extern const QString kAutDupla;  // used by two records

// Writes the slice and commits.
void SemearFatiaKit(db::Connection &c);

// A clean record of the instrument for test patient i (CNS or CPF), with one action.
NovoAtendimento AtendimentoLimpo(const QString &numero, const QString &instrumento, bool porCpf, int paciente);
