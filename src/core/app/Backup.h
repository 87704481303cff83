#pragma once

// Backup and restore of the program's database. A backup is written aside
// and put in place only when complete; a restore never works in place: the
// backup becomes a new database beside the live one, is checked and brought
// to this program's schema, and only then takes the live one's place, which
// is kept until the new one is open.

#include "core/base/Outcome.h"

#include <QDateTime>
#include <QString>

namespace base {
class Progress;
}
namespace db {
class Connection;
}

namespace app {

class DmPrincipal;

inline const QString kBackupNaoConcluido = QStringLiteral("O BACKUP NÃO FOI CONCLUÍDO.");
inline const QString kRestauracaoNaoConcluida =
    QStringLiteral("A RESTAURAÇÃO NÃO FOI CONCLUÍDA. O BANCO DE DADOS ATUAL FOI MANTIDO.");
inline const QString kBackupSobreOBanco = QStringLiteral("O BACKUP NÃO PODE SER GRAVADO SOBRE O BANCO DE DADOS.");
inline const QString kSemAtendimentos =
    QStringLiteral("NÃO HÁ ATENDIMENTOS NO BANCO DE DADOS; O BACKUP NÃO FOI FEITO.");
inline const QString kNaoEDoSistema = QStringLiteral("O ARQUIVO NÃO CONTÉM UM BANCO DE DADOS DO SISTEMA.");
inline const QString kSoNoServidor =
    QStringLiteral("A RESTAURAÇÃO SÓ PODE SER FEITA NO COMPUTADOR SERVIDOR DO BANCO DE DADOS.");
inline const QString kOutrasEstacoes = QStringLiteral("HÁ OUTRAS ESTAÇÕES CONECTADAS AO BANCO DE DADOS.");

// Why a backup or restore did not finish, for the callers that tell a
// refusal (nothing done) from a failure on the way (motivo).
enum MotivoBackup { BackupRecusado = 1, BackupFalhou = 2 };

// [IB] BACKUP of Quiral.INI, where the dialogs start; the home without it.
QString PastaBackup(const DmPrincipal &dm);
// Remembers the folder of a finished backup or restore.
void GravarPastaBackup(const DmPrincipal &dm, const QString &pasta);
// The backup folder + "Quiral_YYYYMMDD_HHMMSS.GBK".
QString NomeBackupPadrao(const DmPrincipal &dm, const QDateTime &quando);

// Whether S_QOX_AD holds a care record (an empty database is not backed up).
bool ExisteAtendimento(db::Connection &c);

struct ResultadoBackup : base::Resultado {
    QString arquivo;
    qint64 bytes = 0;
};
// Backs the connected database up into `arquivo`, replacing a file of that
// name only with a finished backup; remembers its folder. Refused (nothing
// written) when `arquivo` is the database itself or its folder cannot be
// written; failed with the engine's text otherwise.
ResultadoBackup FazerBackup(DmPrincipal &dm, const QString &arquivo, base::Progress *progresso = nullptr);

struct ResultadoRestauracao : base::Resultado {
    int versao = 0;
    QString competencia;
};
// Replaces the connected database with the backup `arquivo`, as described
// above. Refused (motivo BackupRecusado, the live database untouched and
// connected) for a missing, unreadable, incomplete or foreign file, a newer
// schema, or a server it cannot be done on; failed (BackupFalhou) when the
// new database could not be put in place, the previous one back and
// connected. The message starts with kRestauracaoNaoConcluida and gives the
// reason after a line break.
ResultadoRestauracao RestaurarBackup(DmPrincipal &dm, const QString &arquivo, base::Progress *progresso = nullptr);

}  // namespace app
