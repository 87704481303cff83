// Postal-code and team-member import benchmark. Generates a postal-code
// archive of 1,000,000 lines and a team-member archive of 500,000 lines (a
// few hundred municipalities, their lines interleaved) and measures, in one
// run on the same archives:
//   - the floor: the same rows inserted by a bare loop (one prepared INSERT,
//     executed per line read from the archive, one transaction) into a fresh
//     database;
//   - each import into a fresh database (the member import takes every
//     municipality);
//   - each import's peak memory, in a child process.
// A missed goal prints "GOAL MISSED" but the exit status stays 0.
//
//   bench_team_import [work-folder [scale]]    (scale 1 is the size above; a
//   kept work folder holds the archives and the databases afterwards)
#include "bench_support.h"

#include "core/base/Win1252.h"
#include "core/db/Statement.h"
#include "core/reference/TeamImports.h"
#include "core/reference/ZipEntry.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <zip.h>

#include <cstdio>
#include <random>
#include <vector>

namespace {

using bench::ContaProgresso;
using bench::linha;
using bench::objetivo;
using bench::razao;
using bench::seg;

// The competence used for the team-member header line, for the member archive's name, by every
// TestHome and by ImportarProfissionais.
const QString kMes = QStringLiteral("202406");
// The import may take at most 1.5 times the floor's time; a 10.00 s floor allows up to 15.00 s.
constexpr double kRazaoMaxima = 1.5;
// Limit for each child's VmHWM after the reset, in MiB; a failed child (-1) misses it too.
constexpr double kPicoMaximoMib = 100;

// ---- archives ------------------------------------------------------------

// Stores the text file as the only entry of a new archive, then removes it.
void compactar(const QString &texto, const QString &arquivoZip, const QString &entrada)
{
    int erro = 0;
    zip_t *z = zip_open(QFile::encodeName(arquivoZip).constData(), ZIP_CREATE | ZIP_TRUNCATE, &erro);
    if (!z)
        qFatal("could not create %s (libzip error %d)", qPrintable(arquivoZip), erro);
    // The text file is added as a file source and deleted only after zip_close has written the
    // archive, so it must still exist until then.
    zip_source_t *fonte = zip_source_file(z, QFile::encodeName(texto).constData(), 0, 0);
    if (!fonte || zip_file_add(z, entrada.toUtf8().constData(), fonte, ZIP_FL_ENC_UTF_8) < 0) {
        // libzip leaves a source to the caller when zip_file_add fails, so it is freed here before
        // aborting.
        if (fonte)
            zip_source_free(fonte);
        qFatal("could not add %s: %s", qPrintable(entrada), zip_strerror(z));
    }
    if (zip_close(z) < 0)
        qFatal("could not write %s: %s", qPrintable(arquivoZip), zip_strerror(z));
    QFile::remove(texto);
}

// Owns one stdio file for the generators. The generators open it in an inner block so the
// destructor's fclose flushes the text before compactar reads it.
struct Escritor {
    explicit Escritor(const QString &caminho)
    {
        f = std::fopen(QFile::encodeName(caminho).constData(), "wb");
        if (!f)
            qFatal("could not write %s", qPrintable(caminho));
        // A 1 MiB (1 << 20 bytes) fully buffered stream, so the millions of short fprintf calls
        // reach the disk in large writes.
        std::setvbuf(f, nullptr, _IOFBF, 1 << 20);
    }
    ~Escritor() { std::fclose(f); }
    std::FILE *f;
};

// Parallel to kSiglas: the entry at index u of each belongs together, and Municipio::uf holds that
// index.
const int kUfs[] = {11, 12, 13, 14, 15, 16, 17, 21, 22, 23, 24, 25, 26, 27,
                    28, 29, 31, 32, 33, 35, 41, 42, 43, 50, 51, 52, 53};
const char *const kSiglas[] = {"RO", "AC", "AM", "RR", "PA", "AP", "TO", "MA", "PI", "CE", "RN", "PB", "PE", "AL",
                               "SE", "BA", "MG", "ES", "RJ", "SP", "PR", "SC", "RS", "MS", "MT", "GO", "DF"};
// 27 entries; uniform_int_distribution draws indices 0..26 from it.
constexpr int kNumUfs = int(sizeof(kUfs) / sizeof(kUfs[0]));

struct Municipio {
    int uf;      // index into kUfs
    int codigo;  // six digits
};

// Each code is the state code times 10000 plus 0..9999: index 0 with a remainder of 42 gives
// 110042. Codes may repeat across the n entries.
std::vector<Municipio> municipios(std::mt19937 &rng, int n)
{
    std::vector<Municipio> v;
    std::uniform_int_distribution<int> uf(0, kNumUfs - 1), resto(0, 9999);
    for (int i = 0; i < n; ++i) {
        const int u = uf(rng);
        v.push_back({u, kUfs[u] * 10000 + resto(rng)});
    }
    return v;
}

// "CEP.txt": CEP, blank, state, blank, municipality; every CEP once.
qint64 gerarCep(const QString &pasta, qint64 linhas)
{
    // Fixed seed, so every run writes the same postal-code archive for the same line count.
    std::mt19937 rng(1);
    const std::vector<Municipio> ms = municipios(rng, 5000);
    std::uniform_int_distribution<int> qual(0, int(ms.size()) - 1);
    const QString texto = pasta + QStringLiteral("/CEP.txt");
    {
        Escritor e(texto);
        for (qint64 i = 0; i < linhas; ++i) {
            // 7919 is prime to 90,000,000: distinct CEPs, in no order.
            const long long cep = 10000000 + (i * 7919) % 90000000;
            const Municipio &m = ms[size_t(qual(rng))];
            // Columns 1-8 hold the CEP, 10-11 the state and 13-18 the municipality; pisoCep cuts
            // the same columns.
            std::fprintf(e.f, "%08lld %s %06d\r\n", cep, kSiglas[m.uf], m.codigo);
        }
    }
    compactar(texto, pasta + QStringLiteral("/CEP_Brasil.zip"), reference::kEntradaCep);
    return linhas;
}

// "ProfissionaisEquipesBrasil.txt": the header, then the members of a few
// hundred municipalities in short runs, so each municipality comes back many
// times. Areas and sequences are sometimes written short, to be padded.
qint64 gerarProfissionais(const QString &pasta, qint64 linhas)
{
    // Seed 2, separate from the postal-code archive's, so the two files are drawn independently.
    std::mt19937 rng(2);
    const std::vector<Municipio> ms = municipios(rng, 300);
    std::uniform_int_distribution<int> qual(0, int(ms.size()) - 1), corrida(1, 40), estab(1000000, 9999999), cbo(0, 7),
        area(1, 999), seq(1, 9999), cem(0, 99);
    static const char *const cbos[] = {"225142", "223565", "322245", "515105", "223208", "225130", "322205", "251510"};
    static const char *const nomes[] = {"UNIDADE BASICA DE SAUDE CENTRO",          "POSTO DE SAUDE VILA NOVA",
                                        "CENTRO DE SAUDE S\xC3O JOS\xC9",          "UBS JARDIM DAS FLORES",
                                        "ESTRATEGIA SAUDE DA FAMILIA BAIRRO ALTO", "USF CONCEI\xC7\xC3O"};
    const QString texto = pasta + QStringLiteral("/ProfissionaisEquipesBrasil.txt");
    {
        Escritor e(texto);
        // Header line: the competence followed by a fixed title. Both the floor and the import
        // read it and skip it.
        std::fprintf(e.f, "%sPROFISSIONAIS DAS EQUIPES\r\n", qPrintable(kMes));
        qint64 i = 0;
        while (i < linhas) {
            const Municipio &m = ms[size_t(qual(rng))];
            for (int n = corrida(rng); n > 0 && i < linhas; --n, ++i) {
                // About 10% of the lines get short fields. The area is left-justified and the
                // sequence right-justified, each padded with spaces: area 7 becomes "7   " and
                // sequence 42 becomes "  42". After trimming, the floor pads them to "0007" and
                // "0042".
                const bool curto = cem(rng) < 10;
                char areaTxt[8], seqTxt[8];
                if (curto) {
                    std::snprintf(areaTxt, sizeof areaTxt, "%-4d", area(rng) % 100);
                    std::snprintf(seqTxt, sizeof seqTxt, "%4d", seq(rng) % 100);
                } else {
                    std::snprintf(areaTxt, sizeof areaTxt, "%04d", area(rng));
                    std::snprintf(seqTxt, sizeof seqTxt, "%04d", seq(rng));
                }
                // About 5% of the members carry a leaving date; the rest leave the 10-character
                // column blank.
                const char *saida = cem(rng) < 5 ? "15/03/2024" : "";
                // Fixed width of 97 characters plus CRLF. Municipality is 1-6, establishment 7-13,
                // name 14-73, CBO 74-79, date 80-89, area 90-93 and sequence 94-97;
                // pisoProfissionais reads exactly these columns.
                std::fprintf(e.f, "%06d%07d%-60s%-6s%-10s%-4s%-4s\r\n", m.codigo, estab(rng),
                             nomes[size_t(cem(rng)) % (sizeof nomes / sizeof *nomes)], cbos[cbo(rng)], saida, areaTxt,
                             seqTxt);
            }
        }
    }
    compactar(texto, pasta + QStringLiteral("/PROFISSIONAISEQUIPESBRASIL") + kMes + QStringLiteral(".ZIP"),
              reference::kEntradaProfissionais);
    return linhas;
}

// ---- floor -------------------------------------------------------------

// Columns ini..ini+n-1 (1-based) of a line, decoded and trimmed; empty past
// the line's end.
QString corte(const QByteArray &l, int ini, int n)
{
    // The 1-based start becomes a 0-based offset. A field that starts past the line's end yields
    // an empty QString without touching the bytes.
    const qsizetype i = ini - 1;
    if (i >= l.size())
        return QString();
    // A field is clipped at the line's end: on a 95-byte line, corte(l, 94, 4) decodes only two
    // bytes.
    return win1252::decode(l.constData() + i, std::min<qsizetype>(n, l.size() - i)).trimmed();
}

// The baseline the import is measured against. It uses one transaction and one prepared statement,
// binds three cut columns per non-blank line and executes. It returns the number of rows inserted.
qint64 pisoCep(db::Connection &c, const QString &zip)
{
    reference::LeitorEntradaZip leitor;
    leitor.abrir(zip, reference::kEntradaCep);
    db::Work work(c);
    db::Statement ins(c,
                      QStringLiteral("INSERT INTO S_CEP (CO_CEP, CO_IBGE, SG_UF) VALUES (:CO_CEP, :CO_IBGE, :SG_UF)"));
    QByteArray l;
    qint64 linhas = 0;
    while (leitor.proximaLinha(l)) {
        if (l.trimmed().isEmpty())
            continue;
        // Bind positions follow the statement's placeholder order (CEP, IBGE code, state), not the
        // file's order, so column 13 comes before column 10.
        ins.bindAt(0, corte(l, 1, 8));
        ins.bindAt(1, corte(l, 13, 6));
        ins.bindAt(2, corte(l, 10, 2));
        ins.execute();
        ++linhas;
    }
    work.commit();
    return linhas;
}

qint64 pisoProfissionais(db::Connection &c, const QString &zip)
{
    reference::LeitorEntradaZip leitor;
    leitor.abrir(zip, reference::kEntradaProfissionais);
    db::Work work(c);
    db::Statement ins(c, QStringLiteral("INSERT INTO S_EQESF_PROFS (COD_MUN, QUEX, NOME_FANTA, COD_CBO, "
                                        "DT_DESLIGAMENTO, COD_AREA, SEQ_EQUIPE, CPF_PROF, CNS_PROF) VALUES (:COD_MUN, "
                                        ":QUEX, :NOME_FANTA, :COD_CBO, :DT_DESLIGAMENTO, :COD_AREA, :SEQ_EQUIPE, "
                                        ":CPF_PROF, :CNS_PROF)"));
    // The CPF and CNS positions are bound once before the loop and never rebound, so every row
    // inserted here carries these two values.
    ins.bindAt(7, QStringLiteral("00000000000"));
    ins.bindAt(8, QStringLiteral("999999999999999"));
    QByteArray l;
    // The first line is the header; its return value is ignored, so an empty archive simply ends
    // the loop below.
    leitor.proximaLinha(l);  // header
    qint64 linhas = 0;
    while (leitor.proximaLinha(l)) {
        if (l.trimmed().isEmpty())
            continue;
        ins.bindAt(0, corte(l, 1, 6));
        ins.bindAt(1, corte(l, 7, 7));
        ins.bindAt(2, corte(l, 14, 60));
        ins.bindAt(3, corte(l, 74, 6));
        ins.bindAt(4, corte(l, 80, 10));
        // Short areas and sequences are padded on the left: "7" becomes "0007". The import's
        // output is compared with this.
        ins.bindAt(5, corte(l, 90, 4).rightJustified(4, u'0'));
        ins.bindAt(6, corte(l, 94, 4).rightJustified(4, u'0'));
        ins.execute();
        ++linhas;
    }
    work.commit();
    return linhas;
}

// ---- imports -------------------------------------------------------------

enum class Qual { Cep, Profissionais };

// The member import gets kMes and an empty municipality list; the file's own comment says that
// list means every municipality.
reference::ResultadoImportacao importar(Qual q, db::Connection &c, const QString &zip, base::Progress *p)
{
    return q == Qual::Cep ? reference::ImportarCep(c, zip, p)
                          : reference::ImportarProfissionais(c, zip, kMes, QStringList(), p);
}

const char *tabela(Qual q) { return q == Qual::Cep ? "S_CEP" : "S_EQESF_PROFS"; }

// An order-free digest of a table's rows (nulls told from empty texts), to
// check that the import stored what the floor did.
QString assinatura(Qual q, db::Connection &c)
{
    // The inner size is 9, so the CEP row lists three names and leaves six null pointers, which
    // the loop below skips.
    static const char *const colunas[2][9] = {{"CO_CEP", "CO_IBGE", "SG_UF"},
                                              {"COD_MUN", "QUEX", "NOME_FANTA", "COD_CBO", "DT_DESLIGAMENTO",
                                               "COD_AREA", "SEQ_EQUIPE", "CPF_PROF", "CNS_PROF"}};
    QStringList partes;
    for (const char *col : colunas[q == Qual::Cep ? 0 : 1])
        if (col)
            partes << QStringLiteral("COALESCE(%1, '~') || '|'").arg(QString::fromLatin1(col));
    // The row count joined with the sum of each row's hash modulo 1000000007. A sum does not
    // depend on row order, so two tables with the same rows in any order match.
    const db::Value v = c.scalar(QStringLiteral("SELECT COUNT(*) || ':' || SUM(MOD(HASH(%1), 1000000007)) FROM %2")
                                     .arg(partes.join(QStringLiteral(" || ")), QString::fromLatin1(tabela(q))));
    // Any scalar that is not text yields an empty string, which still compares equal between two
    // empty tables.
    return std::holds_alternative<QString>(v) ? std::get<QString>(v) : QString();
}

// Child: a fresh database, the peak reset once it is ready, the import.
int filhoPico(Qual q, const QString &zip, const QString &home)
{
    try {
        TestHome inst(home, kMes);
        // The reset comes after TestHome has built the database, so setup memory does not count
        // toward the peak. antesKb records the RSS at that moment.
        const bench::InicioPico inicio = bench::ZerarPico();
        // No progress sink, so progress reporting adds nothing to the measured memory.
        const reference::ResultadoImportacao r = importar(q, inst.db(), zip, nullptr);
        bench::InformarPico(inicio, r.situacao == base::Situacao::Concluido);
        if (r.situacao != base::Situacao::Concluido)
            std::printf("import failed: %s\n", qPrintable(r.mensagem));
    } catch (const std::exception &e) {
        // A throw skips InformarPico. No PEAK line arrives, the parent's Pico keeps mib -1, and
        // this text shows up as a "child:" line.
        std::printf("child failed: %s\n", e.what());
    }
    return 0;
}

// Floor and import of one archive, each into a fresh database.
void medir(Qual q, const QString &nome, const QString &zip, const QString &base)
{
    const QString t = QString::fromLatin1(tabela(q));
    QElapsedTimer relogio;
    // If the floor throws, piso stays 0 and linhasPiso -1. The speed goal then fails through its
    // piso > 0 check, and the row comparison reports a difference.
    double piso = 0;
    qint64 linhasPiso = -1;
    QString assinaturaPiso;
    try {
        TestHome inst(base + QStringLiteral("/floor-") + t, kMes);
        // Timing starts after TestHome is ready, so database creation is outside both measured
        // spans.
        relogio.start();
        if (q == Qual::Cep)
            pisoCep(inst.db(), zip);
        else
            pisoProfissionais(inst.db(), zip);
        // Counting and the digest happen after the time is read, so they do not add to the floor's
        // seconds.
        piso = relogio.nsecsElapsed() / 1e9;
        linhasPiso = inst.count(t);
        assinaturaPiso = assinatura(q, inst.db());
    } catch (const std::exception &e) {
        linha(nome + QStringLiteral(" floor failed: ") + QString::fromUtf8(e.what()));
    }
    try {
        TestHome inst(base + QStringLiteral("/import-") + t, kMes);
        ContaProgresso progresso;
        relogio.restart();
        const reference::ResultadoImportacao r = importar(q, inst.db(), zip, &progresso);
        const double s = relogio.nsecsElapsed() / 1e9;
        if (r.situacao != base::Situacao::Concluido) {
            linha(nome + QStringLiteral(" import failed: ") + r.mensagem);
            // A failed import counts as a missed goal and skips the row checks, since there is no
            // result to compare.
            objetivo(false, nome + QStringLiteral(" import failed"));
            return;
        }
        linha(QStringLiteral("%1 import: %2 s, floor %3 s, ratio %4 (goal <= %5)")
                  .arg(nome, seg(s), seg(piso), seg(razao(s, piso)), QString::number(kRazaoMaxima, 'f', 1)));
        // Both conditions must hold: a failed floor (piso 0) fails the goal even for a fast
        // import.
        objetivo(piso > 0 && s <= kRazaoMaxima * piso, nome + QStringLiteral(" import too slow"));
        const qint64 linhasImport = inst.count(t);
        linha(QStringLiteral("  %1 lines read, %2 rows stored (floor %3), %4 position and %5 text updates")
                  .arg(r.linhas)
                  .arg(linhasImport)
                  .arg(linhasPiso)
                  .arg(progresso.posicoes)
                  .arg(progresso.textos));
        // Equal counts with different digests, or the reverse, both report a difference.
        if (linhasImport != linhasPiso || assinatura(q, inst.db()) != assinaturaPiso)
            linha(QStringLiteral("  rows differ from the floor's"));
    } catch (const std::exception &e) {
        linha(nome + QStringLiteral(" import failed: ") + QString::fromUtf8(e.what()));
    }
}

// The -1 that medirPico sets for a failed child prints as "(failed)" instead of a negative size.
QString mib(const bench::Pico &p) { return p.mib < 0 ? QStringLiteral("(failed)") : QString::number(p.mib, 'f', 1); }

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Child mode needs exactly four arguments after the program name: --peak, the kind, the
    // archive and the home folder. Any kind other than "cep" selects the member import; the parent
    // passes "members".
    if (args.size() == 5 && args[1] == QLatin1String("--peak"))
        return filhoPico(args[2] == QLatin1String("cep") ? Qual::Cep : Qual::Profissionais, args[3], args[4]);

