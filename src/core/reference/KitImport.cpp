/*
 * Replaces reference tables in the database from a folder of DBF files, in two phases. First,
 * every file in the fixed table list is found ignoring case, opened and checked for its key
 * fields, and the procedure file's months are checked against the processing month. Any refusal
 * there returns a message before anything is written. Then, inside one db::Work committed only
 * after the last table, each table's rows are marked, each record is converted, checked against
 * the catalog width and upserted with the mark cleared, and rows still marked are deleted.
 */
#include "core/reference/KitImport.h"

#include "core/app/Control.h"
#include "core/base/IniFile.h"
#include "core/base/Win1252.h"
#include "core/db/Statement.h"
#include "core/domain/ValueRules.h"
#include "core/reference/DbfReader.h"

#include <QDir>
#include <QHash>
#include <cmath>
#include <functional>
#include <memory>

namespace reference {
namespace {

// How a DBF field's text becomes the bound value; converter applies it.
enum class Conversao {
    ComoLido,        // as read, untrimmed
    Aparado,         // trimmed
    Limpo,           // special characters cleaned, then trimmed
    Indicador,       // one character, else "N"
    Inteiro,         // whole number, blank or unreadable 0
    Dinheiro,        // money, blank or unreadable 0
    InicioValidade,  // CID validity start; blank gives 200001
    FimValidade,     // CID validity end; blank gives 999999
};

struct Mapeamento {
    const char *campo;   // field of the DBF file
    const char *coluna;  // column of the table
    Conversao conversao = Conversao::ComoLido;
    int limite = 0;  // descriptive text cut to the column's width
};

// One DBF file and the table it refreshes. Column order is both the bind order and the order
// textoChave indexes.
struct TabelaKit {
    const char *arquivo;
    const char *tabela;
    const char *titulo;
    // Column set to '*' before a table loads and back to ' ' by each upsert.
    const char *marca;
    QList<Mapeamento> colunas;
    QStringList chave;                                       // key columns
    const char *competencia;                                 // field filtered to M-3..M, or nullptr
    std::function<QString(const QStringList &)> textoChave;  // from the mapped values, in column order
};

// Joins the values at the given positions; v.value gives empty text for a position past the list.
// Example: {"201501","A","B"} with {0,1} and " " gives "201501 A".
QString juntar(const QStringList &v, std::initializer_list<int> idx, const QString &sep)
{
    QStringList out;
    for (int i : idx)
        out << v.value(i);
    return out.join(sep);
}

// The import order. The first entry must stay S_PA.DBF, because ImportarKit reads arquivos[0] as
// the procedure file for the month check.
const QList<TabelaKit> &tabelas()
{
    using C = Conversao;
    static const QList<TabelaKit> t = {
        // clang-format off
        {"S_PA.DBF", "S_PA", "Procedimentos", "PA_AUX",
         {{"PA_CMP", "PA_CMP"}, {"PA_ID", "PA_ID"}, {"PA_DV", "PA_DV"}, {"PA_DC", "PA_DC", C::Aparado, 60},
          {"PA_RUB", "PA_RUB"}, {"PA_CPX", "PA_CPX"}, {"PA_CTF", "PA_CTF"}, {"PA_TPCC", "PA_TPCC"},
          {"PA_DOC", "PA_DOC"}, {"PA_SEXO", "PA_SEXO"}, {"PA_LAUDO", "PA_LAUDO"}, {"PA_PRINC", "PA_PRINC"},
          {"PA_SECUN", "PA_SECUN"}, {"PA_IDEQIV", "PA_IDEQIV"}, {"PA_CNSPCN", "PA_CNSPCN"},
          {"PA_CCMANAL", "PA_CCMANAL"}, {"PA_JAVUONT", "PA_JAVUONT"}, {"PA_EXIGCBO", "PA_EXIGCBO"},
          {"PA_DERVO", "PA_DERVO", C::Indicador}, {"PA_ELETIVA", "PA_ELETIVA", C::Indicador},
          {"PA_PROCCEO", "PA_PROCCEO", C::Indicador}, {"PA_EXIGAUT", "PA_EXIGE_AUTORIZACAO"},
          {"PA_TOTAL", "PA_TOTAL", C::Dinheiro}, {"PA_IDADEMX", "PA_IDADEMX", C::Inteiro},
          {"PA_IDADEMN", "PA_IDADEMN", C::Inteiro}, {"PA_QTDMAX", "PA_QTDMAX", C::Inteiro}},
         {"PA_CMP", "PA_ID"}, "PA_CMP",
         // clang-format on
         [](const QStringList &v) { return u'(' + v[0] + QStringLiteral(") ") + v[1] + u'-' + v[2]; }},
        // clang-format off
        {"S_PAPA.DBF", "S_PAPA", "Relação de Procedimentos Princ. X Secun.", "PAPA_AUX",
         {{"PAPA_CMP", "PAPA_CMP"}, {"PAPA_TRAT", "PAPA_TRAT"}, {"PAPA_PRINC", "PAPA_PRINC"},
          {"PAPA_SECUN", "PAPA_SECUN"}, {"PAPA_QTMAX", "PAPA_QTMAX"}},
         {"PAPA_CMP", "PAPA_TRAT", "PAPA_PRINC", "PAPA_SECUN"}, "PAPA_CMP",
         [](const QStringList &v) { return juntar(v, {0, 1, 2, 3}, QStringLiteral(" ")); }},
        {"S_PACBO.DBF", "S_PACBO", "Procedimento x CBO", "PACBO_AUX",
         // clang-format on
         {{"PACBO_CMP", "PACBO_CMP"}, {"PACBO_PA", "PACBO_PA"}, {"PACBO_CBO", "PACBO_CBO"}},
         {"PACBO_CMP", "PACBO_PA", "PACBO_CBO"},
         "PACBO_CMP",
         [](const QStringList &v) { return v[1] + u'-' + v[2]; }},
        {"S_CDN.DBF",
         "S_CDN",
         "Descrição - CDN",
         "CDN_AUX",
         {{"CDN_TB", "CDN_TB"}, {"CDN_IT", "CDN_IT"}, {"CDN_DSCR", "CDN_DSCR", C::Limpo, 40}},
         // clang-format off
         {"CDN_TB", "CDN_IT"}, nullptr, [](const QStringList &v) { return v[0] + u'-' + v[1]; }},
        {"S_PACID.DBF", "S_PACID", "Relação de CID x Procedimentos", "PACID_AUX",
         {{"PACID_CMP", "PACID_CMP"}, {"PACID_PA", "PACID_PA"}, {"PACID_CID", "PACID_CID"},
          // clang-format on
          {"PACID_PRIN", "PACID_PRIN"}},
         // clang-format off
         {"PACID_CMP", "PACID_PA", "PACID_CID", "PACID_PRIN"}, "PACID_CMP",
         [](const QStringList &v) { return juntar(v, {0, 1, 2}, QStringLiteral(" ")); }},
        {"CADMUN.DBF", "CADMUN", "Cadastro de Municipios", "AUX",
         {{"CODUF", "CODUF"}, {"CODMUNIC", "CODMUNIC"}, {"CONDIC", "CONDIC"}, {"DTHABIL", "DTHABIL"},
          // clang-format on
          {"NOME", "NOME", C::Aparado, 40}},
         // clang-format off
         {"CODUF", "CODMUNIC"}, nullptr, [](const QStringList &v) { return v[0] + v[1]; }},
        {"S_CID.DBF", "S_CID", "Cadastro de CID", "CID_AUX",
         {{"CD_COD", "CD_COD"}, {"OPC", "OPC"}, {"CAT", "CAT"}, {"SUBCAT", "SUBCAT"},
          {"CD_DESCR", "CD_DESCR", C::Aparado, 50}, {"RESTRSEXO", "RESTRSEXO"}, {"CAMPOS_RAD", "CAMPOS_RAD"},
          {"ESTADIO", "ESTADIO"}, {"REPETE_RAD", "REPETE_RAD"}, {"CMP_INI", "CMP_INI", C::InicioValidade},
          // clang-format on
          {"CMP_FIM", "CMP_FIM", C::FimValidade}},
         // clang-format off
         {"CD_COD", "CMP_INI", "CMP_FIM"}, nullptr, [](const QStringList &v) { return v[0]; }},
        {"S_PASRV.DBF", "S_PASRV", "Relação de Procedimentos X Serviços.", "PASRV_AUX",
         {{"PASRV_CMP", "PASRV_CMP"}, {"PASRV_PA", "PASRV_PA"}, {"PASRV_SRV", "PASRV_SRV"},
          {"PASRV_CSF", "PASRV_CSF"}},
         {"PASRV_CMP", "PASRV_PA", "PASRV_SRV", "PASRV_CSF"}, "PASRV_CMP",
         // clang-format on
         [](const QStringList &v) {
             // Progress text: the first value goes through FormatarCompetencia and the other three
             // are joined by blanks.
             return domain::FormatarCompetencia(v[0]) + u' ' + juntar(v, {1, 2, 3}, QStringLiteral(" "));
         }},
    };
    return t;
}

db::Value converter(const QString &lido, Conversao conversao, int limite)
{
    // Trimmed once for the conversions that need it; ComoLido keeps the DBF's padding.
    const QString aparado = lido.trimmed();
    switch (conversao) {
    case Conversao::ComoLido: return lido;
    case Conversao::Aparado: return limite > 0 ? aparado.left(limite) : aparado;
    case Conversao::Limpo: {
        const QString limpo = domain::RemoverCaracteresEspeciais(lido).trimmed();
        return limite > 0 ? limpo.left(limite) : limpo;
    }
    // Example: " S " gives "S"; blank or "SN" gives "N".
    case Conversao::Indicador: return aparado.size() == 1 ? aparado : QStringLiteral("N");
    case Conversao::Inteiro: {
        bool ok = false;
        // toLongLong fails on blank or non-numeric text, so "" and "12a" both give 0, while " 12 "
        // gives 12.
        const qint64 v = aparado.toLongLong(&ok);
        return ok ? v : qint64(0);
    }
    case Conversao::Dinheiro: return aparado.isEmpty() ? 0.0 : domain::ConverterValorMonetario(aparado);
    case Conversao::InicioValidade:
        // Only six digits pass; blank, "2008" or "20080A" falls back to the default.
        return aparado.size() == 6 && domain::SomenteDigitos(aparado) ? aparado : QStringLiteral("200001");
    case Conversao::FimValidade:
        return aparado.size() == 6 && domain::SomenteDigitos(aparado) ? aparado : QStringLiteral("999999");
    }
    // Reached only for a value outside the listed conversions.
    return lido;
}

QString caminhoNaPasta(const QString &pasta, const QString &nome)
{
    QString p = pasta;
    // Trailing separators are dropped but a lone "/" is kept. The result is used only to name a
    // missing file in the message.
    while (p.size() > 1 && (p.endsWith(u'/') || p.endsWith(u'\\')))
        p.chop(1);
    return p + u'/' + nome;
}

// Thrown inside ImportarKit for anything that refuses the kit; caught there and turned into the
// result's message.
struct Recusa {
    QString mensagem;
};

// What a column of the reference table can hold, from the catalog.
struct Largura {
    int caracteres = 0;  // CHAR/VARCHAR length; 0 for other types
    double maximo = 0;   // largest magnitude of a numeric column; 0 when not numeric
};

// Reads the Firebird catalog for the table's columns and trims the blank-padded names. Example:
// NUMERIC(5,2) stores scale -2, so escala is 2 and maximo is 10^(5-2) = 1000. Without a precision,
// the type's own limit is used.
QHash<QString, Largura> largurasDaTabela(db::Connection &c, const char *tabela)
{
    QHash<QString, Largura> out;
    db::Statement s(
        c, QStringLiteral("SELECT R.RDB$FIELD_NAME, F.RDB$FIELD_TYPE, F.RDB$CHARACTER_LENGTH, F.RDB$FIELD_PRECISION, "
                          "F.RDB$FIELD_SCALE FROM RDB$RELATION_FIELDS R JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = "
                          "R.RDB$FIELD_SOURCE WHERE R.RDB$RELATION_NAME = :vTABELA"));
    s.bind(QStringLiteral("vTABELA"), QString::fromLatin1(tabela)).execute();
    while (s.next()) {
        Largura l;
        const qint64 tipo = s.integer(1);
        if (tipo == 14 || tipo == 37) {  // CHAR, VARCHAR
            l.caracteres = int(s.integer(2));
        } else if (tipo == 7 || tipo == 8 || tipo == 16) {  // SMALLINT, INTEGER, BIGINT/NUMERIC
            const int precisao = s.isNull(3) ? 0 : int(s.integer(3));
            const int escala = s.isNull(4) ? 0 : int(-s.integer(4));
            if (precisao > 0)
                l.maximo = std::pow(10.0, precisao - escala);
            else
                l.maximo = tipo == 7 ? 32767.0 : tipo == 8 ? 2147483647.0 : 9.2e18;
        }
        out.insert(s.text(0).trimmed(), l);
    }
    return out;
}

// A value the column cannot hold, or a key with control bytes in it, refuses
// the whole kit naming the file, the record and the field, before anything is
// bound: a key with NUL bytes would be stored, a value too wide would fail as
// a database error.
void conferirValor(const db::Value &valor, const QString &lido, const Largura &largura, bool chave,
                   const QString &arquivo, int registro, const char *campo)
{
    // Each refusal throws, so the first failing check ends the whole kit import.
    auto recusar = [&](const QString &porque) {
        throw Recusa{QStringLiteral("Arquivo %1, registro %2, campo %3: %4. Nada foi importado.")
                         .arg(arquivo)
                         .arg(registro)
                         .arg(QLatin1String(campo), porque)};
    };
    // Checked on the text as read, before conversion.
    if (chave)
        for (QChar ch : lido)
            if (ch.unicode() < 0x20 || ch.unicode() == 0x7f)
                recusar(QStringLiteral("caractere de controle na chave"));
    // Trailing blanks are the DBF's padding: the column drops them.
    if (const QString *t = std::get_if<QString>(&valor); t && largura.caracteres > 0 && t->size() > largura.caracteres
                                                         && domain::SemBrancosFinais(*t).size() > largura.caracteres)
        recusar(QStringLiteral("valor com mais de %1 caracteres").arg(largura.caracteres));
    // Example for the text check above: a CHAR(4) column accepts "AB      " (8 characters, 2
    // without padding) but refuses "ABCDE". Text values leave numero at 0, so only qint64 and
    // double values meet the range check.
    double numero = 0;
    if (const qint64 *i = std::get_if<qint64>(&valor))
        numero = double(*i);
    else if (const double *d = std::get_if<double>(&valor))
        numero = *d;
    // The bound is exclusive: with maximo 1000, 999.99 passes but 1000 or -1000 is refused.
    // Columns with no numeric maximum skip the check.
    if (largura.maximo > 0 && std::abs(numero) >= largura.maximo)
        recusar(QStringLiteral("valor fora do intervalo da coluna"));
}

}  // namespace

const QStringList &ArquivosDoKit()
{
    // Built once, in the order of the table list.
    static const QStringList nomes = [] {
        QStringList n;
        for (const TabelaKit &t : tabelas())
            n << QString::fromLatin1(t.arquivo);
        return n;
    }();
    return nomes;
}

QString LocalizarArquivo(const QString &pasta, const QString &nome)
{
    const QDir dir(pasta);
    // The first entry whose name matches ignoring case wins, and the path keeps the name as it is
    // on disk. The result is empty when nothing matches.
    for (const QString &f : dir.entryList(QDir::Files))
        if (f.compare(nome, Qt::CaseInsensitive) == 0)
            return dir.filePath(f);
    return {};
}

QStringList ListarArquivosKit(const QString &pasta)
{
    QStringList out;
    // Only s_*.dbf names, sorted ignoring case; CADMUN.DBF does not match the prefix.
    for (const QString &f : QDir(pasta).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase))
        if (f.startsWith(QLatin1String("s_"), Qt::CaseInsensitive)
            && f.endsWith(QLatin1String(".dbf"), Qt::CaseInsensitive))
            out << f;
    return out;
}

