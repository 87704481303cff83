// Care-record list benchmark. Builds an installation holding a month of
// 50,000 home-care records of six actions each (and a month of 5,000 for the
// memory comparison) among 200,000 records of other months and of the other
// instrument, and measures, in the same run:
//   - the floor: one bare prepared statement reading every list column of the
//     month's records, the number of actions included, in storage order;
//   - the list's first batch (100 rows with their action counts), as the
//     window shows it on opening: goal <= 0.1x the floor;
//   - opening the list with its count (count + first batch): goal <= 0.5x;
//   - scrolling to the end (every batch, every action count): goal <= 1.5x;
//   - the memory the open list holds after its first page, for the month of
//     5,000 and the month of 50,000: the same (goal: within 1 MiB).
// Each time is the best of five alternating repetitions. A missed goal prints
// "GOAL MISSED" but the exit status stays 0.
//
//   bench_list [work-folder [scale]]    (scale 1: 50,000 records in the month)
#include "bench_support.h"

#include "core/db/Statement.h"
#include "core/domain/CareRecordList.h"
#include "support/Documentos.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>

namespace {

using bench::linha;
using bench::objetivo;
using bench::razao;
using bench::seg;

const QString kMes = QStringLiteral("202406");
const QString kMesPequeno = QStringLiteral("202405");
const QString kEstab = QStringLiteral("1234567");

QString ms(double s) { return QString::number(s * 1000, 'f', 1); }

// `registros` records of the month and instrument, `acoes` actions each,
// numbered from `primeiro`; names drawn so the list must really be ordered.
void gerar(db::Connection &c, const QString &mes, const QString &instrumento, int registros, int acoes, int primeiro)
{
    db::Work work(c);
    // Records as clerks leave them: the patient, the address and the attendance filled.
    db::Statement h(
        c, QStringLiteral("INSERT INTO S_QOX_AD (NU_ATENDIMENTO, DT_COMPETENCIA, CO_QUEX_EXECUTANTE, CO_CNS_PACIENTE, "
                          "CO_CPF_PACIENTE, DT_INICIO, DT_MOVIMENTO, TP_INSTRUMENTO, NM_PACIENTE, FL_ERRO, NM_MAE, "
                          "NM_RESPONSAVEL, DS_LOGRADOURO, NO_LOGRADOURO, DS_COMPLEMENTO, DS_BAIRRO, NO_PRONTUARIO, "
                          "SG_SEXO, DT_NASC, CO_MUNICIPIO, CO_NACIONALIDADE, CO_RACA_COR, CO_CEP, NO_TEL_CEL, "
                          "CO_ORIGEM_PACIENTE, CO_DESTINO_PACIENTE, CO_MOTIVO_SAIDA_PERMANENCIA, "
                          "CO_CARACT_ATENDIMENTO, CO_CID_PRINCIPAL, FL_COB_EST_SAUDE_FAMILIA, DT_REGISTRO, "
                          "FL_SITUACAO_RUA, FL_USUARIO_DROGA, CO_CDN_IT_LOGRADOURO, DS_EMAIL, DS_SIS_ORIGEM) "
                          "VALUES (:P1, :P2, :P3, :P4, '00000000000', :P5, :P6, :P7, :P8, :P9, "
                          "'MARIA APARECIDA DOS SANTOS', 'JOSE CARLOS DOS SANTOS', 'RUA DAS FLORES DO CAMPO', '1234', "
                          "'APTO 12', 'JARDIM PAULISTA', '123456', 'F', '19500101', '355030', '010', '01', "
                          "'01001000', '11999999999', '01', '00', '21', '01', 'A000', 'N', :P10, 'N', 'N', '081', "
                          "'PACIENTE@EXEMPLO.COM.BR', 'Q')"));
    db::Statement a(
        c, QStringLiteral("INSERT INTO S_QOX_AD_ACOES (NU_ATENDIMENTO, DT_COMPETENCIA, "
                          "CO_QUEX_EXECUTANTE, CO_CNS_PACIENTE, CO_CPF_PACIENTE, DT_INICIO, "
                          "TP_INSTRUMENTO, CO_ACAO, DT_REALIZACAO, NO_QUANTIDADE, CO_CNS_MEDICO, CO_CBO, "
                          "FL_ERRO) VALUES (:P1, :P2, :P3, :P4, '00000000000', :P5, :P6, '0301050074', :P7, '1', "
                          "'123456789010000', '225125', 'N')"));
    quint32 semente = quint32(primeiro) * 2654435761u + 1;
    for (int i = 0; i < registros; ++i) {
        const QString numero = QString::number(primeiro + i);
        const QString cns = CnsDeTeste(primeiro + i);
        const QString inicio = mes + QStringLiteral("01");
        semente = semente * 1103515245u + 12345u;
        const QString nome = QStringLiteral("PACIENTE %1 DA SILVA").arg(semente % 1000000u, 6, 10, QLatin1Char('0'));
        h.bindAt(0, numero)
            .bindAt(1, mes)
            .bindAt(2, kEstab)
            .bindAt(3, cns)
            .bindAt(4, inicio)
            .bindAt(5, mes)
            .bindAt(6, instrumento)
            .bindAt(7, nome)
            .bindAt(8, i % 7 == 0 ? QStringLiteral("S") : QStringLiteral("N"))
            .bindAt(9, mes + QStringLiteral("15"))
            .execute();
        for (int k = 0; k < acoes; ++k)
            a.bindAt(0, numero)
                .bindAt(1, mes)
                .bindAt(2, kEstab)
                .bindAt(3, cns)
                .bindAt(4, inicio)
                .bindAt(5, instrumento)
                .bindAt(6, mes + QStringLiteral("%1").arg(k + 1, 2, 10, QLatin1Char('0')))
                .execute();
    }
    work.commit();
}

qint64 piso(db::Connection &c, const QString &mes)
{
    // The list's columns, its action count included, with nothing of the list around them.
    db::Statement s(
        c, QStringLiteral("SELECT H.NU_ATENDIMENTO, H.DT_COMPETENCIA, H.CO_QUEX_EXECUTANTE, H.CO_CNS_PACIENTE, "
                          "H.CO_CPF_PACIENTE, H.DT_INICIO, H.DT_FIM, H.NM_PACIENTE, H.NM_MAE, H.DS_LOGRADOURO, "
                          "H.NO_LOGRADOURO, H.FL_ERRO, H.TP_INSTRUMENTO, (SELECT COUNT(*) FROM S_QOX_AD_ACOES A "
                          "WHERE A.NU_ATENDIMENTO = H.NU_ATENDIMENTO AND A.DT_COMPETENCIA = H.DT_COMPETENCIA "
                          "AND A.CO_QUEX_EXECUTANTE = H.CO_QUEX_EXECUTANTE AND A.CO_CNS_PACIENTE = H.CO_CNS_PACIENTE "
                          "AND A.DT_INICIO = H.DT_INICIO AND A.TP_INSTRUMENTO = H.TP_INSTRUMENTO) "
                          "FROM S_QOX_AD H WHERE H.DT_COMPETENCIA = :M AND H.TP_INSTRUMENTO = 'AD'"));
    s.bind(QStringLiteral("M"), mes).execute();
    qint64 caracteres = 0;
    while (s.next())
        for (int i = 0; i < s.columnCount(); ++i)
            caracteres += s.isNull(i) ? 0 : s.text(i).size();
    return caracteres;
}

domain::FiltroLista filtro(const QString &mes)
{
    domain::FiltroLista f;
    f.instrumento = QStringLiteral("AD");
    f.competencia = mes;
    return f;
}

struct Tempos {
    double piso = 1e99, lote = 1e99, abertura = 1e99, fim = 1e99;
    qint64 linhas = 0;
};

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const PastaDeTrabalho pasta(app.arguments());
    const int mes = std::max(100, int(50000 * pasta.escala));
    const int pequeno = std::max(10, mes / 10);
    TestHome inst(pasta.base + QStringLiteral("/list"), kMes);
    db::Connection &c = inst.db();
    QElapsedTimer t;
    t.start();
    gerar(c, kMes, QStringLiteral("AD"), mes, 6, 1);
    gerar(c, kMesPequeno, QStringLiteral("AD"), pequeno, 6, 1000000);
    gerar(c, kMes, QStringLiteral("PSI"), 2 * mes, 0, 2000000);
    gerar(c, QStringLiteral("202404"), QStringLiteral("AD"), 2 * mes - pequeno, 0, 3000000);
    linha(QStringLiteral("installation: %1 records in the month, %2 in the small month, %3 others (%4 s)")
              .arg(mes)
              .arg(pequeno)
              .arg(4 * mes - pequeno)
              .arg(seg(t.nsecsElapsed() / 1e9)));
    {
        db::Statement plano(c, domain::TextoConsultaLista(filtro(kMes)));
        linha(QStringLiteral("list plan: ") + plano.plan().simplified());
    }
    c.commit();

