// Kit import benchmark. Generates a kit of real size and measures, in one
// run on the same files:
//   - the floor: the kit's rows inserted by a bare loop (one prepared INSERT
//     per table, executed per row, one transaction) into a fresh database;
//   - the kit import into a fresh database, then again over its own result;
//   - the DBF reader against shapelib's reader, every field of every record;
//   - the import's peak memory on a tenth of the kit and on the whole kit,
//     each in a child process.
// Every figure is printed with its ratio to the floor it is judged by; a
// missed goal prints "GOAL MISSED" but the exit status stays 0.
//
//   bench_kit_import [work-folder [scale]]    (scale 1 is a real kit; a kept
//   work folder holds the kit and the databases afterwards)
#include "bench_support.h"
#include "kit_generator.h"

#include "core/base/Win1252.h"
#include "core/db/Error.h"
#include "core/db/Statement.h"
#include "core/domain/ValueRules.h"
#include "core/reference/DbfReader.h"
#include "core/reference/KitImport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

#ifdef QUIRAL_HAVE_SHAPELIB
#include <cstring>
#include <shapefil.h>
#endif

namespace {

// The competence month used everywhere in this program: the kit is generated for it, every
// database is created for it, and every import is asked to load it.
const QString kMes = QStringLiteral("202406");

using bench::ContaProgresso;
using bench::linha;
using bench::objetivo;
using bench::razao;
using bench::seg;

// ---- floor -------------------------------------------------------------

enum class Conv { Lido, Aparado, Dinheiro, Inteiro, Indicador, Descricao, InicioCid, FimCid };

// One DBF field and the table column it fills, with the conversion its raw bytes go through before
// being bound.
struct Coluna {
    const char *campo;
    const char *coluna;
    Conv conv = Conv::Lido;
};

// One kit file, the table it loads into, and the marca column, which the floor's INSERT always
// fills with a single space besides the listed columns.
struct Tabela {
    const char *arquivo;
    const char *tabela;
    const char *marca;
    std::vector<Coluna> colunas;
};

// Built once on first call and shared by carregarPiso and contagens, so the floor loads the same
// eight tables, in the same order, whose counts are later compared with the import's.
const std::vector<Tabela> &tabelas()
{
    static const std::vector<Tabela> t = {
        // clang-format off
        {"S_PA.DBF", "S_PA", "PA_AUX",
         {{"PA_CMP", "PA_CMP"}, {"PA_ID", "PA_ID"}, {"PA_DV", "PA_DV"}, {"PA_TOTAL", "PA_TOTAL", Conv::Dinheiro},
          {"PA_DC", "PA_DC", Conv::Aparado}, {"PA_RUB", "PA_RUB"}, {"PA_TPCC", "PA_TPCC"}, {"PA_CPX", "PA_CPX"},
          {"PA_CTF", "PA_CTF"}, {"PA_DOC", "PA_DOC"}, {"PA_IDADEMX", "PA_IDADEMX", Conv::Inteiro},
          {"PA_IDADEMN", "PA_IDADEMN", Conv::Inteiro}, {"PA_SEXO", "PA_SEXO"},
          {"PA_QTDMAX", "PA_QTDMAX", Conv::Inteiro}, {"PA_LAUDO", "PA_LAUDO"}, {"PA_PRINC", "PA_PRINC"},
          {"PA_SECUN", "PA_SECUN"}, {"PA_IDEQIV", "PA_IDEQIV"}, {"PA_CNSPCN", "PA_CNSPCN"},
          {"PA_DERVO", "PA_DERVO", Conv::Indicador}, {"PA_CCMANAL", "PA_CCMANAL"},
          {"PA_ELETIVA", "PA_ELETIVA", Conv::Indicador}, {"PA_JAVUONT", "PA_JAVUONT"}, {"PA_EXIGCBO", "PA_EXIGCBO"},
          {"PA_PROCCEO", "PA_PROCCEO", Conv::Indicador}, {"PA_EXIGAUT", "PA_EXIGE_AUTORIZACAO"}}},
        {"S_PAPA.DBF", "S_PAPA", "PAPA_AUX",
         {{"PAPA_CMP", "PAPA_CMP"}, {"PAPA_TRAT", "PAPA_TRAT"}, {"PAPA_PRINC", "PAPA_PRINC"},
          {"PAPA_SECUN", "PAPA_SECUN"}, {"PAPA_QTMAX", "PAPA_QTMAX"}}},
        {"S_PACBO.DBF", "S_PACBO", "PACBO_AUX",
         // clang-format on
         {{"PACBO_CMP", "PACBO_CMP"}, {"PACBO_PA", "PACBO_PA"}, {"PACBO_CBO", "PACBO_CBO"}}},
        {"S_CDN.DBF",
         "S_CDN",
         "CDN_AUX",
         {{"CDN_TB", "CDN_TB"}, {"CDN_IT", "CDN_IT"}, {"CDN_DSCR", "CDN_DSCR", Conv::Descricao}}},
        {"S_PACID.DBF",
         "S_PACID",
         "PACID_AUX",
         {{"PACID_CMP", "PACID_CMP"},
          {"PACID_PA", "PACID_PA"},
          {"PACID_CID", "PACID_CID"},
          {"PACID_PRIN", "PACID_PRIN"}}},
        {"CADMUN.DBF",
         "CADMUN",
         "AUX",
         {{"CODUF", "CODUF"},
          {"CODMUNIC", "CODMUNIC"},
          {"NOME", "NOME", Conv::Aparado},
          {"CONDIC", "CONDIC"},
          {"DTHABIL", "DTHABIL"}}},
        // clang-format off
        {"S_CID.DBF", "S_CID", "CID_AUX",
         {{"CD_COD", "CD_COD"}, {"OPC", "OPC"}, {"CAT", "CAT"}, {"SUBCAT", "SUBCAT"},
          {"CD_DESCR", "CD_DESCR", Conv::Aparado}, {"RESTRSEXO", "RESTRSEXO"}, {"CAMPOS_RAD", "CAMPOS_RAD"},
          {"ESTADIO", "ESTADIO"}, {"REPETE_RAD", "REPETE_RAD"}, {"CMP_INI", "CMP_INI", Conv::InicioCid},
          // clang-format on
          {"CMP_FIM", "CMP_FIM", Conv::FimCid}}},
        {"S_PASRV.DBF",
         "S_PASRV",
         "PASRV_AUX",
         {{"PASRV_CMP", "PASRV_CMP"},
          {"PASRV_PA", "PASRV_PA"},
          {"PASRV_SRV", "PASRV_SRV"},
          {"PASRV_CSF", "PASRV_CSF"}}},
    };
    return t;
}

// Decodes the field as Windows-1252 first, then applies conv to the decoded text. For example,
// Inteiro turns " 12 " into 12 and "ab" into 0.
db::Value converter(QByteArrayView bytes, Conv conv)
{
    const QString lido = win1252::decode(bytes.data(), bytes.size());
    switch (conv) {
    case Conv::Lido: return lido;
    case Conv::Aparado: return lido.trimmed();
    // A blank amount becomes 0.0 without calling ConverterValorMonetario.
    case Conv::Dinheiro: {
        const QString t = lido.trimmed();
        return t.isEmpty() ? 0.0 : domain::ConverterValorMonetario(t);
    }
    case Conv::Inteiro: {
        bool ok = false;
        const qint64 v = lido.trimmed().toLongLong(&ok);
        return ok ? v : qint64(0);
    }
    // The trimmed length only chooses the case. A one-character field keeps the text as read,
    // padding included, and anything else, blank for instance, becomes "N".
    case Conv::Indicador: return lido.trimmed().size() == 1 ? lido : QStringLiteral("N");
    case Conv::Descricao: return domain::RemoverCaracteresEspeciais(lido).trimmed();
    // A six-character month is kept as read. Any other value, such as a blank field, becomes the
    // fixed start month, and FimCid likewise falls back to the fixed end month.
    case Conv::InicioCid: return lido.trimmed().size() == 6 ? lido : QStringLiteral("200001");
    case Conv::FimCid: return lido.trimmed().size() == 6 ? lido : QStringLiteral("999999");
    }
    // Reached only if conv holds a value outside the enumerators, because the switch handles all
    // eight.
    return lido;
}

// The bare loop: every row of every file, one INSERT prepared per table,
// parameters bound by position.
qint64 carregarPiso(db::Connection &c, const QString &pasta)
{
    qint64 linhas = 0;
    // Every table's rows go into one transaction, which is committed only after the last file; if
    // anything throws, the commit is never reached.
    db::Work work(c);
    for (const Tabela &t : tabelas()) {
        QStringList cols, params;
        for (const Coluna &col : t.colunas) {
            cols << QString::fromLatin1(col.coluna);
            params << u':' + QString::fromLatin1(col.coluna);
        }
        // For S_PAPA this builds "INSERT INTO S_PAPA (PAPA_CMP,…,PAPA_QTMAX, PAPA_AUX) VALUES
        // (:PAPA_CMP,…,:PAPA_QTMAX, ' ')". The parameters are named but bound by position, so
        // parameter i must stay column i.
        db::Statement ins(c, QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (%4, ' ')")
                                 .arg(QString::fromLatin1(t.tabela), cols.join(u','), QString::fromLatin1(t.marca),
                                      params.join(u',')));
        reference::ArquivoDBF f;
        f.AbrirDBF(QDir(pasta).filePath(QString::fromLatin1(t.arquivo)));
        // Field positions are looked up once per file, in t.colunas order, so indices[i] feeds
        // parameter i and the record loop does no name lookups.
        std::vector<int> indices;
        for (const Coluna &col : t.colunas)
            indices.push_back(f.IndiceCampoDBF(QString::fromLatin1(col.campo)));
        // Records are numbered from 1 up to and including registros().
        for (int r = 1; r <= f.registros(); ++r) {
            f.LerRegistroDBF(r);
            for (size_t i = 0; i < t.colunas.size(); ++i)
                ins.bindAt(int(i), converter(f.campo(indices[i]), t.colunas[i].conv));
            ins.execute();
            ++linhas;
        }
    }
    work.commit();
    return linhas;
}

// Yields a line such as "S_PA=n S_PAPA=n …" in tabelas() order, so two databases can be compared
// as plain strings.
QString contagens(db::Connection &c)
{
    QStringList partes;
    for (const Tabela &t : tabelas()) {
        const db::Value v = c.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QString::fromLatin1(t.tabela)));
        // A count that does not come back as an integer shows as -1 instead of throwing.
        const qint64 n = std::holds_alternative<qint64>(v) ? std::get<qint64>(v) : -1;
        partes << QStringLiteral("%1=%2").arg(QString::fromLatin1(t.tabela)).arg(n);
    }
    return partes.join(u' ');
}

