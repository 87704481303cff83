/*
 * Writes a synthetic national table kit into `pasta`: DBF files of procedures, their
 * compatibilities, occupation, CID and service links, codes with descriptions, municipalities and
 * CID codes, covering a four-month window that ends at `competencia`, with row counts scaled by
 * `escala`. Every table draws from a splitmix64 generator with its own fixed seed, so the same
 * arguments give the same files. The procedure, occupation and CID code lists are drawn once and
 * reused as keys by the tables that reference them. Each table is written through an EscritorDBF,
 * closed with fechar, then registered so the kit totals rows per file, then bytes on disk.
 */
#include "kit_generator.h"

#include "core/base/Win1252.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStringList>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace bench {

namespace {

// splitmix64: small, fast and the same everywhere.
class Aleatorio {
public:
    explicit Aleatorio(quint64 semente) : m_s(semente) {}
    quint64 proximo()
    {
        quint64 z = (m_s += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // Returns a value in [0, n) by taking the next draw modulo n.
    int ate(int n) { return int(proximo() % quint64(n)); }
    // True with about `porCento` percent probability, since ate(100) is uniform over 0..99.
    bool chance(int porCento) { return ate(100) < porCento; }
    // Picks one element by index, so the list must not be empty.
    template <typename T> const T &um(const QList<T> &lista) { return lista[ate(int(lista.size()))]; }

private:
    quint64 m_s;
};

// Left-pads with zeros to `largura`, e.g. numero(7, 2) gives "07"; longer numbers are kept whole.
QByteArray numero(qint64 v, int largura) { return QByteArray::number(v).rightJustified(largura, '0'); }

// Text columns go through win1252::encode so accented words are stored as Windows-1252 bytes.
QByteArray texto(const QString &s) { return win1252::encode(s); }

QString menosMeses(const QString &competencia, int meses)
{
    // Counts months from year zero and subtracts `meses`. For "202406" and 3: 2024*12 + 6 - 1 - 3
    // = 24290, which gives year 2024, month 24290 % 12 + 1 = 3, so "202403". Crossing a year works
    // the same way: "202401" minus 1 gives "202312".
    const int total = competencia.left(4).toInt() * 12 + competencia.mid(4, 2).toInt() - 1 - meses;
    return QStringLiteral("%1%2").arg(total / 12, 4, 10, QLatin1Char('0')).arg(total % 12 + 1, 2, 10, QLatin1Char('0'));
}

// Rounds the scaled count and keeps at least one, so a tiny `escala` still produces a non-empty
// table.
int escalado(int n, double escala) { return std::max(1, int(std::lround(n * escala))); }

const QStringList &palavrasProcedimento()
{
    static const QStringList p = {
        // clang-format off
        QStringLiteral("CONSULTA"), QStringLiteral("MÉDICA"), QStringLiteral("EM"), QStringLiteral("ATENÇÃO"),
        QStringLiteral("BÁSICA"), QStringLiteral("ESPECIALIZADA"), QStringLiteral("AVALIAÇÃO"),
        QStringLiteral("ANTROPOMÉTRICA"), QStringLiteral("AFERIÇÃO"), QStringLiteral("DE"), QStringLiteral("PRESSÃO"),
        QStringLiteral("ARTERIAL"), QStringLiteral("ADMINISTRAÇÃO"), QStringLiteral("MEDICAMENTOS"),
        QStringLiteral("VIA"), QStringLiteral("ORAL"), QStringLiteral("INTRAMUSCULAR"), QStringLiteral("CURATIVO"),
        QStringLiteral("GRAU"), QStringLiteral("II"), QStringLiteral("COM"), QStringLiteral("SEM"),
        QStringLiteral("DEBRIDAMENTO"), QStringLiteral("COLETA"), QStringLiteral("MATERIAL"), QStringLiteral("PARA"),
        QStringLiteral("EXAME"), QStringLiteral("LABORATORIAL"), QStringLiteral("ULTRASSONOGRAFIA"),
        QStringLiteral("OBSTÉTRICA"), QStringLiteral("RADIOGRAFIA"), QStringLiteral("TÓRAX"),
        QStringLiteral("ELETROCARDIOGRAMA"), QStringLiteral("TERAPIA"), QStringLiteral("FONOAUDIOLÓGICA"),
        QStringLiteral("SESSÃO"), QStringLiteral("ACUPUNTURA"), QStringLiteral("INSERÇÃO"), QStringLiteral("AGULHAS"),
        QStringLiteral("VISITA"), QStringLiteral("DOMICILIAR"), QStringLiteral("PROFISSIONAL"),
        QStringLiteral("NÍVEL"), QStringLiteral("SUPERIOR"), QStringLiteral("ODONTOLÓGICA"),
        QStringLiteral("RESTAURAÇÃO"), QStringLiteral("DENTE"), QStringLiteral("PERMANENTE"),
        QStringLiteral("ANTERIOR"), QStringLiteral("POSTERIOR"), QStringLiteral("EXODONTIA"),
        QStringLiteral("DECÍDUO"), QStringLiteral("APLICAÇÃO"), QStringLiteral("TÓPICA"), QStringLiteral("FLÚOR"),
        QStringLiteral("ORIENTAÇÃO"), QStringLiteral("HIGIENE"), QStringLiteral("BUCAL"), QStringLiteral("GESTANTE"),
        QStringLiteral("CRIANÇA"), QStringLiteral("ADOLESCENTE"), QStringLiteral("IDOSO"),
        // clang-format on
    };
    return p;
}

const QStringList &palavrasCid()
{
    static const QStringList p = {
        // clang-format off
        QStringLiteral("CÓLERA"), QStringLiteral("FEBRE"), QStringLiteral("TIFÓIDE"), QStringLiteral("INFECÇÃO"),
        QStringLiteral("INTESTINAL"), QStringLiteral("BACTERIANA"), QStringLiteral("NÃO"),
        QStringLiteral("ESPECIFICADA"), QStringLiteral("DIABETES"), QStringLiteral("MELLITUS"),
        QStringLiteral("INSULINO-DEPENDENTE"), QStringLiteral("COM"), QStringLiteral("SEM"),
        QStringLiteral("COMPLICAÇÕES"), QStringLiteral("HIPERTENSÃO"), QStringLiteral("ESSENCIAL"),
        QStringLiteral("PRIMÁRIA"), QStringLiteral("INSUFICIÊNCIA"), QStringLiteral("CARDÍACA"),
        QStringLiteral("CONGESTIVA"), QStringLiteral("PNEUMONIA"), QStringLiteral("DEVIDA"), QStringLiteral("A"),
        QStringLiteral("VÍRUS"), QStringLiteral("OUTRAS"), QStringLiteral("FORMAS"), QStringLiteral("ÚLCERA"),
        QStringLiteral("GÁSTRICA"), QStringLiteral("AGUDA"), QStringLiteral("CRÔNICA"), QStringLiteral("FRATURA"),
        QStringLiteral("FÊMUR"), QStringLiteral("TÍBIA"), QStringLiteral("PERÍODO"), QStringLiteral("NEONATAL"),
        QStringLiteral("LESÃO"), QStringLiteral("TRAUMÁTICA"), QStringLiteral("ÓRGÃOS"), QStringLiteral("PÉLVICOS"),
        // clang-format on
    };
    return p;
}

const QStringList &nomesMunicipio()
{
    static const QStringList p = {
        QStringLiteral("SÃO"),       QStringLiteral("JOSÉ"),    QStringLiteral("DOS"),
        QStringLiteral("CAMPOS"),    QStringLiteral("GONÇALO"), QStringLiteral("AMARANTE"),
        QStringLiteral("PORTO"),     QStringLiteral("ALEGRE"),  QStringLiteral("BELÉM"),
        QStringLiteral("MACEIÓ"),    QStringLiteral("GOIÂNIA"), QStringLiteral("VITÓRIA"),
        QStringLiteral("CONQUISTA"), QStringLiteral("JOÃO"),    QStringLiteral("PESSOA"),
        QStringLiteral("SANTA"),     QStringLiteral("LUZIA"),   QStringLiteral("D'OESTE"),
        QStringLiteral("IGUAÇU"),    QStringLiteral("PARANÁ"),  QStringLiteral("ITAPECERICA"),
        QStringLiteral("DA"),        QStringLiteral("SERRA"),   QStringLiteral("AÇAILÂNDIA"),
        QStringLiteral("CAMPINA"),   QStringLiteral("GRANDE"),  QStringLiteral("NOVA"),
        QStringLiteral("FRIBURGO"),
    };
    return p;
}

QString frase(Aleatorio &r, const QStringList &palavras, int minimo, int maximo, int limite)
{
    // Aims for between `minimo` and `maximo` words, inclusive.
    const int n = minimo + r.ate(maximo - minimo + 1);
    QString s;
    for (int i = 0; i < n; ++i) {
        const QString &w = r.um(palavras);
        // Stops before going over `limite` characters. The +1 is counted for the first word too,
        // so a word is taken only if it fits within limite - 1. If the first drawn word is too
        // long, the result is empty.
        if (s.size() + 1 + w.size() > limite)
            break;
        if (!s.isEmpty())
            s += u' ';
        s += w;
    }
    return s;
}

// Draws keys until `quantos` distinct ones were found.
template <typename F> QList<QByteArray> chavesUnicas(int quantos, F gerar)
{
    // Loops until `quantos` distinct keys have been drawn, so `quantos` must not exceed the number
    // of distinct keys `gerar` can produce. The result keeps the order of first appearance, which
    // keeps it deterministic.
    QSet<QByteArray> vistas;
    QList<QByteArray> chaves;
    chaves.reserve(quantos);
    vistas.reserve(quantos);
    while (chaves.size() < quantos) {
        QByteArray k = gerar();
        if (!vistas.contains(k)) {
            vistas.insert(k);
            chaves.append(std::move(k));
        }
    }
    return chaves;
}

QByteArray flag(Aleatorio &r)
{
    // Draws 0..9. Values 0-4 give "N" (50%), 5-8 give "S" (40%) and 9 gives a blank (10%).
    const int x = r.ate(10);
    return x < 5 ? QByteArray("N") : x < 9 ? QByteArray("S") : QByteArray(" ");
}

}  // namespace

KitGerado GerarKit(const QString &pasta, const QString &competencia, double escala)
{
    // Creates the folder and any missing parents before the writers open files in it.
    QDir().mkpath(pasta);
    KitGerado kit;
    kit.pasta = pasta;
    kit.competencia = competencia;
    // The window is the three months before `competencia` and `competencia` itself, oldest first.
    const QStringList meses = {menosMeses(competencia, 3), menosMeses(competencia, 2), menosMeses(competencia, 1),
                               competencia};
    auto caminho = [&](const char *nome) { return QDir(pasta).filePath(QString::fromLatin1(nome)); };
    // Records the file name and the writer's row count, and adds that count to the kit total.
    auto registrar = [&](const char *nome, const EscritorDBF &w) {
        kit.arquivos.append({QString::fromLatin1(nome), w.registros()});
        kit.registros += w.registros();
    };

    // Procedures: the same codes in every month of the window.
    const int porMes = escalado(5000, escala);
    Aleatorio rp(1);
    // Builds nine-character codes: a two-digit group 01..08, a two-digit sub-group, a two-digit
    // form and a three-digit sequence. These match PA_ID's width and serve as the procedure keys
    // for every table below.
    const QList<QByteArray> procedimentos = chavesUnicas(porMes, [&] {
        // group 01..08, sub-group, form, sequence
        return numero(1 + rp.ate(8), 2) + numero(1 + rp.ate(10), 2) + numero(1 + rp.ate(12), 2)
               + numero(rp.ate(1000), 3);
    });
    {
        EscritorDBF w(caminho("S_PA.DBF"),
                      {{"PA_CMP", 'C', 6},     {"PA_ID", 'C', 9},      {"PA_DV", 'C', 1},      {"PA_TOTAL", 'N', 12, 2},
                       {"PA_DC", 'C', 60},     {"PA_RUB", 'C', 4},     {"PA_TPCC", 'C', 1},    {"PA_CPX", 'C', 4},
                       {"PA_CTF", 'C', 4},     {"PA_DOC", 'C', 1},     {"PA_IDADEMX", 'N', 4}, {"PA_IDADEMN", 'N', 4},
                       {"PA_SEXO", 'C', 1},    {"PA_QTDMAX", 'N', 6},  {"PA_LAUDO", 'C', 2},   {"PA_PRINC", 'C', 1},
                       {"PA_SECUN", 'C', 1},   {"PA_IDEQIV", 'C', 1},  {"PA_CNSPCN", 'C', 1},  {"PA_DERVO", 'C', 1},
                       {"PA_CCMANAL", 'C', 2}, {"PA_ELETIVA", 'C', 1}, {"PA_JAVUONT", 'C', 1}, {"PA_EXIGCBO", 'C', 1},
                       {"PA_PROCCEO", 'C', 1}, {"PA_EXIGAUT", 'C', 1}});
        for (const QString &mes : meses) {
            // Each month gets its own seed, e.g. "202406" seeds 202408. The same codes therefore
            // get different attributes in each month, and the file holds porMes × 4 rows.
            Aleatorio r(2 + quint64(mes.toInt()));
            for (const QByteArray &id : procedimentos) {
                // About 3% of rows leave PA_TOTAL empty. The rest hold a value from 0.00 to
                // 49999.99 with two decimals.
                const QByteArray total =
                    r.chance(3) ? QByteArray() : QByteArray::number(double(r.ate(5000000)) / 100.0, 'f', 2);
                // "I" appears twice, so it is drawn about half the time, against a quarter each
                // for "M" and "F".
                static const QList<QByteArray> sexos = {"M", "F", "I", "I"};
                // clang-format off
                w.registro({mes.toLatin1(), id, QByteArray::number(r.ate(10)), total,
                            texto(frase(r, palavrasProcedimento(), 3, 10, 60)), numero(r.ate(30), 4),
                            QByteArray::number(1 + r.ate(2)), numero(1 + r.ate(3), 4), numero(r.ate(60), 4),
                            r.chance(50) ? "P" : "I", QByteArray::number(60 + r.ate(70)), QByteArray::number(r.ate(18)),
                            r.um(sexos), QByteArray::number(1 + r.ate(9999)), r.chance(80) ? "  " : "01", flag(r),
                            flag(r), flag(r), flag(r), flag(r), r.chance(90) ? "  " : "01", flag(r), flag(r), flag(r),
                            flag(r), flag(r)});
                // clang-format on
            }
        }
        w.fechar();
        registrar("S_PA.DBF", w);
    }

    // A table keyed by month and codes: `resto` draws the key after the
    // month, its parts each preceded by '|'; `extra` the columns after the key.
    auto porJanela = [&](const char *arquivo, std::vector<CampoGerado> campos, int total, quint64 semente, auto resto,
                         auto extra) {
        // Both the key draws and the extra-column draws come from this one generator. The keys are
        // drawn first, so the extra values depend on how many draws the key loop used.
        Aleatorio r(semente);
        EscritorDBF w(caminho(arquivo), std::move(campos));
        // Each key is a six-digit month followed by `resto`'s '|'-separated parts. Uniqueness
        // applies to the whole key, month included.
        const QList<QByteArray> chaves = chavesUnicas(total, [&] { return r.um(meses).toLatin1() + resto(r); });
        for (const QByteArray &k : chaves) {
            QList<QByteArray> valores;
            // Splits the key back into columns: the first six bytes are the month, and skipping
            // the '|' at index 6 leaves the parts to split on '|'.
            valores.append(k.left(6));
            const QList<QByteArray> partes = k.mid(7).split('|');
            valores.append(partes);
            valores.append(extra(r));
            w.registro(valores);
        }
        w.fechar();
        registrar(arquivo, w);
    };

    const auto semExtra = [](Aleatorio &) { return QList<QByteArray>(); };
    porJanela(
        "S_PAPA.DBF",
        {{"PAPA_CMP", 'C', 6},
         {"PAPA_TRAT", 'C', 2},
         {"PAPA_PRINC", 'C', 9},
         {"PAPA_SECUN", 'C', 9},
         {"PAPA_QTMAX", 'C', 4}},
        escalado(30000, escala), 11,
        [&](Aleatorio &r) {
            // Key parts: a two-digit treatment 01..12, then a main and a secondary procedure drawn
            // from the shared list. The extra column is a maximum quantity of 1..99.
            return "|" + numero(1 + r.ate(12), 2) + "|" + r.um(procedimentos) + "|" + r.um(procedimentos);
        },
        [](Aleatorio &r) { return QList<QByteArray>{QByteArray::number(1 + r.ate(99))}; });

    // Occupations: about 2,500 codes.
    Aleatorio ro(12);
    // Six-digit occupation codes from 200000 to 999999, reused by S_PACBO.
    const QList<QByteArray> ocupacoes = chavesUnicas(2500, [&] { return numero(200000 + ro.ate(800000), 6); });
    porJanela(
        "S_PACBO.DBF", {{"PACBO_CMP", 'C', 6}, {"PACBO_PA", 'C', 9}, {"PACBO_CBO", 'C', 6}}, escalado(150000, escala),
        13, [&](Aleatorio &r) { return "|" + r.um(procedimentos) + "|" + r.um(ocupacoes); }, semExtra);

    // CID codes: a letter and three digits.
    const int nCid = escalado(14000, escala);
    Aleatorio rc(14);
    // One letter and three digits, e.g. ate(26) = 2 and ate(1000) = 7 give "C007". The same list
    // keys S_CID and S_PACID.
    const QList<QByteArray> cids =
        chavesUnicas(nCid, [&] { return QByteArray(1, char('A' + rc.ate(26))) + numero(rc.ate(1000), 3); });

    porJanela(
        "S_PACID.DBF", {{"PACID_CMP", 'C', 6}, {"PACID_PA", 'C', 9}, {"PACID_CID", 'C', 4}, {"PACID_PRIN", 'C', 1}},
        escalado(120000, escala), 15,
        [&](Aleatorio &r) { return "|" + r.um(procedimentos) + "|" + r.um(cids) + "|" + (r.chance(70) ? "S" : "N"); },
        semExtra);

    {
        EscritorDBF w(caminho("S_CDN.DBF"), {{"CDN_TB", 'C', 2}, {"CDN_IT", 'C', 8}, {"CDN_DSCR", 'C', 40}});
        // Row 00000001 of table 55 carries the kit version, e.g. "202406 VERSÃO 01", and is
        // written before any other row.
        kit.versao = competencia + QStringLiteral(" VERSÃO 01");
        w.registro({"55", "00000001", texto(kit.versao)});
        Aleatorio r(16);
        // One less than the scaled count because the version row is already written. The drawn
        // keys use only tables 01..54, so the file's row count equals escalado(3000, escala).
        const QList<QByteArray> chaves = chavesUnicas(escalado(3000, escala) - 1, [&] {
            QByteArray tb = numero(1 + r.ate(54), 2);  // table 55 holds the version alone
            return tb + numero(r.ate(100000), 8);
        });
        for (const QByteArray &k : chaves)
            w.registro({k.left(2), k.mid(2), texto(frase(r, palavrasCid(), 1, 6, 40))});
        w.fechar();
        registrar("S_CDN.DBF", w);
    }

    {
        EscritorDBF w(
            caminho("CADMUN.DBF"),
            {{"CODUF", 'C', 2}, {"CODMUNIC", 'C', 4}, {"NOME", 'C', 40}, {"CONDIC", 'C', 2}, {"DTHABIL", 'C', 6}});
        static const QList<int> ufs = {11, 12, 13, 14, 15, 16, 17, 21, 22, 23, 24, 25, 26, 27,
                                       28, 29, 31, 32, 33, 35, 41, 42, 43, 50, 51, 52, 53};
        Aleatorio r(17);
        // Key is a two-digit state code from the list above plus a four-digit municipality number.
        // The row splits it again with left(2) and mid(2).
        const QList<QByteArray> chaves =
            chavesUnicas(escalado(5600, escala), [&] { return numero(r.um(ufs), 2) + numero(r.ate(10000), 4); });
        static const QList<QByteArray> condicoes = {"PB", "PA", "GM", "  "};
        for (const QByteArray &k : chaves)
            w.registro({k.left(2), k.mid(2), texto(frase(r, nomesMunicipio(), 1, 4, 40)), r.um(condicoes),
                        r.chance(60) ? QByteArray() : meses[r.ate(4)].toLatin1()});
        w.fechar();
        registrar("CADMUN.DBF", w);
    }

    {
        // clang-format off
        EscritorDBF w(caminho("S_CID.DBF"),
                      {{"CD_COD", 'C', 4}, {"OPC", 'C', 1}, {"CAT", 'C', 1}, {"SUBCAT", 'C', 1}, {"CD_DESCR", 'C', 50},
                       {"RESTRSEXO", 'C', 1}, {"CAMPOS_RAD", 'C', 3}, {"ESTADIO", 'C', 1}, {"REPETE_RAD", 'C', 1},
                       {"CMP_INI", 'C', 6}, {"CMP_FIM", 'C', 6}});
        // clang-format on
        Aleatorio r(18);
        static const QList<QByteArray> sexos = {"1", "3", "5"};
        for (const QByteArray &cod : cids) {
            // About 5% of CID codes get a validity range from 200801 to 999999. All others leave
            // CMP_INI and CMP_FIM empty.
            const bool faixa = r.chance(5);
            w.registro({cod, flag(r), flag(r), flag(r), texto(frase(r, palavrasCid(), 2, 8, 50)), r.um(sexos),
                        r.chance(90) ? QByteArray() : QByteArray::number(r.ate(1000)), flag(r), flag(r),
                        faixa ? QByteArray("200801") : QByteArray(), faixa ? QByteArray("999999") : QByteArray()});
        }
        w.fechar();
        registrar("S_CID.DBF", w);
    }

    porJanela(
        "S_PASRV.DBF", {{"PASRV_CMP", 'C', 6}, {"PASRV_PA", 'C', 9}, {"PASRV_SRV", 'C', 3}, {"PASRV_CSF", 'C', 3}},
        escalado(20000, escala), 19,
        [&](Aleatorio &r) {
            // Service codes 100..159 and classification codes 001..020, each zero-padded to three
            // digits.
            return "|" + r.um(procedimentos) + "|" + numero(100 + r.ate(60), 3) + "|" + numero(1 + r.ate(20), 3);
        },
        semExtra);

    // Sums the on-disk size of every registered file. Every writer has already been closed, so the
    // sizes are final.
    for (const auto &a : kit.arquivos)
        kit.bytes += QFileInfo(QDir(pasta).filePath(a.first)).size();
    return kit;
}

}  // namespace bench