    Tempos m;
    QStringList pisos, lotes, aberturas, fins;
    for (int v = 0; v < 5; ++v) {
        t.restart();
        piso(c, kMes);
        const double p = t.nsecsElapsed() / 1e9;
        c.commit();

        t.restart();
        {
            domain::CursorLista cursor(c, filtro(kMes));
            cursor.ler(100);
        }
        const double l = t.nsecsElapsed() / 1e9;
        c.commit();

        t.restart();
        {
            domain::ContarAtendimentos(c, filtro(kMes));
            domain::CursorLista cursor(c, filtro(kMes));
            cursor.ler(100);
        }
        const double a = t.nsecsElapsed() / 1e9;
        c.commit();

        t.restart();
        qint64 linhas = 0;
        {
            domain::CursorLista cursor(c, filtro(kMes));
            for (QList<domain::LinhaLista> lote = cursor.ler(100); !lote.isEmpty(); lote = cursor.ler(100))
                linhas += lote.size();
        }
        const double f = t.nsecsElapsed() / 1e9;
        c.commit();
        m.linhas = linhas;
        m.piso = std::min(m.piso, p);
        m.lote = std::min(m.lote, l);
        m.abertura = std::min(m.abertura, a);
        m.fim = std::min(m.fim, f);
        pisos << ms(p);
        lotes << ms(l);
        aberturas << ms(a);
        fins << ms(f);
    }
    linha(QStringLiteral("  floor %1 ms; first batch %2 ms; opening with the count %3 ms; to the end (%4 rows) %5 ms")
              .arg(pisos.join(QStringLiteral(", ")), lotes.join(QStringLiteral(", ")),
                   aberturas.join(QStringLiteral(", ")))
              .arg(m.linhas)
              .arg(fins.join(QStringLiteral(", "))));
    linha(QStringLiteral("first batch: %1 of the floor (goal <= 0.1)").arg(razao(m.lote, m.piso), 0, 'f', 3));
    objetivo(m.lote <= 0.1 * m.piso, QStringLiteral("first batch too slow"));
    linha(QStringLiteral("opening with the count: %1 of the floor (goal <= 0.5)")
              .arg(razao(m.abertura, m.piso), 0, 'f', 3));
    objetivo(m.abertura <= 0.5 * m.piso, QStringLiteral("opening too slow"));
    linha(QStringLiteral("scrolling to the end: %1 of the floor (goal <= 1.5)").arg(razao(m.fim, m.piso), 0, 'f', 3));
    objetivo(m.fim <= 1.5 * m.piso, QStringLiteral("scrolling too slow"));

    // The memory an open list holds after its first page.
    auto memoria = [&](const QString &competencia) {
        c.commit();
        const qint64 antes = bench::statusKb("VmRSS");
        domain::CursorLista cursor(c, filtro(competencia));
        const QList<domain::LinhaLista> pagina = cursor.ler(100);
        const qint64 depois = bench::statusKb("VmRSS");
        return std::pair{depois - antes, pagina.size()};
    };
    memoria(kMesPequeno);  // warm: the statement's first preparation
    memoria(kMes);
    const auto [kbPequeno, linhasPequeno] = memoria(kMesPequeno);
    const auto [kbGrande, linhasGrande] = memoria(kMes);
    linha(QStringLiteral("memory after the first page (%1 rows): %2 KiB with %3 records, %4 KiB with %5 (goal: within "
                         "1024 KiB)")
              .arg(linhasGrande)
              .arg(kbPequeno)
              .arg(pequeno)
              .arg(kbGrande)
              .arg(mes));
    Q_UNUSED(linhasPequeno);
    objetivo(std::abs(kbGrande - kbPequeno) <= 1024, QStringLiteral("the list's memory grows with the month"));
    return 0;
}