// ---- DBF reading -----------------------------------------------------------

double lerNosso(const bench::KitGerado &kit, qint64 &soma)
{
    // Field indices run from 1 to the number of fields. Adding each field's size and first byte to
    // soma makes every read contribute to an observable result. Returns seconds.
    QElapsedTimer t;
    t.start();
    for (const auto &a : kit.arquivos) {
        reference::ArquivoDBF f;
        f.AbrirDBF(QDir(kit.pasta).filePath(a.first));
        const int n = int(f.campos().size());
        for (int r = 1; r <= f.registros(); ++r) {
            f.LerRegistroDBF(r);
            for (int i = 1; i <= n; ++i) {
                const QByteArrayView v = f.campo(i);
                soma += v.size() + (v.isEmpty() ? 0 : uchar(v.front()));
            }
        }
        f.FecharDBF();
    }
    return t.nsecsElapsed() / 1e9;
}

// Does the same walk as lerNosso but through ValorCampoDBF, the text conversion, and adds only the
// text's size.
double lerNossoTexto(const bench::KitGerado &kit, qint64 &soma)
{
    QElapsedTimer t;
    t.start();
    for (const auto &a : kit.arquivos) {
        reference::ArquivoDBF f;
        f.AbrirDBF(QDir(kit.pasta).filePath(a.first));
        const int n = int(f.campos().size());
        for (int r = 1; r <= f.registros(); ++r) {
            f.LerRegistroDBF(r);
            for (int i = 1; i <= n; ++i)
                soma += f.ValorCampoDBF(i).size();
        }
        f.FecharDBF();
    }
    return t.nsecsElapsed() / 1e9;
}

