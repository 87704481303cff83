#pragma once

#include "core/base/Notifier.h"
#include "core/db/Connection.h"

#include <QString>
#include <functional>
#include <optional>

namespace app {

inline const QString kVersaoPrograma = QStringLiteral("Versão 02.35");
inline const QString kArquivoBanco = QStringLiteral("Quiral.GDB");
// A database being created: it takes the name above only once it is whole.
inline const QString kArquivoBancoEmCriacao = QStringLiteral("Quiral.GDB.novo");
inline const QString kDefaultServerPassword = QStringLiteral("masterkey");
// The account a Debian Firebird server runs under: it makes and opens the
// database files, so a folder that holds one must be writable by it.
inline const QString kContaServidor = QStringLiteral("firebird");

// The installation's home: QUIRAL_HOME when set, else the per-user data
// folder. Holds Quiral.INI, QOX.INI and, unless configured elsewhere, the
// database. Created when missing.
QString homeFolder();

// A folder with its trailing separator ('\' kept for folders written the
// Windows way, '/' otherwise).
QString NormalizarPasta(const QString &folder);

// Where the database is and how to reach it, from Quiral.INI [IB]:
// BANCO (folder), SERVIDOR (host; empty means the embedded engine) and
// SENHA_SERVIDOR (server password; QUIRAL_DB_PASSWORD wins over it).
struct DatabaseSettings {
    QString home;
    QString folder;  // normalised, with trailing separator
    bool folderConfigured = false;
    QString server;
    QString password;

    QString arquivo = kArquivoBanco;
    QString filePath() const { return folder + arquivo; }
    QString connectionString() const;
    db::ConnectionParams params() const;

    static DatabaseSettings read(const QString &home);
};

// Why no database can be made through the configured server with these
// settings (BANCO must name the folder on the server's machine: the home is a
// folder of this seat); empty when it can, or when there is no server.
QString RecusaCriacaoNoServidor(const DatabaseSettings &s);

// The data module: the one connection every query and window goes through,
// and the small services around it.
class DmPrincipal {
public:
    DmPrincipal(QString home, base::Notifier &notifier);

    db::Connection &connection() { return m_connection; }
    base::Notifier &notifier() { return m_notifier; }
    const QString &home() const { return m_home; }
    QString quiralIni() const;
    QString qoxIni() const;
    DatabaseSettings settings() const { return DatabaseSettings::read(m_home); }

    // Points the connection at folder + `arquivo` (through the configured
    // server, if any); closes the current connection.
    void DefinirCaminhoBanco(const QString &folder, const QString &arquivo = kArquivoBanco);
    // Opens the connection (dropping a dead one first); false on any error,
    // whose engine text stays in lastError(): an engine that does not answer
    // within db::LimiteSemResposta() too, and a stop by signal while it waits.
    bool ConectarBanco();
    bool DesconectarBanco();
    const QString &lastError() const { return m_lastError; }
    // The last failed open found no database file there (the engine, on
    // this machine or on the server, said the file does not exist).
    bool bancoAusente() const { return m_bancoAusente; }
    // Whether the database that could not be opened may be made now: on this
    // machine only in a home that never named a database folder (a configured
    // one that is missing is reported, never replaced); through a server in
    // the folder BANCO names, when the server found no file there (it never
    // writes over one).
    bool PodeCriarBanco() const;
    const db::ConnectionParams &params() const { return m_params; }

    // Creates folder + `arquivo` and leaves the connection on it (schema
    // not yet created). Through a server the folder is the server's and must
    // already exist, writable by its account. Throws db::DbError, whose text
    // says in Portuguese what to do when the folder is missing or not writable
    // (db::MotorSemResposta when the engine does not answer in time), or
    // base::Interrompido on a stop asked for through `progresso` or by a
    // signal while it waits.
    void CriarArquivoBanco(const QString &folder, const QString &arquivo = kArquivoBanco,
                           base::Progress *progresso = nullptr);
    // Records the database folder in Quiral.INI.
    void GravarPastaBanco(const QString &folder);

    // Catalog tests. TabelaExiste shows the system's error box and answers false
    // when the catalog cannot be read.
    bool TabelaExiste(const QString &table);
    bool ColunaExiste(const QString &table, const QString &column);
    bool IndiceExiste(const QString &index);

private:
    QString m_home;
    base::Notifier &m_notifier;
    db::Connection m_connection;
    db::ConnectionParams m_params;
    QString m_lastError;
    bool m_bancoAusente = false;
};

}  // namespace app
