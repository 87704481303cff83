#pragma once

#include "core/base/Notifier.h"

#include <QString>
#include <optional>

namespace app {

class DmPrincipal;

// The newest schema version this program knows.
constexpr int kVersaoEsquema = 113;

// A schema version as stored and shown: "0109".
QString TextoVersao(int versao);
// Why this program cannot work on a database of that schema version: one
// newer than the program, and one older unless `antigaServe` (the upgrade
// itself). Empty when it can.
QString RecusaDeVersao(int versao, bool antigaServe);

// Creates and upgrades the database. Every upgrade action tests the catalog
// for its own object first, so an upgrade cut short finishes at the next start.
class Schema {
public:
    Schema(DmPrincipal &dm, base::Progress *progress = nullptr);

    // The creation script on a new, empty database. With an initial month the
    // control row is written too. Seeds are committed. Throws db::DbError.
    void CriarEstrutura(const std::optional<QString> &competenciaInicial);

    // Catalog-guarded upgrades; shows "Erro ao Reestruturar banco" and answers
    // false when one fails (start-up goes on).
    bool ReestruturarBanco();

    // The numbered steps after the version read from S_CTR now; false, after
    // the warning, when one fails.
    bool AtualizarBancoDeDados();

    // Highest CTR_TAB as a number; 0 when S_CTR has none.
    int LerVersaoBanco();

    // A database created in this run: the steps after 0105 (this program's
    // own) complete it without a word; the earlier ones still speak.
    void definirBancoNovo(bool novo) { m_bancoNovo = novo; }

    void CriarTabelaCadautor();
    void AtualizarVersao0102();
    void AtualizarVersao0103();
    void AtualizarVersao0104();
    void AtualizarVersao0105();
    // Passwords move from the reversible scrambling to salted hashes.
    void AtualizarVersao0106();
    // Indexes for the searches by patient and month, and one attendance
    // counter per establishment and year.
    void AtualizarVersao0107();
    // Error rows carry their record's instrument and whole attendance number,
    // so the rows of one record can be found without touching another's;
    // teams are found by INE and by establishment through indexes.
    void AtualizarVersao0108();
    // Failed logins in a row are kept per operator, so the wait after them
    // holds across runs.
    void AtualizarVersao0109();
    // The care-record list of a month comes in name order straight from an
    // index, without sorting the month.
    void AtualizarVersao0110();
    void AtualizarVersao0111();
    void AtualizarVersao0112();
    // One copy of each care record. Records already stored more than once
    // are listed and kept, and the step waits (nothing changed, the version
    // stays) until the operator has removed the extra copies.
    void AtualizarVersao0113();

private:
    void addColumn(const QString &table, const QString &column, const QString &type);
    void createIndex(const QString &index, const QString &definition);
    void gravarVersao(const QString &versao);
    void announce(const QString &versao, bool dialog);
    void anunciarProprio(const QString &versao);

    DmPrincipal &m_dm;
    base::Progress *m_progress;
    bool m_bancoNovo = false;
};

}  // namespace app