#ifdef QUIRAL_HAVE_SHAPELIB
// shapelib numbers records and fields from 0. If a file cannot be opened, a message is printed and
// 0 seconds is returned for the whole pass.
double lerShapelib(const bench::KitGerado &kit, qint64 &soma)
{
    QElapsedTimer t;
    t.start();
    for (const auto &a : kit.arquivos) {
        const QByteArray caminho = QFile::encodeName(QDir(kit.pasta).filePath(a.first));
        DBFHandle h = DBFOpen(caminho.constData(), "rb");
        if (!h) {
            linha(QStringLiteral("shapelib could not open %1").arg(a.first));
            return 0;
        }
        const int n = DBFGetFieldCount(h), registros = DBFGetRecordCount(h);
        for (int r = 0; r < registros; ++r) {
            for (int i = 0; i < n; ++i) {
                const char *v = DBFReadStringAttribute(h, r, i);
                const size_t len = v ? std::strlen(v) : 0;
                // Uses the same size-plus-first-byte sum as lerNosso, so both readers do
                // comparable work per field.
                soma += qint64(len) + (len ? uchar(v[0]) : 0);
            }
        }
        DBFClose(h);
    }
    return t.nsecsElapsed() / 1e9;
}
#endif

// ---- peak memory -----------------------------------------------------------