QString LerPastaKit(const QString &home)
{
    // Section XUF, key KIT of QOX.INI in the home folder, with home passed as the fallback.
    return base::IniFile(home + QStringLiteral("/QOX.INI")).value(QStringLiteral("XUF"), QStringLiteral("KIT"), home);
}

void GravarPastaKit(const QString &home, const QString &pasta)
{
    base::IniFile ini(home + QStringLiteral("/QOX.INI"));
    ini.setValue(QStringLiteral("XUF"), QStringLiteral("KIT"), pasta);
    ini.save();
}

ResultadoImportacaoKit ImportarKit(db::Connection &c, const QString &pasta, const QString &competenciaMovimento,
                                   base::Progress *progress)
{
    ResultadoImportacaoKit resultado;
    QString mes = competenciaMovimento.trimmed();
    // This literal refuses before any file is touched; an empty month is instead taken from the
    // kit below.
    if (mes == QLatin1String("nao informado")) {
        resultado.mensagem = QStringLiteral("Informe a Competência Atual!");
        return resultado;
    }

    // Every file is found, opened and checked before anything is written.
    const QList<TabelaKit> &lista = tabelas();
    // Opened files are kept one per table, in list order, together with the field index of each
    // mapping, for the writing phase.
    std::vector<std::unique_ptr<ArquivoDBF>> arquivos;
    std::vector<std::vector<int>> indices;
    qint64 total = 0;
    QString inicioJanela;
    try {
        for (const TabelaKit &t : lista) {
            const QString caminho = LocalizarArquivo(pasta, QString::fromLatin1(t.arquivo));
            if (caminho.isEmpty())
                throw Recusa{QStringLiteral("Arquivo ") + caminhoNaPasta(pasta, QString::fromLatin1(t.arquivo))
                             + QStringLiteral(" não encontrado!")};
            auto dbf = std::make_unique<ArquivoDBF>();
            dbf->AbrirDBF(caminho);
            std::vector<int> idx;
            for (const Mapeamento &m : t.colunas)
                idx.push_back(dbf->IndiceCampoDBF(QString::fromLatin1(m.campo)));
            // A key column whose field is absent refuses the kit, except the validity columns,
            // which converter fills with defaults. Other absent fields read as empty through index
            // 0.
            for (const QString &chave : t.chave) {
                for (int i = 0; i < t.colunas.size(); ++i) {
                    const Mapeamento &m = t.colunas[i];
                    const bool padrao =
                        m.conversao == Conversao::InicioValidade || m.conversao == Conversao::FimValidade;
                    if (chave == QLatin1String(m.coluna) && idx[size_t(i)] == 0 && !padrao)
                        throw Recusa{
                            QStringLiteral("Arquivo %1 não contém o campo %2.").arg(caminho, QLatin1String(m.campo))};
                }
            }
            // Every record counts toward progress, including those the month filter will skip.
            total += dbf->registros();
            arquivos.push_back(std::move(dbf));
            indices.push_back(std::move(idx));
        }

        // The kit belongs to the processing month: no procedure of a later
        // month, and some within the four months kept.
        ArquivoDBF &pa = *arquivos[0];
        const int campoCmp = pa.IndiceCampoDBF(QStringLiteral("PA_CMP"));
        if (pa.registros() == 0)
            throw Recusa{QStringLiteral("Arquivo %1 não contém procedimentos.").arg(pa.nome())};
        // Without a given month, the first procedure record's PA_CMP becomes the processing month.
        if (mes.isEmpty()) {
            pa.LerRegistroDBF(1);
            mes = pa.ValorCampoDBF(campoCmp).trimmed();
        }
        // Start of the kept window, three months before mes, following the M-3..M rule.
        inicioJanela = domain::SomarMesesCompetencia(mes, -3);
        bool algumNaJanela = false;
        for (int r = 1; r <= pa.registros(); ++r) {
            pa.LerRegistroDBF(r);
            // Months compare as text, which orders equal-length YYYYMM values. Any procedure after
            // mes refuses the kit, and at least one must fall in the window.
            const QString cmp = pa.ValorCampoDBF(campoCmp);
            if (cmp > mes)
                throw Recusa{QStringLiteral("Competencia de trabalho (") + mes
                             + QStringLiteral(") diferente do Kit do XUF ") + cmp};
            algumNaJanela = algumNaJanela || cmp >= inicioJanela;
        }
        if (!algumNaJanela)
            throw Recusa{QStringLiteral("O KIT não contém procedimentos das competências %1 a %2: nada foi importado.")
                             .arg(domain::FormatarCompetencia(inicioJanela), domain::FormatarCompetencia(mes))};
    } catch (const Recusa &r) {
        resultado.mensagem = r.mensagem;
        return resultado;
    } catch (const DbfError &e) {
        resultado.mensagem = e.message();
        return resultado;
    }

    base::ProgressoLimitado relator(progress);
    relator.total(total);
    qint64 lidos = 0;
    QString arquivoAtual;
    int registroAtual = 0;
    try {
        // All tables are written inside this one unit of work, and commit is reached only after
        // every table has loaded.
        db::Work work(c);
        for (size_t n = 0; n < size_t(lista.size()); ++n) {
            const TabelaKit &t = lista[qsizetype(n)];
            ArquivoDBF &dbf = *arquivos[n];
            const std::vector<int> &idx = indices[n];
            arquivoAtual = dbf.nome();
            const QString titulo = QString::fromUtf8(t.titulo);
            relator.avancar(
                lidos, [&] { return titulo; }, true);

            // Widths are matched to the mappings by column name. A column missing from the catalog
            // gets zero widths, which skip both checks.
            const QHash<QString, Largura> larguras = largurasDaTabela(c, t.tabela);
            std::vector<Largura> largura;
            std::vector<bool> ehChave;
            for (const Mapeamento &m : t.colunas) {
                largura.push_back(larguras.value(QString::fromLatin1(m.coluna)));
                ehChave.push_back(t.chave.contains(QString::fromLatin1(m.coluna)));
            }
            // Mark and sweep: every existing row is marked '*' here and each upserted row gets '
            // '. The DELETE after the loop then removes rows the file no longer has, or that the
            // month filter skipped.
            c.execute(QStringLiteral("UPDATE %1 SET %2 = '*'").arg(QLatin1String(t.tabela), QLatin1String(t.marca)));
            QStringList colunas, marcadores;
            for (const Mapeamento &m : t.colunas) {
                colunas << QString::fromLatin1(m.coluna);
                // Placeholders :p0, :p1, ... follow the mapping order, which bindAt(i) relies on.
                marcadores << QStringLiteral(":p%1").arg(marcadores.size());
            }
            // Example for S_PACBO: UPDATE OR INSERT INTO S_PACBO (PACBO_CMP,PACBO_PA,PACBO_CBO,
            // PACBO_AUX) VALUES (:p0,:p1,:p2, ' ') MATCHING (PACBO_CMP,PACBO_PA,PACBO_CBO).
            db::Statement upsert(c, QStringLiteral("UPDATE OR INSERT INTO %1 (%2, %3) VALUES (%4, ' ') MATCHING (%5)")
                                        .arg(QLatin1String(t.tabela), colunas.join(u','), QLatin1String(t.marca),
                                             marcadores.join(u','), t.chave.join(u',')));
            // Tables with no competence field, or whose DBF lacks it (index 0), load every record.
            int campoJanela = 0;
            if (t.competencia)
                campoJanela = dbf.IndiceCampoDBF(QString::fromLatin1(t.competencia));
            QStringList valores;
            for (int r = 1; r <= dbf.registros(); ++r) {
                registroAtual = r;
                dbf.LerRegistroDBF(r);
                // Counted before the filter, so progress reaches total even when records are
                // skipped.
                ++lidos;
                if (campoJanela) {
                    const QString cmp = dbf.ValorCampoDBF(campoJanela);
                    // A record outside inicioJanela..mes is not loaded, so an existing row for it
                    // stays marked and is deleted.
                    if (cmp < inicioJanela || cmp > mes)
                        continue;
                }
                valores.clear();
                for (int i = 0; i < t.colunas.size(); ++i) {
                    // An absent field (index 0) reads as empty text and is converted like a blank
                    // one.
                    const QString lido = dbf.ValorCampoDBF(idx[size_t(i)]);
                    valores << lido;
                    const db::Value valor = converter(lido, t.colunas[i].conversao, t.colunas[i].limite);
                    // Checked before binding, so a bad value stops the import by naming the file,
                    // record and field instead of surfacing as a database error.
                    conferirValor(valor, lido, largura[size_t(i)], ehChave[size_t(i)], dbf.nome(), r,
                                  t.colunas[i].campo);
                    upsert.bindAt(i, valor);
                }
                upsert.execute();
                relator.avancar(lidos, [&] { return titulo + u'\n' + t.textoChave(valores); });
            }
            c.execute(
                QStringLiteral("DELETE FROM %1 WHERE %2 = '*'").arg(QLatin1String(t.tabela), QLatin1String(t.marca)));
            // Closing frees the block buffer as each table finishes.
            dbf.FecharDBF();
        }
        work.commit();
        QStringList tabelas;
        for (const TabelaKit &t : lista)
            tabelas << QLatin1String(t.tabela);
        // Statistics are refreshed for every table of the list, after the commit.
        db::AtualizarEstatisticas(c, tabelas);
    } catch (const Recusa &r) {
        resultado.mensagem = r.mensagem;
        return resultado;
    } catch (const DbfError &e) {
        resultado.mensagem = e.message();
        return resultado;
    } catch (const db::DbError &e) {
        resultado.situacao = base::Situacao::Falhou;
        resultado.mensagem =
            QStringLiteral("Erro ao importar o arquivo %1, registro %2:\n").arg(arquivoAtual).arg(registroAtual)
            + e.text();
        return resultado;
    } catch (const base::Interrompido &) {
        resultado.mensagem = base::Interrompido::texto();
        return resultado;
    }
    relator.avancar(
        total, [] { return QString(); }, true);
    resultado.situacao = base::Situacao::Concluido;
    resultado.mensagem = QStringLiteral("Importação Concluida!");
    // Counts every record read, including those outside the window.
    resultado.registros = lidos;
    resultado.versaoKit = app::ObterVersaoTabelas(c);
    return resultado;
}

}  // namespace reference
