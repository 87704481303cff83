/*
 * Reads and writes the instrument switches kept as SERVICO/FLAG rows of S_CONFIG, where a trimmed
 * "S" means on. Reading walks every row, filling ad and psi only from their own rows and noting
 * any row that is on. Writing updates or inserts each switch and removes its legacy row, all
 * inside one work unit that is committed at the end.
 */
#include "core/app/Configuration.h"

#include "core/db/Statement.h"

namespace app {

Instrumentos LerConfiguracao(db::Connection &c)
{
    Instrumentos out;
    db::Statement s(c, QStringLiteral("SELECT * FROM S_CONFIG"));
    s.execute();
    while (s.next()) {
        const QString servico = s.text("SERVICO").trimmed();
        // Anything but "S" after trimming counts as off, including "N", an empty flag or a
        // lowercase "s".
        const bool on = s.text("FLAG").trimmed() == QLatin1String("S");
        // Every row counts here, so an "S" on a service other than AD or PSI still sets
        // algumLigado.
        out.algumLigado = out.algumLigado || on;
        if (servico == QLatin1String("AD"))
            out.ad = on;
        else if (servico == QLatin1String("PSI"))
            out.psi = on;
    }
    return out;
}

std::optional<bool> LerFlagInstrumento(db::Connection &c, const QString &instrumento)
{
    db::Statement s(c, QStringLiteral("SELECT * FROM S_CONFIG WHERE SERVICO =:vSERVICO"));
    s.bind(QStringLiteral("vSERVICO"), instrumento).execute();
    if (!s.next())
        return std::nullopt;
    return s.text("FLAG").trimmed() == QLatin1String("S");
}

void GravarConfiguracao(db::Connection &c, bool ad, bool psi)
{
    db::Work work(c);
    db::Statement update(c, QStringLiteral("UPDATE S_CONFIG SET FLAG =:vFLAG WHERE SERVICO =:vSERVICO"));
    db::Statement insert(c, QStringLiteral("INSERT INTO S_CONFIG (SERVICO, FLAG) VALUES (:vSERVICO, :vFLAG)"));
    db::Statement remove(c, QStringLiteral("DELETE FROM S_CONFIG WHERE SERVICO =:vSERVICO"));
    const struct {
        QString servico, legado;
        bool on;
    } rows[] = {
        {QStringLiteral("AD"), QStringLiteral("COR_AD"), ad},
        {QStringLiteral("PSI"), QStringLiteral("COR_PSI"), psi},
    };
    for (const auto &r : rows) {
        const QString flag = r.on ? QStringLiteral("S") : QStringLiteral("N");
        update.bind({{QStringLiteral("vFLAG"), flag}, {QStringLiteral("vSERVICO"), r.servico}}).execute();
        // Zero affected rows means the service has no row yet. Example: with an empty table and
        // ad=true, the update touches 0 rows and the insert adds ("AD","S").
        if (update.affectedRows() == 0)
            insert.bind({{QStringLiteral("vFLAG"), flag}, {QStringLiteral("vSERVICO"), r.servico}}).execute();
        remove.bind(QStringLiteral("vSERVICO"), r.legado).execute();
    }
    // The updates, inserts and deletes only become permanent here, together.
    work.commit();
}

}  // namespace app