    const PastaDeTrabalho pasta(args);
    const QString &base = pasta.base;
    // The scale multiplies both archive sizes: 0.1 gives 100,000 postal codes and 50,000 members.
    const double escala = pasta.escala;

    QElapsedTimer t;
    t.start();
    const qint64 ceps = gerarCep(base, qint64(1000000 * escala));
    const qint64 membros = gerarProfissionais(base, qint64(500000 * escala));
    const QString zipCep = base + QStringLiteral("/CEP_Brasil.zip");
    const QString zipProfs = base + QStringLiteral("/PROFISSIONAISEQUIPESBRASIL") + kMes + QStringLiteral(".ZIP");
    // Sizes are those of the compressed archives, since compactar removes the text files.
    linha(QStringLiteral("archives: %1 postal codes (%2 MiB), %3 team members (%4 MiB), generated in %5 s")
              .arg(ceps)
              .arg(QFileInfo(zipCep).size() / 1048576.0, 0, 'f', 1)
              .arg(membros)
              .arg(QFileInfo(zipProfs).size() / 1048576.0, 0, 'f', 1)
              .arg(seg(t.nsecsElapsed() / 1e9)));

    // The timed runs come first; the peak children below run one after the other, because
    // medirPico waits for each to finish.
    medir(Qual::Cep, QStringLiteral("cep"), zipCep, base);
    medir(Qual::Profissionais, QStringLiteral("team-member"), zipProfs, base);

    // Each child gets its own home folder under base, separate from the timed runs' databases.
    const bench::Pico pc =
        bench::medirPico({QStringLiteral("--peak"), QStringLiteral("cep"), zipCep, base + QStringLiteral("/peak-cep")});
    const bench::Pico pm = bench::medirPico(
        {QStringLiteral("--peak"), QStringLiteral("members"), zipProfs, base + QStringLiteral("/peak-members")});
    linha(QStringLiteral("peak memory: cep %1 MiB, members %2 MiB (goal < %3; at import start %4 and %5 MiB%6)")
              .arg(mib(pc), mib(pm))
              .arg(kPicoMaximoMib)
              .arg(QString::number(pc.antesMib, 'f', 1), QString::number(pm.antesMib, 'f', 1),
                   pc.zerado && pm.zerado ? QString() : QStringLiteral(", peak not reset")));
    // A child whose import failed reports -1, which fails the pc.mib >= 0 condition, so a failed
    // child counts as a missed goal.
    objetivo(pc.mib >= 0 && pc.mib < kPicoMaximoMib, QStringLiteral("cep import peak memory"));
    objetivo(pm.mib >= 0 && pm.mib < kPicoMaximoMib, QStringLiteral("team-member import peak memory"));

    return 0;
}
