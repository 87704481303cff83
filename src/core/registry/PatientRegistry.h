#pragma once

// The patient registry (CADCNS): search, new, change and delete. One row per
// patient: a document that is not blank or zeros is never stored twice, and
// never wiped by a change.

#include "core/base/Outcome.h"
#include "core/db/Connection.h"
#include "core/db/Statement.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace registry {

// A CADCNS row as the window shows and edits it: texts as stored (CHAR
// padding trimmed), the birth date "YYYYMMDD".
struct Paciente {
    // The stored row's identity, read with the list; empty for a new patient.
    QByteArray linha;
    QString cns, cpf, nome, sexo, dtNasc, nacionalidade, raca, etnia, cep, ibge, mae, responsavel, tipoLogradouro,
        logradouro, numero, complemento, bairro, telCel, telRes, email, situacaoRua;
};

// While one lives (the registry window is open) the registry's statements stay
// prepared: a clerk saves patient after patient, and preparing costs more than
// running them.
class CadastroAberto {
public:
    explicit CadastroAberto(db::Connection &c) : m_reuso(c) {}

private:
    db::ReusoDeComandos m_reuso;
};

// --- search -----------------------------------------------------------------

enum class ColunaPesquisa { Nome, Cpf, Cns };
// "NOME", "CPF", "CNS": the window's items.
ColunaPesquisa ColunaDoItem(const QString &item);

// The patients whose column contains the text, accents and case ignored as
// the lookups ignore them (an empty text: every patient), ordered by that
// column. Read a screen at a time: `inicio` rows skipped, at most `quantidade`.
QList<Paciente> LerPacientes(db::Connection &c, ColunaPesquisa coluna, const QString &texto, qint64 inicio,
                             int quantidade);
qint64 ContarPacientes(db::Connection &c, ColunaPesquisa coluna, const QString &texto);

// --- required fields ----------------------------------------------------------

enum class CampoPaciente { Cpf, Nome, Sexo, Nascimento };
struct Faltas {
    QStringList linhas;                         // "01) CPF NÃO PREENCHIDO", ...
    CampoPaciente ultimo = CampoPaciente::Cpf;  // the last missing field, where the focus goes
    bool vazia() const { return linhas.isEmpty(); }
};
// CPF (a patient with neither a CPF nor a CNS: both blank or zeros; a CNS
// alone is enough), name, sex and birth date, in that order.
Faltas ValidarObrigatorios(const Paciente &p);

// --- save and delete ------------------------------------------------------------

inline const QString kMsgJaCadastrado = QStringLiteral("PACIENTE JÁ CADASTRADO!");
inline const QString kMsgModificado = QStringLiteral(
    "O REGISTRO FOI MODIFICADO OU ALTERADO POR OUTRO USUÁRIO!\r\nO SISTEMA ATUALIZARÁ OS DADOS PARA POSSÍVEL "
    "CORREÇÃO.");
inline const QString kMsgCnsApagado = QStringLiteral("CNS DO PACIENTE NÃO PODE SER APAGADO!");
inline const QString kMsgCpfApagado = QStringLiteral("CPF DO PACIENTE NÃO PODE SER APAGADO!");
inline const QString kMsgConcluido = QStringLiteral("CONCLUÍDO COM SUCESSO!");

enum MotivoPaciente {
    PacienteDuplicado = 1,   // another row holds one of its documents
    PacienteModificado = 3,  // the row opened is gone or changed, or another seat holds the lock
    PacienteErroBanco = 4,   // any other database error
    DocumentoApagado = 5,    // a change would wipe a stored CNS or CPF ("AVISO" box)
    PacienteEmUso = 6,       // delete: a care record holds its CNS or CPF
};

// Stores a new patient (`p.linha` empty) or changes exactly the row opened
// (`anterior`, as read with the list). Texts are stored trimmed; a blank CNS
// or CPF as zeros. Done: kMsgConcluido, committed. Refused or failed: the
// message for the window's box (the database error classes' texts), nothing
// written.
base::Resultado GravarPaciente(db::Connection &c, const Paciente &p, const Paciente &anterior);

// Whether a care record holds the patient's CNS or CPF (each one that is not
// zeros).
bool PacienteTemAtendimento(db::Connection &c, const Paciente &p);
// Deletes exactly the row (`p.linha`); refused with the two-line message when
// a care record uses the patient. The caller asks "CONFIRMA EXCLUSÃO?" first.
base::Resultado ExcluirPaciente(db::Connection &c, const Paciente &p);

}  // namespace registry
