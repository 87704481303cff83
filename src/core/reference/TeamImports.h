#pragma once

#include "core/base/Notifier.h"
#include "core/base/Outcome.h"
#include "core/db/Connection.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <optional>

namespace reference {

inline const QString kEntradaCep = QStringLiteral("CEP.txt");
// The progress text while the old postal codes are being deleted (and only then).
inline const QString kTextoApagandoCep = QStringLiteral("Apagando registro para importação, aguarde ...");
inline const QString kEntradaEquipes = QStringLiteral("EQUIPESESFBRASIL.txt");
inline const QString kEntradaProfissionais = QStringLiteral("ProfissionaisEquipesBrasil.txt");

// The refusal of a team or team-member file older than M−3 (the windows show
// it as a warning): its text, and its reason code.
constexpr int kMotivoForaDaValidade = 1;
inline const QString kMsgForaDaValidade =
    QStringLiteral("A competência deste arquivo está foram da validade, ou seja,\r"
                   " a competência válida deve ser atual e 3 para trás");

// --- Line parsers (fixed columns; values trimmed; nothing for a blank line) ---

struct LinhaCep {
    QString cep, uf, ibge;
};
std::optional<LinhaCep> LerLinhaCep(QByteArrayView linha);

struct LinhaEquipe {
    QString ibge, quex, seq, area, nome, tipo, inicioVigencia, fimVigencia, ine;
};
std::optional<LinhaEquipe> LerLinhaEquipe(QByteArrayView linha);

struct LinhaProfissional {
    QString municipio, quex, nomeFantasia, cbo, desligamento, area, sequencia;
};
std::optional<LinhaProfissional> LerLinhaProfissional(QByteArrayView linha);

// The competência of a header line (columns 1 to 6, trimmed); empty unless it
// is six digits with a month from 01 to 12.
QString LerCompetenciaCabecalho(QByteArrayView linha);

// --- Imports: each one transaction, all or nothing ----------------------------

// mensagem: the success text, or why nothing changed.
struct ResultadoImportacao : base::Resultado {
    qint64 linhas = 0;    // lines read
    qint64 gravadas = 0;  // rows stored
};

// Replaces S_CEP with the entry "CEP.txt" of the archive.
ResultadoImportacao ImportarCep(db::Connection &c, const QString &arquivoZip, base::Progress *progress = nullptr);

// Loads the teams of the file's competência into S_EQESF (replacing that
// competência and dropping those before M−3). A file older than M−3 is refused.
ResultadoImportacao ImportarEquipes(db::Connection &c, const QString &arquivoZip, const QString &competenciaMovimento,
                                    base::Progress *progress = nullptr);

// Replaces the team members of the listed municipalities (every municipality
// when the list is empty) in S_EQESF_PROFS, taking only their lines.
ResultadoImportacao ImportarProfissionais(db::Connection &c, const QString &arquivoZip,
                                          const QString &competenciaMovimento, const QStringList &municipios,
                                          base::Progress *progress = nullptr);

}  // namespace reference
