/*
 * Seeds a database for the backup tests and fingerprints its tables, so that a backup followed by
 * a restore can be checked by comparing two maps. Each map holds a per-table row count and a SHA-1
 * digest.
 */
#include "support/Backups.h"

#include "support/CareRecords.h"
#include "support/Documentos.h"
#include "support/KitSlice.h"

#include "core/db/Connection.h"
#include "core/db/Statement.h"

#include <QCryptographicHash>
#include <QStringList>
#include <algorithm>

void SemearParaBackup(db::Connection &c)
{
    SemearFatiaKit(c);
    c.execute("INSERT INTO ACESSO VALUES ('ANA', 'OPE', 'SEN', ' ')");
    // Gives ANA the same SENHA value as the QUIRAL user; if no QUIRAL row exists, nothing is
    // inserted.
    c.execute("INSERT INTO SYSUAF SELECT 'ANA', SENHA FROM SYSUAF WHERE USERNAME = 'QUIRAL'");
    c.execute("UPDATE S_CTR SET CTR_NOME = 'SEC. DE SAÚDE DE SÃO JOÃO', CTR_SIGL = 'SMS', "
              "CTR_CGC = '12345678000190', CTR_UF = 'SP'");
    // One writer serves both records, so an INSERT prepared for a column set is reused; nothing is
    // durable until the commit below.
    GravadorAtendimentos g(c);
    g.gravar(AtendimentoLimpo("1", "AD", false, 1).com("NM_PACIENTE", "JOÃO DA CONCEIÇÃO"));
    g.gravar(AtendimentoLimpo("2", "PSI", true, 2).com("NM_PACIENTE", "MARIA ANTÔNIA"));
    c.commit();
}

QMap<QString, QString> ImpressaoDasTabelas(db::Connection &c)
{
    QStringList tabelas;
    {
        // Lists user tables only, leaving out system relations and views, and sorts them by name
        // so the map is built in a stable order.
        db::Statement s(c, "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
                           "AND RDB$VIEW_BLR IS NULL ORDER BY 1");
        s.execute();
        while (s.next())
            tabelas << s.text(0);
    }
    QMap<QString, QString> out;
    for (const QString &t : tabelas) {
        db::Statement s(c, "SELECT * FROM " + t);
        s.execute();
        QStringList linhas;
        while (s.next()) {
            QStringList v;
            for (int i = 0; i < s.columnCount(); ++i)
                v << (s.isNull(i) ? QStringLiteral("<null>") : s.text(i));
            linhas << v.join(u'\x1f');
        }
        // Rows are sorted before hashing, so the digest does not depend on the order the engine
        // returns them in. For example, a table with two rows maps to "2 " followed by 40 hex
        // digits.
        std::sort(linhas.begin(), linhas.end());
        out.insert(t,
                   QStringLiteral("%1 %2")
                       .arg(linhas.size())
                       .arg(QString::fromLatin1(
                           QCryptographicHash::hash(linhas.join(u'\n').toUtf8(), QCryptographicHash::Sha1).toHex())));
    }
    // Closes the transaction that the reads ran in.
    c.commit();
    return out;
}