// Child: a fresh database, the peak reset once it is ready, the import.
int filhoPico(const QString &kit, const QString &home)
{
    try {
        // The database is created before the peak is reset, so its creation does not count in the
        // import's peak.
        TestHome inst(home, kMes);
        const bench::InicioPico inicio = bench::ZerarPico();
        const reference::ResultadoImportacaoKit r = reference::ImportarKit(inst.db(), kit, kMes);
        // Reports the peak together with whether the import completed.
        bench::InformarPico(inicio, r.situacao == base::Situacao::Concluido);
        if (r.situacao != base::Situacao::Concluido)
            std::printf("import failed: %s\n", qPrintable(r.mensagem));
    } catch (const std::exception &e) {
        std::printf("child failed: %s\n", e.what());
    }
    // Returns 0 even when the import fails; failures are reported only through the printed text.
    return 0;
}

bench::Pico medirPico(const QString &kit, const QString &home)
{
    // Starts this same program with the "--peak kit home" arguments, which main recognises before
    // doing anything else.
    return bench::medirPico({QStringLiteral("--peak"), kit, home});
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The child form takes exactly four arguments: the program, --peak, the kit folder and the
    // home folder.
    if (args.size() == 4 && args[1] == QLatin1String("--peak"))
        return filhoPico(args[2], args[3]);

    // PastaDeTrabalho takes the work folder and scale from the remaining arguments.
    const PastaDeTrabalho pasta(args);
    const QString &base = pasta.base;
    const double escala = pasta.escala;

    QElapsedTimer t;
    t.start();
    const bench::KitGerado kit = bench::GerarKit(base + QStringLiteral("/kit"), kMes, escala);
    // A kit at a tenth of the scale, used only as the baseline for the peak-memory goal.
    const bench::KitGerado pequeno = bench::GerarKit(base + QStringLiteral("/kit-small"), kMes, escala / 10);
    linha(QStringLiteral("kit: %1 records, %2 MiB in %3 files, month %4 (generated in %5 s)")
              .arg(kit.registros)
              .arg(kit.bytes / 1048576.0, 0, 'f', 1)
              .arg(kit.arquivos.size())
              .arg(kit.competencia, seg(t.nsecsElapsed() / 1e9)));
    for (const auto &a : kit.arquivos)
        linha(QStringLiteral("  %1 %2").arg(a.first, -12).arg(a.second));

    // DBF reading: both readers over the same files, best of five, alternating.
    try {
        qint64 soma = 0;
        // Starting at 1e9 seconds lets the first real time win std::min.
        double nosso = 1e9, texto = 1e9;
        // This first pass is not timed; it only warms the page cache.
        lerNosso(kit, soma);  // warm the page cache
#ifdef QUIRAL_HAVE_SHAPELIB
        double shp = 1e9;
#endif
        // Each round runs all readers once, one after another, and only each reader's best time
        // across the five rounds is kept.
        for (int i = 0; i < 5; ++i) {
            nosso = std::min(nosso, lerNosso(kit, soma));
            texto = std::min(texto, lerNossoTexto(kit, soma));
#ifdef QUIRAL_HAVE_SHAPELIB
            shp = std::min(shp, lerShapelib(kit, soma));
#endif
        }
#ifdef QUIRAL_HAVE_SHAPELIB
        linha(QStringLiteral("dbf read: ours %1 s, shapelib %2 s, ratio %3 (goal <= 1.0)")
                  .arg(QString::number(nosso, 'f', 4), QString::number(shp, 'f', 4),
                       QString::number(razao(nosso, shp), 'f', 2)));
        objetivo(nosso <= shp, QStringLiteral("dbf read slower than shapelib"));
        linha(QStringLiteral("dbf read as text: ours %1 s, ratio %2 to shapelib (information)")
                  .arg(QString::number(texto, 'f', 4), QString::number(razao(texto, shp), 'f', 2)));
#else
        linha(QStringLiteral("dbf read: ours %1 s (as text %2 s); shapelib comparison skipped (not built with libshp)")
                  .arg(QString::number(nosso, 'f', 3), QString::number(texto, 'f', 3)));
#endif
        // Uses soma, the checksum from every pass, and prints an empty line only when it equals
        // 42.
        if (soma == 42)
            linha(QString());
    } catch (const reference::DbfError &e) {
        linha(QStringLiteral("dbf read failed: ") + e.message());
    }

    // piso stays 0 if the floor fails, which makes both import goals count as missed through the
    // piso > 0 test.
    double piso = 0;
    QString contagemPiso;
    try {
        TestHome inst(base + QStringLiteral("/floor"), kMes);
        t.restart();
        const qint64 linhas = carregarPiso(inst.db(), kit.pasta);
        piso = t.nsecsElapsed() / 1e9;
        contagemPiso = contagens(inst.db());
        // Dividing by std::max(piso, 1e-9) keeps the rows-per-second figure from dividing by zero.
        linha(QStringLiteral("floor: %1 rows in %2 s (%3 rows/s)")
                  .arg(linhas)
                  .arg(seg(piso))
                  .arg(qint64(linhas / std::max(piso, 1e-9))));
    } catch (const std::exception &e) {
        linha(QStringLiteral("floor failed: ") + QString::fromUtf8(e.what()));
    }

    try {
        // Both passes share one database. Pass 0 imports into it while it is fresh, and pass 1
        // imports again over the rows pass 0 left.
        TestHome inst(base + QStringLiteral("/import"), kMes);
        for (int vez = 0; vez < 2; ++vez) {
            ContaProgresso progresso;
            t.restart();
            const reference::ResultadoImportacaoKit r = reference::ImportarKit(inst.db(), kit.pasta, kMes, &progresso);
            const double s = t.nsecsElapsed() / 1e9;
            if (r.situacao != base::Situacao::Concluido) {
                linha(QStringLiteral("import failed: ") + r.mensagem);
                break;
            }
            // The allowed ratio to the floor is 1.5 for the fresh import and 3.0 for the
            // re-import; with a 10 s floor, the goals are 15 s and 30 s.
            const double limite = vez == 0 ? 1.5 : 3.0;
            const QString nome = vez == 0 ? QStringLiteral("fresh import") : QStringLiteral("re-import");
            linha(QStringLiteral("%1: %2 s, floor %3 s, ratio %4 (goal <= %5)")
                      .arg(nome, seg(s), seg(piso), seg(razao(s, piso)), QString::number(limite, 'f', 1)));
            objetivo(piso > 0 && s <= limite * piso, nome + QStringLiteral(" too slow"));
            linha(QStringLiteral("  %1 records, version \"%2\", %3 position and %4 text updates")
                      .arg(r.registros)
                      .arg(r.versaoKit)
                      .arg(progresso.posicoes)
                      .arg(progresso.textos));
            // Differing row counts are only printed; they do not count against any goal.
            const QString c = contagens(inst.db());
            if (c != contagemPiso)
                linha(QStringLiteral("  rows differ from the floor's:\n    import %1\n    floor  %2")
                          .arg(c, contagemPiso));
        }
    } catch (const std::exception &e) {
        linha(QStringLiteral("import failed: ") + QString::fromUtf8(e.what()));
    }

    // Each measurement runs in its own child process with its own home folder, the small kit
    // first.
    const bench::Pico pp = medirPico(pequeno.pasta, base + QStringLiteral("/peak-small"));
    const bench::Pico pg = medirPico(kit.pasta, base + QStringLiteral("/peak-full"));
    // A negative figure from either child means that import failed, so no comparison is made.
    if (pp.mib < 0 || pg.mib < 0) {
        linha(QStringLiteral("peak memory: not measured (a child import failed)"));
    } else {
        // The growth allowed is the engine's page cache and a margin, never the tables.
        const double margem = 32;
        linha(QStringLiteral("peak memory: small %1 MiB, full %2 MiB (%3 and %4 records; at import start %5 and "
                             "%6 MiB%7; goal: full <= small + %8 MiB)")
                  .arg(QString::number(pp.mib, 'f', 1), QString::number(pg.mib, 'f', 1))
                  .arg(pequeno.registros)
                  .arg(kit.registros)
                  .arg(QString::number(pp.antesMib, 'f', 1), QString::number(pg.antesMib, 'f', 1),
                       pp.zerado && pg.zerado ? QString() : QStringLiteral(", peak not reset"))
                  .arg(margem));
        objetivo(pg.mib <= pp.mib + margem, QStringLiteral("peak memory grows with the kit"));
    }
    // Always exits 0; missed goals show only in the output.
    return 0;
}
