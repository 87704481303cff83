/*
 * Reads the consistency error rows and lays out their printed report. LinhasErros turns a
 * FiltroErros into one statement with a condition only for each filter given and every value
 * bound. It executes on first use and keeps one row of look-ahead, so temLinhas can tell whether
 * any row exists without taking it from proxima. RelatorioErros builds the page, group and detail
 * bands. Its group key uses the seven columns that lead the statement's ORDER BY, so each care
 * record's errors print under one group header. The two list helpers fill the window's choices
 * from S_QOX_AD.
 */
#include "core/reports/ErrorReport.h"

#include "core/app/Control.h"
#include "core/db/Statement.h"
#include "core/domain/ValueRules.h"

namespace reports {

namespace {

QStringList lista(db::Connection &c, const QString &sql, const QString &movimento)
{
    // Collects the first column of each row, trimmed, in the order the query gives.
    QStringList out;
    db::Statement s(c, sql);
    s.bind(QStringLiteral("CTR_MVM"), movimento);
    s.execute();
    while (s.next())
        out << s.text(0).trimmed();
    return out;
}

// Shown as stored, even when the digits are not a real date.
QString diaMesAno(const QString &anoMesDia)
{
    // Example: "20230115" becomes "15/01/2023", while "2023011" or any other length comes back
    // unchanged.
    if (anoMesDia.size() != 8)
        return anoMesDia;
    return anoMesDia.mid(6, 2) + u'/' + anoMesDia.mid(4, 2) + u'/' + anoMesDia.left(4);
}

}  // namespace

QStringList CompetenciasDoMovimento(db::Connection &c, const QString &movimento)
{
    // "YYYYMM" text sorts in calendar order, so DESC puts the newest month first.
    return lista(c,
                 QStringLiteral("Select distinct DT_COMPETENCIA from S_QOX_AD where DT_MOVIMENTO = :CTR_MVM "
                                "order by DT_COMPETENCIA DESC"),
                 movimento);
}

QStringList EstabelecimentosDoMovimento(db::Connection &c, const QString &movimento)
{
    // Each establishment appears once, in ascending code order.
    return lista(c,
                 QStringLiteral("Select distinct CO_QUEX_EXECUTANTE from S_QOX_AD where DT_MOVIMENTO = :CTR_MVM "
                                "order by CO_QUEX_EXECUTANTE"),
                 movimento);
}

LinhasErros::LinhasErros(db::Connection &c, const FiltroErros &f)
{
    // Only fixed fragments are chosen here; every value is bound.
    QString sql = QStringLiteral("SELECT DT_COMPETENCIA, CO_QUEX, CO_CNS_PACIENTE, CO_CPF_PACIENTE, DT_INICIO, "
                                 "TP_INSTRUMENTO, NU_ATENDIMENTO, CO_ERRO, DS_DESCRICAO FROM S_ERROS_QOX_AD "
                                 "WHERE CO_ERRO <> ''");
    // Parameters are collected in the order their conditions are added, and each name is used
    // once.
    QList<db::Param> valores;
    if (!f.competencia.isEmpty()) {
        sql += QStringLiteral(" AND DT_COMPETENCIA = :CMP");
        valores << db::Param(QStringLiteral("CMP"), f.competencia);
    }
    if (!f.quex.isEmpty()) {
        sql += QStringLiteral(" AND CO_QUEX = :QUEX");
        valores << db::Param(QStringLiteral("QUEX"), f.quex);
    }
    if (!f.movimento.isEmpty()) {
        sql += QStringLiteral(" AND DT_MOVIMENTO = :MVM");
        valores << db::Param(QStringLiteral("MVM"), f.movimento);
    }
    if (!f.paciente.isEmpty()) {
        // A CPF patient is found by the CPF. A value too long for a column
        // cannot be in it, and zeros are the other document's filler, never a
        // patient's.
        const bool zeros = f.paciente.count(u'0') == f.paciente.size();
        sql += QStringLiteral(" AND (CO_CNS_PACIENTE = :CNS OR CO_CPF_PACIENTE = :CPF)");
        valores << db::Param(QStringLiteral("CNS"),
                             f.paciente.size() <= 15 && !zeros ? db::Value(f.paciente) : db::Value())
                << db::Param(QStringLiteral("CPF"),
                             f.paciente.size() <= 11 && !zeros ? db::Value(f.paciente) : db::Value());
    }
    if (f.registros != FiltroErros::Registros::Todos) {
        sql += QStringLiteral(" AND FL_ORIGEM = :ORIGEM");
        valores << db::Param(QStringLiteral("ORIGEM"), f.registros == FiltroErros::Registros::Importados
                                                           ? QStringLiteral("I")
                                                           : QStringLiteral("C"));
    }
    if (!f.admissaoDe.isEmpty()) {
        // Dates are compared as "YYYYMMDD" text, whose order is the calendar's, and both bounds
        // are inclusive.
        sql += QStringLiteral(" AND DT_INICIO >= :DE");
        valores << db::Param(QStringLiteral("DE"), f.admissaoDe);
    }
    if (!f.admissaoAte.isEmpty()) {
        sql += QStringLiteral(" AND DT_INICIO <= :ATE");
        valores << db::Param(QStringLiteral("ATE"), f.admissaoAte);
    }
    // One group per care record (patients known by CPF share the zero CNS),
    // its rows by code.
    sql += QStringLiteral(" ORDER BY DT_COMPETENCIA, CO_QUEX, CO_CNS_PACIENTE, CO_CPF_PACIENTE, DT_INICIO, "
                          "TP_INSTRUMENTO, NU_ATENDIMENTO, CO_ERRO");
    // The statement is prepared and bound here but only executed by the first temLinhas or
    // proxima.
    m_s = std::make_unique<db::Statement>(c, sql);
    m_s->bind(valores);
}

// Defined here, where db::Statement is a complete type, because the unique_ptr member must delete
// it and the header only declares the type.
LinhasErros::~LinhasErros() = default;

void LinhasErros::abrir()
{
    // Runs once; later calls leave the cursor where it stands.
    if (m_aberto)
        return;
    m_s->execute();
    m_aberto = true;
    // One row is read ahead, and m_pendente records whether it exists.
    m_pendente = m_s->next();
}

bool LinhasErros::temLinhas()
{
    abrir();
    // Calling this any number of times, before or between proxima calls, consumes no row.
    return m_pendente;
}

bool LinhasErros::proxima(Linha &linha)
{
    abrir();
    if (!m_pendente)
        return false;
    // Every row is level 0. Its nine values follow the ColunaErro order, and only the description
    // is trimmed.
    linha.nivel = 0;
    linha.valores.resize(9);
    linha.valores[ErroCompetencia] = m_s->text(0);
    linha.valores[ErroQuex] = m_s->text(1);
    linha.valores[ErroCns] = m_s->text(2);
    linha.valores[ErroCpf] = m_s->text(3);
    linha.valores[ErroInicio] = m_s->text(4);
    linha.valores[ErroInstrumento] = m_s->text(5);
    linha.valores[ErroNumero] = m_s->text(6);
    linha.valores[ErroCodigo] = m_s->text(7);
    linha.valores[ErroDescricao] = m_s->text(8).trimmed();
    // The next row is fetched after linha is filled, which keeps the look-ahead. A false here
    // makes the following call return false.
    m_pendente = m_s->next();
    return true;
}

CabecalhoErros LerCabecalhoErros(db::Connection &c, const QString &movimento)
{
    const app::Controle ctr = app::LerControle(c);
    // The control record's fields are trimmed; movimento is passed through as given.
    return {ctr.nome.trimmed(), ctr.cgc.trimmed(), ctr.sigla.trimmed(), movimento};
}

QString PacienteDoErro(const QString &cns, const QString &cpf)
{
    const QString t = cns.trimmed();
    // Example: CNS "000000000000000" with CPF "12345678901" gives the CPF, and an empty CNS also
    // falls back to it. With a blank CPF the trimmed CNS is kept, even when it is all zeros.
    const bool zeros = !t.isEmpty() && t.count(u'0') == t.size();
    return (zeros || t.isEmpty()) && !cpf.trimmed().isEmpty() ? cpf.trimmed() : t;
}

Relatorio RelatorioErros(const CabecalhoErros &cab)
{
    Relatorio r;
    r.titulo = QStringLiteral("Relatório de Erros de Consistência");
    r.papel = QPageSize::Letter;
    r.orientacao = QPageLayout::Portrait;
    r.margensMm = QMarginsF(10, 10, 10, 10);
    // The printable width is the Letter width in millimetres minus the two 10 mm margins, about
    // 195.9 mm. Right-aligned and full-width elements are placed from it.
    const double largura = QPageSize(QPageSize::Letter).size(QPageSize::Millimeter).width() - 20;

    Banda &ph = r.cabecalhoPagina;
    ph.alturaMm = 39;
    // Coordinates are millimetres from the band's top left. The 39 mm hold the program lines, the
    // page number, the title, the manager's data, and the column captions between two rules.
    ph.elementos << Rotulo(0, 0, 120, 4, QString::fromUtf8(kSistemaSaude))
                 << Rotulo(0, 4, 120, 4, QString::fromUtf8(kMinisterio))
                 << Rotulo(0, 8, 120, 4, QString::fromUtf8(kNomePrograma))
                 << Campo(
                        largura - 40, 0, 40, 4,
                        [](const Contexto &c) { return QStringLiteral("Página : %1").arg(c.pagina); }, Papel::Rotulo,
                        Qt::AlignRight | Qt::AlignVCenter)
                 << Rotulo(0, 13, largura, 7, r.titulo, Papel::Titulo, Qt::AlignHCenter | Qt::AlignVCenter)
                 << Rotulo(0, 22, 16, 4, QStringLiteral("Nome:")) << Rotulo(16, 22, 110, 4, cab.nome, Papel::Texto)
                 << Rotulo(130, 22, 12, 4, QStringLiteral("Sigla:"))
                 << Rotulo(142, 22, largura - 142, 4, cab.sigla, Papel::Texto)
                 << Rotulo(0, 26, 16, 4, QStringLiteral("C.N.P.J.:")) << Rotulo(16, 26, 60, 4, cab.cnpj, Papel::Texto)
                 << Rotulo(100, 26, 36, 4, QStringLiteral("Mês/Ano Apresentação:"))
                 << Rotulo(136, 26, 30, 4, domain::FormatarCompetencia(cab.movimento), Papel::Texto)
                 << Regua(0, 31.5, largura) << Rotulo(0, 33, 36, 4, QStringLiteral("Mês/Ano Atendimento"))
                 << Rotulo(38, 33, 28, 4, QStringLiteral("QUEX Executante"))
                 << Rotulo(68, 33, 34, 4, QStringLiteral("CNS do Paciente"))
                 << Rotulo(104, 33, 28, 4, QStringLiteral("Data de Admissão"))
                 << Rotulo(134, 33, 20, 4, QStringLiteral("Equipe")) << Regua(0, 38, largura);

    r.chaveGrupo = [](const Linha &l) {
        // A new group starts whenever any of the seven values changes. They lead the statement's
        // ORDER BY, so a record's rows arrive together.
        return QStringList{l[ErroCompetencia], l[ErroQuex],        l[ErroCns],   l[ErroCpf],
                           l[ErroInicio],      l[ErroInstrumento], l[ErroNumero]}
            .join(u'|');
    };
    Banda &gh = r.cabecalhoGrupo;
    // The group header shows the record's month, establishment, patient and start date between two
    // rules. Instrument and number only take part in the key.
    gh.alturaMm = 7.5;
    gh.elementos << Regua(0, 0.75, largura)
                 << Campo(
                        0, 1.75, 36, 4,
                        [](const Contexto &c) { return domain::FormatarCompetencia((*c.linha)[ErroCompetencia]); },
                        Papel::TextoNegrito)
                 << Coluna(38, 1.75, 28, 4, ErroQuex, Papel::TextoNegrito)
                 << Campo(
                        68, 1.75, 34, 4,
                        [](const Contexto &c) { return PacienteDoErro((*c.linha)[ErroCns], (*c.linha)[ErroCpf]); },
                        Papel::TextoNegrito)
                 << Campo(
                        104, 1.75, 28, 4, [](const Contexto &c) { return diaMesAno((*c.linha)[ErroInicio]); },
                        Papel::TextoNegrito)
                 << Regua(0, 6.75, largura);

    Banda &d = r.detalhe;
    d.alturaMm = 4.5;
    // Each error shows its code, top-aligned, beside its description, which TextoQuebrado wraps
    // within the rest of the width.
    d.elementos << Coluna(4, 0.25, 12, 4, ErroCodigo, Papel::Texto, Qt::AlignLeft | Qt::AlignTop)
                << TextoQuebrado(
                       18, 0.25, largura - 18, 4, [](const Contexto &c) { return (*c.linha)[ErroDescricao]; },
                       Papel::Texto);
    return r;
}

}  // namespace reports
