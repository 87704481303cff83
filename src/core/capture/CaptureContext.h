#pragma once

#include "core/domain/CareRecordStore.h"

#include <QString>

namespace capture {

// What the care-record list hands the entry window for one record, and what
// the window hands back. The record is in stored forms: work month "YYYYMM",
// dates "YYYYMMDD", establishment of 7 digits, the patient's CNS or CPF with
// zeros in the other.
struct ContextoCaptura {
    domain::RegistroAtendimento TREGISTRO_AD;
    QString InstrumentoAtual;      // "AD" or "PSI"
    QString CompetenciaMovimento;  // the processing month, "YYYYMM"
    bool NovoAtendimento = false;
    bool AtendimentoContinuidade = false;  // a new month of a still-open record, filled from it
    bool AtendimentoComErro = false;       // the opened record's FL_ERRO is "S"
    bool PacienteCadastradoCns = false;    // the list filled the patient from the registry
    bool PacienteCadastradoCpf = false;
    bool ServicoPsiAtivo = false;

    // Set by the window.
    bool SomenteConsulta = false;  // a record of a closed processing month, opened to be seen
    bool Gravado = false;          // the record was saved
    bool Excluido = false;         // the record was deleted
};

}  // namespace capture
