// Patient registry benchmark. Fills CADCNS with 500,000 patients in one
// transaction (a third known by CPF alone, names with accents drawn from a
// pool of first names and surnames) and measures, in the same run:
//   - a name search as the registry window runs it, the first screen (30
//     rows) and the total: goal <= 2x the floor, the same bound CONTAINING
//     select of that screen plus its COUNT(*) run by bare statements;
//   - 1,000 new patients saved through the registry, each with its duplicate
//     checks and its own commit: goal <= 1.5x the floor, 1,000 bare inserts
//     of the same kind of rows, each committed;
//   - the peak memory of the registry window after searching "A" (most rows
//     match) over 500,000 patients and over 50,000, each in a child process
//     on the offscreen platform: goal <= 1.1x.
// Each time is the best of three alternating repetitions. A missed goal
// prints "GOAL MISSED" but the exit status stays 0.
//
//   bench_registry [work-folder [scale]]    (scale 1: 500,000 patients)
#include "bench_support.h"

#include "core/db/Error.h"
#include "core/db/Statement.h"
#include "core/registry/PatientRegistry.h"
#include "support/Documentos.h"
#include "ui/registry/FrmCadastroPaciente.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <array>

namespace {

using bench::linha;
using bench::objetivo;
using bench::razao;
using bench::seg;

const QString kMes = QStringLiteral("202401");
const QString kCnsZerado = QStringLiteral("000000000000000");
const QString kCpfZerado = QStringLiteral("00000000000");
const QString kNomePesquisado = QStringLiteral("SILVA");
constexpr int kTela = 30;

QString ms(double s) { return QString::number(s * 1000, 'f', 1); }

// Names as clerks type them, accents included; a few hold no "A" at all.
const char *const kPrenomes[] = {"JOSÉ",     "MARIA",     "JOÃO",   "ANTÔNIO",   "FRANCISCO", "ANA",    "LUÍS",
                                 "PAULO",    "CARLOS",    "MANOEL", "PEDRO",     "FRANCISCA", "MÁRCIO", "LÚCIA",
                                 "RAIMUNDO", "SEBASTIÃO", "ANDRÉ",  "JÚLIO",     "HELENA",    "INÊS",   "CÉLIA",
                                 "RENÊ",     "BENEDITO",  "GERSON", "TEREZINHA", "OTÁVIO"};
const char *const kSobrenomes[] = {"SILVA",     "SANTOS", "OLIVEIRA", "SOUZA",  "RODRIGUES", "FERREIRA",   "ALVES",
                                   "PEREIRA",   "LIMA",   "GOMES",    "COSTA",  "RIBEIRO",   "MARTINS",    "CARVALHO",
                                   "ARAÚJO",    "MELO",   "BARBOSA",  "ROCHA",  "DIAS",      "NASCIMENTO", "CONCEIÇÃO",
                                   "GONÇALVES", "LOPES",  "SIMÕES",   "BRITO",  "PINTO",     "FONSECA",    "MOURÃO",
                                   "TOLEDO",    "VIEIRA", "FREITAS",  "QUEIRÓS"};

struct Nomes {
    QStringList prenomes, sobrenomes;
    Nomes()
    {
        for (const char *p : kPrenomes)
            prenomes << QString::fromUtf8(p);
        for (const char *s : kSobrenomes)
            sobrenomes << QString::fromUtf8(s);
    }
};

quint32 mistura(quint32 x)
{
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

enum class Doc { Cns, Cpf, Ambos };

// Patient i, the same in every run. Its documents are the i-th of the test
// series, so distinct i never share one.
registry::Paciente paciente(const Nomes &n, int i, Doc doc)
{
    const quint32 h = mistura(quint32(i) + 1);
    const quint32 g = mistura(h);
    const auto prenome = [&](quint32 x) { return n.prenomes[qsizetype(x % quint32(n.prenomes.size()))]; };
    const auto sobrenome = [&](quint32 x) { return n.sobrenomes[qsizetype(x % quint32(n.sobrenomes.size()))]; };
    registry::Paciente p;
    p.cns = doc == Doc::Cpf ? kCnsZerado : CnsDeTeste(i);
    p.cpf = doc == Doc::Cns ? kCpfZerado : CpfDeTeste(i);
    p.nome = (prenome(h) + u' ' + sobrenome(h >> 8) + u' ' + sobrenome(h >> 20)).left(30).trimmed();
    p.mae = (prenome(g) + u' ' + sobrenome(g >> 8) + u' ' + sobrenome(h >> 14)).left(30).trimmed();
    p.sexo = ((h >> 5) & 1) != 0 ? QStringLiteral("M") : QStringLiteral("F");
    p.dtNasc = QStringLiteral("%1%2%3")
                   .arg(1930 + g % 90)
                   .arg(1 + (g >> 7) % 12, 2, 10, QLatin1Char('0'))
                   .arg(1 + (g >> 13) % 28, 2, 10, QLatin1Char('0'));
    p.nacionalidade = QStringLiteral("010");
    p.raca = QStringLiteral("01");
    p.cep = QStringLiteral("01001000");
    p.ibge = QStringLiteral("3550308");
    p.tipoLogradouro = QStringLiteral("081");
    p.logradouro = QStringLiteral("RUA DAS FLORES DO CAMPO");
    p.numero = QString::number(1 + g % 2000);
    p.complemento = QStringLiteral("CASA");
    p.bairro = QStringLiteral("JARDIM PAULISTA");
    p.telCel = QStringLiteral("11987654321");
    p.situacaoRua = QStringLiteral("N");
    return p;
}

// New patients numbered from `primeiro`: by CPF, by CNS and with both, in turn.
QList<registry::Paciente> novosPacientes(const Nomes &n, int primeiro, int quantos)
{
    QList<registry::Paciente> out;
    for (int j = 0; j < quantos; ++j)
        out << paciente(n, primeiro + j, j % 3 == 0 ? Doc::Cpf : j % 3 == 1 ? Doc::Cns : Doc::Ambos);
    return out;
}

// The columns the registry reads and writes, in one order for the insert,
// the floor's select and the fields below.
const QString kColunas = QStringLiteral(
    "CNS, CPF, NOME, SEXO, DTNASC, NACIONALIDADE, RACA, ETNIA, CEP, IBGE, MAEPCN, NMRES, CO_CDN_IT_LOGRADOURO, LOGPCN, "
    "NUMPCN, CPLPCN, DS_BAIRRO, TEL_CEL, TEL_RES, DS_EMAIL, FL_SITUACAO_RUA");

std::array<QString *, 21> campos(registry::Paciente &p)
{
    return {&p.cns,    &p.cpf,         &p.nome,   &p.sexo,   &p.dtNasc,      &p.nacionalidade,  &p.raca,
            &p.etnia,  &p.cep,         &p.ibge,   &p.mae,    &p.responsavel, &p.tipoLogradouro, &p.logradouro,
            &p.numero, &p.complemento, &p.bairro, &p.telCel, &p.telRes,      &p.email,          &p.situacaoRua};
}

QString textoInsert()
{
    QStringList marcas;
    for (int i = 1; i <= 21; ++i)
        marcas << QStringLiteral(":P%1").arg(i);
    return QStringLiteral("INSERT INTO CADCNS (") + kColunas + QStringLiteral(") VALUES (")
           + marcas.join(QStringLiteral(", ")) + u')';
}

db::Statement &vincular(db::Statement &s, registry::Paciente p)
{
    int i = 0;
    for (const QString *v : campos(p))
        s.bindAt(i++, *v);
    return s;
}

// `quantos` patients in one transaction by one prepared insert; every third
// known by CPF alone (CNS of zeros, as the capture stores it).
void carregar(db::Connection &c, const Nomes &n, int quantos)
{
    db::Work work(c);
    db::Statement s(c, textoInsert());
    for (int i = 0; i < quantos; ++i)
        vincular(s, paciente(n, i, i % 3 == 0 ? Doc::Cpf : Doc::Cns)).execute();
    work.commit();
}

// The floor's search compares as the lookups do, accents and case ignored,
// so it finds what the registry must find.
QString textoTela()
{
    return QStringLiteral("SELECT FIRST %1 RDB$DB_KEY, ").arg(kTela) + kColunas
           + QStringLiteral(" FROM CADCNS WHERE (NOME) COLLATE WIN_PTBR CONTAINING :vTEXTO ORDER BY NOME");
}

QString textoContagem()
{
    return QStringLiteral("SELECT COUNT(*) FROM CADCNS WHERE (NOME) COLLATE WIN_PTBR CONTAINING :vTEXTO");
}

struct Busca {
    qsizetype linhas = 0;
    qint64 total = -1;
};

Busca buscaPiso(db::Connection &c, const QString &texto)
{
    Busca b;
    QList<registry::Paciente> tela;
    {
        db::Statement s(c, textoTela());
        s.bind(QStringLiteral("vTEXTO"), texto).execute();
        while (s.next()) {
            registry::Paciente p;
            p.linha = s.bytes(0).toByteArray();
            int col = 1;
            for (QString *v : campos(p))
                *v = s.text(col++);
            tela << p;
        }
    }
    db::Statement n(c, textoContagem());
    n.bind(QStringLiteral("vTEXTO"), texto).execute();
    if (n.next())
        b.total = n.integer(0);
    b.linhas = tela.size();
    return b;
}

Busca buscaRegistro(db::Connection &c, const QString &texto)
{
    Busca b;
    b.linhas = registry::LerPacientes(c, registry::ColunaPesquisa::Nome, texto, 0, kTela).size();
    b.total = registry::ContarPacientes(c, registry::ColunaPesquisa::Nome, texto);
    return b;
}

struct Gravacao {
    double segundos = 0;
    int recusas = 0;
    QString mensagem;  // the first refusal's
};

double gravarPiso(db::Connection &c, const QList<registry::Paciente> &lote)
{
    QElapsedTimer t;
    t.start();
    db::Statement s(c, textoInsert());
    for (const registry::Paciente &p : lote) {
        db::Work work(c);
        vincular(s, p).execute();
        work.commit();
    }
    return t.nsecsElapsed() / 1e9;
}

Gravacao gravarRegistro(db::Connection &c, const QList<registry::Paciente> &lote)
{
    Gravacao g;
    const registry::Paciente novo{};
    QElapsedTimer t;
    t.start();
    // As in the window, which keeps the registry's statements prepared while open.
    registry::CadastroAberto aberto(c);
    for (const registry::Paciente &p : lote) {
        const base::Resultado r = registry::GravarPaciente(c, p, novo);
        if (!r.concluido() && g.recusas++ == 0)
            g.mensagem = r.mensagem;
    }
    g.segundos = t.nsecsElapsed() / 1e9;
    return g;
}

QString digitos(const QString &texto)
{
    QString d;
    for (const QChar ch : texto)
        if (ch.isDigit())
            d += ch;
    return d;
}

// A child: the registry window over the home's patients, "A" typed in its
// search, its peak memory reported once the total shows.
int filho(const QString &casa)
{
    qputenv("QUIRAL_HOME", casa.toLocal8Bit());
    base::RecordingNotifier n;
    app::DmPrincipal dm(casa, n);
    dm.DefinirCaminhoBanco(dm.settings().folder);
    if (!dm.ConectarBanco()) {
        linha(QStringLiteral("cannot open %1: %2").arg(casa, dm.lastError()));
        bench::InformarPico({}, false);
        return 1;
    }
    db::Connection &c = dm.connection();
    app::Session sessao;
    bench::InicioPico inicio;
    bool ok = false;
    try {
        app::CarregarSessao(c, sessao);
        // The count reads every row, so the engine's bounded page cache is
        // filled alike at both sizes before the window opens.
        const qint64 esperado = registry::ContarPacientes(c, registry::ColunaPesquisa::Nome, QStringLiteral("A"));
        c.commit();
        inicio = bench::ZerarPico();
        TFrmCadastroPaciente janela(dm, sessao, nullptr);
        janela.show();
        QWidget *campo = janela.findChild<QWidget *>(QStringLiteral("EdtPesquisa"));
        if (!campo) {
            linha(QStringLiteral("EdtPesquisa not found"));
        } else {
            if (auto *paginas = janela.findChild<QTabWidget *>(QStringLiteral("PagCentral")))
                for (int i = 0; i < paginas->count(); ++i)
                    if (paginas->widget(i)->isAncestorOf(campo))
                        paginas->setCurrentIndex(i);
            if (auto *coluna = janela.findChild<QComboBox *>(QStringLiteral("CbSelecionar"))) {
                const int i = coluna->findText(QStringLiteral("NOME"));
                if (i >= 0)
                    coluna->setCurrentIndex(i);
            }
            QTest::qWait(50);
            if (auto *edit = qobject_cast<QLineEdit *>(campo))
                edit->clear();
            const QString alvo = QString::number(esperado);
            const auto mostrado = [&] {
                for (const QLabel *l : janela.findChildren<QLabel *>())
                    if (digitos(l->text()) == alvo)
                        return true;
                return false;
            };
            QElapsedTimer t;
            t.start();
            QTest::keyClicks(campo, QStringLiteral("A"));
            while (!mostrado() && t.elapsed() < 120000)
                QTest::qWait(10);
            const double espera = t.elapsed() / 1000.0;
            ok = mostrado();
            QTest::qWait(300);  // the grid fetches and paints what it shows
            qint64 linhasGrade = -1;
            if (auto *grade = janela.findChild<QAbstractItemView *>(QStringLiteral("GridPaciente"));
                grade && grade->model())
                linhasGrade = grade->model()->rowCount();
            QString total;
            if (auto *lb = janela.findChild<QLabel *>(QStringLiteral("LbTotal")))
                total = lb->text();
            linha(QStringLiteral("window: \"%1\" %2 s after typing (expected %3), %4 rows in the grid")
                      .arg(total, seg(espera))
                      .arg(esperado)
                      .arg(linhasGrade));
        }
    } catch (const db::DbError &e) {
        linha(QStringLiteral("database error: ") + e.text());
        ok = false;
    }
    bench::InformarPico(inicio, ok);
    dm.DesconectarBanco();
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == QLatin1String("--pico"))
        return filho(args.value(2));

    const PastaDeTrabalho pasta(args);
    const int pacientes = std::max(1000, int(500000 * pasta.escala));
    const int poucos = std::max(100, pacientes / 10);
    const int novos = std::max(50, int(1000 * pasta.escala));
    const QString casa = pasta.base + QStringLiteral("/registry");
    const QString casaPequena = pasta.base + QStringLiteral("/registry-small");
    const Nomes nomes;
    qint64 linhasGrande = 0, linhasPequena = 0;
    {
        TestHome inst(casa, kMes);
        db::Connection &c = inst.db();
        QElapsedTimer t;
        t.start();
        carregar(c, nomes, pacientes);
        const double carga = t.nsecsElapsed() / 1e9;
        t.restart();
        db::AtualizarEstatisticas(c, {QStringLiteral("CADCNS")});
        linha(QStringLiteral("CADCNS: %1 patients (a third by CPF alone) in one transaction in %2 s (%3 rows/s); "
                             "index statistics %4 s")
                  .arg(pacientes)
                  .arg(seg(carga))
                  .arg(qint64(razao(pacientes, carga)))
                  .arg(seg(t.nsecsElapsed() / 1e9)));
        {
            db::Statement plano(c, textoTela());
            linha(QStringLiteral("floor screen plan: ") + plano.plan().simplified());
        }
        c.commit();

        // A name search: the first screen and the total.
        Busca piso, registro;
        double tPiso = 1e99, tRegistro = 1e99;
        QStringList pisos, registros;
        for (int rep = 0; rep < 3; ++rep) {
            t.restart();
            piso = buscaPiso(c, kNomePesquisado);
            const double p = t.nsecsElapsed() / 1e9;
            c.commit();
            t.restart();
            registro = buscaRegistro(c, kNomePesquisado);
            const double r = t.nsecsElapsed() / 1e9;
            c.commit();
            tPiso = std::min(tPiso, p);
            tRegistro = std::min(tRegistro, r);
            pisos << ms(p);
            registros << ms(r);
        }
        linha(QStringLiteral("  search \"%1\": floor %2 ms (%3 rows of %4); registry %5 ms (%6 rows of %7)")
                  .arg(kNomePesquisado, pisos.join(QStringLiteral(", ")))
                  .arg(piso.linhas)
                  .arg(piso.total)
                  .arg(registros.join(QStringLiteral(", ")))
                  .arg(registro.linhas)
                  .arg(registro.total));
        if (registro.linhas != piso.linhas || registro.total != piso.total)
            linha(QStringLiteral("  the registry's search does not find what the floor finds"));
        linha(QStringLiteral("name search: %1 of the floor (goal <= 2)").arg(razao(tRegistro, tPiso), 0, 'f', 3));
        objetivo(tRegistro <= 2 * tPiso, QStringLiteral("the name search is too slow"));

        // New patients, each in its own commit; documents past the loaded
        // ones, fresh for every batch.
        int proximo = pacientes;
        double gPiso = 1e99, gRegistro = 1e99;
        QStringList tPisos, tRegistros;
        int recusas = 0;
        QString recusa;
        for (int rep = 0; rep < 3; ++rep) {
            const QList<registry::Paciente> lotePiso = novosPacientes(nomes, proximo, novos);
            proximo += novos;
            const QList<registry::Paciente> loteRegistro = novosPacientes(nomes, proximo, novos);
            proximo += novos;
            const double p = gravarPiso(c, lotePiso);
            const Gravacao r = gravarRegistro(c, loteRegistro);
            if (r.recusas && recusas == 0)
                recusa = r.mensagem;
            recusas += r.recusas;
            gPiso = std::min(gPiso, p);
            gRegistro = std::min(gRegistro, r.segundos);
            tPisos << seg(p);
            tRegistros << seg(r.segundos);
        }
        linha(QStringLiteral("  %1 new patients: floor %2 s; registry %3 s")
                  .arg(novos)
                  .arg(tPisos.join(QStringLiteral(", ")), tRegistros.join(QStringLiteral(", "))));
        if (recusas)
            linha(QStringLiteral("  %1 saves not done, the first: %2").arg(recusas).arg(recusa.simplified()));
        linha(QStringLiteral("saving new patients: %1 of the floor (goal <= 1.5)")
                  .arg(razao(gRegistro, gPiso), 0, 'f', 3));
        objetivo(recusas == 0, QStringLiteral("new patients were not saved"));
        objetivo(gRegistro <= 1.5 * gPiso, QStringLiteral("saving a patient is too slow"));

        linhasGrande = inst.count(QStringLiteral("CADCNS"));
        inst.dm->DesconectarBanco();
    }
    {
        TestHome inst(casaPequena, kMes);
        carregar(inst.db(), nomes, poucos);
        db::AtualizarEstatisticas(inst.db(), {QStringLiteral("CADCNS")});
        linhasPequena = inst.count(QStringLiteral("CADCNS"));
        inst.dm->DesconectarBanco();
    }

    const bench::Pico pequeno = bench::medirPico({QStringLiteral("--pico"), casaPequena});
    const bench::Pico grande = bench::medirPico({QStringLiteral("--pico"), casa});
    // The whole process's peak, and the part the window and its search added
    // to what the process held once the tables had been read.
    const double proprioPequeno = pequeno.mib - pequeno.antesMib, proprioGrande = grande.mib - grande.antesMib;
    linha(QStringLiteral("peak memory of the registry window after searching \"A\": %1 MiB with %2 patients, %3 MiB "
                         "with %4: %7 (goal <= 1.1; %5 and %6 MiB before the window opened)")
              .arg(pequeno.mib, 0, 'f', 1)
              .arg(linhasPequena)
              .arg(grande.mib, 0, 'f', 1)
              .arg(linhasGrande)
              .arg(pequeno.antesMib, 0, 'f', 1)
              .arg(grande.antesMib, 0, 'f', 1)
              .arg(razao(grande.mib, pequeno.mib), 0, 'f', 3));
    linha(QStringLiteral("the window's own part: %1 MiB with %2 patients, %3 MiB with %4: %5")
              .arg(proprioPequeno, 0, 'f', 1)
              .arg(linhasPequena)
              .arg(proprioGrande, 0, 'f', 1)
              .arg(linhasGrande)
              .arg(razao(proprioGrande, proprioPequeno), 0, 'f', 3));
    objetivo(pequeno.mib > 0 && grande.mib > 0 && grande.mib <= 1.1 * pequeno.mib,
             QStringLiteral("the window's memory grows with the patients"));
    return 0;
}
