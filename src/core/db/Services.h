#pragma once

// The engine's services manager: backup, restore and the database's online
// state, through the client library (never a command line). On the embedded
// engine the service runs in this process and reads or writes the file
// itself; the backup file itself always travels over the service connection,
// so it is read and written here with the operator's permissions.
//
// Each service runs watched (core/db/EngineWatch.h): one that gives no sign of
// life for LimiteSemResposta() throws MotorSemResposta, and a stop asked for
// through `progresso` (or a signal) ends it and throws base::Interrompido. The
// file a service was writing is the caller's to remove; one given up removes
// it again itself should it ever end.

#include "core/db/Connection.h"

#include <QString>
#include <QStringList>

namespace base {
class Progress;
}

namespace db {

struct ServiceParams {
    QString host;  // empty: the embedded engine
    QString user = QStringLiteral("SYSDBA");
    QString password;
    bool embutido() const { return host.isEmpty(); }
};

// The services of the connection's engine and account, and the database's
// path as that engine names it.
ServiceParams ParametrosServico(const ConnectionParams &c);
QString CaminhoNoMotor(const ConnectionParams &c);

// Backs `banco` up into the local file `destino` (created or overwritten):
// verbose, limbo transactions ignored, non-transportable. The service's lines
// go to the progress text. Throws DbError when the service reports an error.
void BackupPorServico(const ServiceParams &s, const QString &banco, const QString &destino,
                      base::Progress *progresso = nullptr);

// Restores the local file `origem`, fed to the service as its input, into
// the new database `banco` (never over an existing one): verbose, all space
// used, 3000 page buffers, pages of 4096 bytes. Returns the service's lines;
// throws DbError when the service reports an error. Requests for a next
// volume (a cut file) get empty answers, and an error after a few.
QStringList RestorePorServico(const ServiceParams &s, const QString &origem, const QString &banco,
                              base::Progress *progresso = nullptr);

// Full shutdown (no attachment at all, the current ones refused at once) and
// back to normal.
void DesligarBanco(const ServiceParams &s, const QString &banco);
void ReligarBanco(const ServiceParams &s, const QString &banco);

}  // namespace db
