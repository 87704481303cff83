/*
 * Creates and upgrades the database schema over DmPrincipal's connection. CriarEstrutura builds a
 * new database and seeds its configuration, master operator and rights catalogue.
 * ReestruturarBanco makes column, table and index repairs that do nothing when already applied.
 * AtualizarBancoDeDados reads the stored version and runs, in ascending order, every
 * AtualizarVersao step above it. Most steps check the catalog before changing anything and commit
 * as they go, and each step that finishes records its version in S_CTR.CTR_TAB through
 * gravarVersao, so a run that stops part-way resumes at the first unrecorded step.
 */
#include "core/app/Schema.h"

#include "core/app/Control.h"
#include "core/app/DataModule.h"
#include "core/app/Operators.h"
#include "core/app/SchemaDdl.h"
#include "core/db/Statement.h"
#include "core/domain/CareRecordKey.h"
#include "core/domain/ValueRules.h"

#include <algorithm>

namespace app {
namespace {

// Shown while an index on S_FXJAVU is dropped or built.
const QString kAguarde = QStringLiteral("Aguarde, atualizando indice ...");

// One APLICAC row as CriarEstrutura inserts it; ListarAplicacoes later reads these rows back
// trimmed, with TUDO left out.
struct AplicacRow {
    const char *modulo, *rotina, *funcao, *descricao;
};

// The grantable rights; a blank part is stored as a single space.
constexpr AplicacRow kAplicac[] = {
    {"TUDO", " ", " ", "Todas as Opcoes do Sistema"},
    {"APA", " ", " ", "JAVU"},
    {"APA", "CAD", " ", "Producao de JAVU"},
    {"REL", " ", " ", "Relatorios"},
    {"REL", "ESP", " ", "Espelho das JAVUs"},
    {"EXP", " ", " ", "Exportacao"},
    {"EXP", "APA", " ", "Exportacao JAVU para o XUF/JYV"},
    {"IMP", " ", " ", "Importacao"},
    {"IMP", "REM", " ", "Importacao de Remessa"},
    {"IMP", "AUT", " ", "Importacao do modulo autorizador"},
    {"OPE", " ", " ", "Operacao"},
    {"OPE", "GES", " ", "Perfil do usuario"},
    {"OPE", "USU", " ", "Usuarios"},
    {"OPE", "SEN", " ", "Alterar senha"},
    {"OPE", "CMP", " ", "Alterar competencia"},
    {"OPE", "XUF", " ", "Importar tabelas nacionais do XUF"},
    {"OPE", "BKP", " ", "Backup/Restore da base"},
    {"OPE", "BCO", " ", "Banco de dados"},
    {"OPE", "CON", " ", "Consistencia"},
};

// Inserts the four services with flag N; called for a new database and when ReestruturarBanco
// creates a missing S_CONFIG.
void seedConfig(db::Connection &c)
{
    db::Statement ins(c, QStringLiteral("INSERT INTO S_CONFIG (SERVICO, FLAG) VALUES (:vSERVICO, :vFLAG)"));
    for (const char *servico : {"AD", "PSI", "COR_AD", "COR_PSI"})
        ins.bind({{QStringLiteral("vSERVICO"), servico}, {QStringLiteral("vFLAG"), "N"}}).execute();
}

}  // namespace

// m_progress may be null; ReestruturarBanco sets its text only when it is not.
Schema::Schema(DmPrincipal &dm, base::Progress *progress) : m_dm(dm), m_progress(progress) {}

void Schema::CriarEstrutura(const std::optional<QString> &competenciaInicial)
{
    db::Connection &c = m_dm.connection();
    // The DDL is committed in its own transaction before the Work that fills the new tables.
    c.startTransaction();
    for (const QString &sql : ddl::criacao())
        c.execute(sql);
    c.commit();

    db::Work work(c);
    seedConfig(c);
    // The master's first password is stored scrambled, not hashed; ConferirSenha accepts that
    // form, and the first good login rewrites it as a hash.
    c.execute(
        QStringLiteral("INSERT INTO SYSUAF (USERNAME, SENHA) VALUES (:vUSERNAME, :vSENHA)"),
        {{QStringLiteral("vUSERNAME"), kUsuarioMestre}, {QStringLiteral("vSENHA"), CifrarSenha(SenhaMestreInicial())}});
    // The master holds TUDO, with blank routine and function stored as single spaces.
    c.execute(
        QStringLiteral("INSERT INTO ACESSO (USERNAME, MODULO, ROTINA, FUNCAO) VALUES (:vUSERNAME, 'TUDO', ' ', ' ')"),
        {{QStringLiteral("vUSERNAME"), kUsuarioMestre}});
    db::Statement aplicac(c, QStringLiteral("INSERT INTO APLICAC (MODULO, ROTINA, FUNCAO, DESCRICAO) "
                                            "VALUES (:vMODULO, :vROTINA, :vFUNCAO, :vDESCRICAO)"));
    for (const AplicacRow &r : kAplicac)
        aplicac
            .bind({{QStringLiteral("vMODULO"), r.modulo},
                   {QStringLiteral("vROTINA"), r.rotina},
                   {QStringLiteral("vFUNCAO"), r.funcao},
                   {QStringLiteral("vDESCRICAO"), r.descricao}})
            .execute();
    // The control row is inserted only for a non-empty month; without it, gravarVersao inserts one
    // later.
    if (competenciaInicial && !competenciaInicial->isEmpty())
        c.execute(QStringLiteral("INSERT INTO S_CTR (CTR_MVM, CTR_TAB) VALUES (:vCTR_MVM, '0101')"),
                  {{QStringLiteral("vCTR_MVM"), *competenciaInicial}});
    work.commit();
    // The reminder is shown only after the commit, and only when an initial month was given.
    if (competenciaInicial && !competenciaInicial->isEmpty())
        base::MsgAviso(m_dm.notifier(),
                       QStringLiteral("ATENÇÃO : Lembre-se de alterar a competência/Gestor e importar o "
                                      "BDXUF, do mês, disponível do site do XUF\n"));
}

// Adds the column only when DmPrincipal does not find it, so a repeated call changes nothing; the
// caller commits.
void Schema::addColumn(const QString &table, const QString &column, const QString &type)
{
    if (!m_dm.ColunaExiste(table, column))
        m_dm.connection().execute(QStringLiteral("alter table %1 ADD %2 %3").arg(table, column, type));
}

// Unlike addColumn, this commits at once, so the index stays built even if a later step fails and
// rolls back.
void Schema::createIndex(const QString &index, const QString &definition)
{
    if (m_dm.IndiceExiste(index))
        return;
    m_dm.connection().execute(QStringLiteral("CREATE INDEX %1 ON %2").arg(index, definition));
    m_dm.connection().commit();
}

bool Schema::ReestruturarBanco()
{
    db::Connection &c = m_dm.connection();
    auto waitText = [this](const QString &text) {
        if (m_progress)
            m_progress->setText(text);
    };
    try {
        c.startTransaction();

        // Each block looks at the catalog first, so on a database that already has these changes
        // the method writes nothing.
        if (!m_dm.TabelaExiste(QStringLiteral("S_EQESF_PROFS"))) {
            for (const char *sql : ddl::kEqesfProfs)
                c.execute(QString::fromLatin1(sql));
            c.commit();
        }

        if (m_dm.TabelaExiste(QStringLiteral("S_ERROS_QOX_AD")))
            addColumn(QStringLiteral("S_ERROS_QOX_AD"), QStringLiteral("FL_ORIGEM"), QStringLiteral("CHAR(1)"));

        if (m_dm.TabelaExiste(QStringLiteral("S_EQESF"))) {
            addColumn(QStringLiteral("S_EQESF"), QStringLiteral("ESF_DT_VIGENCIA_INICIAL"), QStringLiteral("CHAR(8)"));
            addColumn(QStringLiteral("S_EQESF"), QStringLiteral("ESF_DT_VIGENCIA_FINAL"), QStringLiteral("CHAR(8)"));
        }

        if (m_dm.TabelaExiste(QStringLiteral("S_QOX_AD"))) {
            const QString t = QStringLiteral("S_QOX_AD");
            addColumn(t, QStringLiteral("FL_SITUACAO_RUA"), QStringLiteral("CHAR(1)"));
            addColumn(t, QStringLiteral("FL_USUARIO_DROGA"), QStringLiteral("VARCHAR(4)"));
            addColumn(t, QStringLiteral("NO_AUTORIZACAO"), QStringLiteral("VARCHAR(13)"));
            addColumn(t, QStringLiteral("DS_BAIRRO"), QStringLiteral("VARCHAR(30)"));
            addColumn(t, QStringLiteral("CO_CDN_IT_LOGRADOURO"), QStringLiteral("VARCHAR(3)"));
            addColumn(t, QStringLiteral("DS_EMAIL"), QStringLiteral("VARCHAR(40)"));
            addColumn(t, QStringLiteral("DS_SIS_ORIGEM"), QStringLiteral("VARCHAR(4)"));
            addColumn(t, QStringLiteral("DT_CONSULTA_CNS"), QStringLiteral("DATE"));
            addColumn(t, QStringLiteral("TP_INSTRUMENTO"), QStringLiteral("VARCHAR(3)"));
            // The new columns are committed before the UPDATE that fills TP_INSTRUMENTO.
            c.commit();
            // Records from before the instrument existed are all home care.
            c.execute(QStringLiteral("UPDATE S_QOX_AD SET TP_INSTRUMENTO = 'AD' WHERE TP_INSTRUMENTO IS NULL"));
            c.commit();
        }

        if (m_dm.TabelaExiste(QStringLiteral("S_QOX_AD_ACOES"))) {
            const QString t = QStringLiteral("S_QOX_AD_ACOES");
            addColumn(t, QStringLiteral("CO_AUTORIZACAO"), QStringLiteral("VARCHAR(13)"));
            addColumn(t, QStringLiteral("DS_SIS_ORIGEM"), QStringLiteral("VARCHAR(3)"));
            addColumn(t, QStringLiteral("FL_LOCAL_REALIZACAO"), QStringLiteral("CHAR(1)"));
            addColumn(t, QStringLiteral("TP_INSTRUMENTO"), QStringLiteral("VARCHAR(3)"));
            c.commit();
            c.execute(QStringLiteral("UPDATE S_QOX_AD_ACOES SET TP_INSTRUMENTO = 'AD' WHERE TP_INSTRUMENTO IS NULL"));
            c.commit();
            // The index on S_QOX_AD is created here only when that table exists too.
            if (m_dm.TabelaExiste(QStringLiteral("S_QOX_AD")))
                createIndex(QStringLiteral("S_QOX_AD02"), QStringLiteral("S_QOX_AD(NO_AUTORIZACAO)"));
        }

        if (!m_dm.TabelaExiste(QStringLiteral("S_CONFIG"))) {
            for (const char *sql : ddl::kConfig)
                c.execute(QString::fromLatin1(sql));
            c.commit();
            seedConfig(c);
            c.commit();
        }

        // S_FXJAVU01 is dropped and S_FXJAVU02 on FX_INI is built in its place, with the wait text
        // shown during each index operation; when the table is missing it is created and indexed
        // at once.
        if (m_dm.TabelaExiste(QStringLiteral("S_FXJAVU"))) {
            if (m_dm.IndiceExiste(QStringLiteral("S_FXJAVU01"))) {
                waitText(kAguarde);
                c.execute(QStringLiteral("DROP INDEX S_FXJAVU01"));
                c.commit();
                waitText(QString());
            }
            if (!m_dm.IndiceExiste(QStringLiteral("S_FXJAVU02"))) {
                waitText(kAguarde);
                createIndex(QStringLiteral("S_FXJAVU02"), QStringLiteral("S_FXJAVU(FX_INI)"));
                waitText(QString());
            }
        } else {
            c.execute(QStringLiteral("CREATE TABLE S_FXJAVU (FX_INI CHAR(12) NOT NULL, FX_FIM CHAR(12) NOT NULL)"));
            c.commit();
            createIndex(QStringLiteral("S_FXJAVU02"), QStringLiteral("S_FXJAVU(FX_INI)"));
        }

        if (m_dm.TabelaExiste(QStringLiteral("S_PA"))) {
            addColumn(QStringLiteral("S_PA"), QStringLiteral("PA_EXIGE_AUTORIZACAO"), QStringLiteral("CHAR(1)"));
            addColumn(QStringLiteral("S_PA"), QStringLiteral("PA_TEMPO_PERMANENCIA"), QStringLiteral("CHAR(3)"));
            c.commit();
            createIndex(QStringLiteral("S_PA02"), QStringLiteral("S_PA(PA_CMP)"));
        }

        if (m_dm.TabelaExiste(QStringLiteral("CADCNS"))) {
            const QString t = QStringLiteral("CADCNS");
            addColumn(t, QStringLiteral("DS_BAIRRO"), QStringLiteral("VARCHAR(30)"));
            addColumn(t, QStringLiteral("CO_CDN_IT_LOGRADOURO"), QStringLiteral("VARCHAR(3)"));
            addColumn(t, QStringLiteral("DS_EMAIL"), QStringLiteral("VARCHAR(40)"));
            addColumn(t, QStringLiteral("FL_SITUACAO_RUA"), QStringLiteral("CHAR(1)"));
            addColumn(t, QStringLiteral("DT_CONSULTA_CNS"), QStringLiteral("DATE"));
        }

        if (m_dm.TabelaExiste(QStringLiteral("S_CTR")))
            addColumn(QStringLiteral("S_CTR"), QStringLiteral("CTR_IBGE"), QStringLiteral("VARCHAR(6)"));

        // The last commit covers the columns added since the previous commit, such as CTR_IBGE and
        // the CADCNS columns.
        c.commit();
        return true;
    } catch (const db::DbError &e) {
        // On any error the wait text is cleared, a rollback error is ignored and the engine's
        // message is shown; false tells the caller the repair did not finish.
        waitText(QString());
        try {
            c.rollback();
        } catch (const db::DbError &) {
        }
        m_dm.notifier().show({QString(), QStringLiteral("Erro ao Reestruturar banco \n") + e.text(), base::Icon::None,
                              base::Buttons::Ok, false});
        return false;
    }
}

// Formats four digits with leading zeros: 102 gives "0102".
QString TextoVersao(int versao) { return QStringLiteral("%1").arg(versao, 4, 10, QLatin1Char('0')); }

// Empty when the version is usable: equal to kVersaoEsquema, or older with antigaServe set. A
// newer database is refused whatever antigaServe says.
QString RecusaDeVersao(int versao, bool antigaServe)
{
    if (versao > kVersaoEsquema)
        return QStringLiteral("O BANCO DE DADOS ESTÁ NA VERSÃO %1, MAIS NOVA QUE A DESTE PROGRAMA (%2).\n"
                              "ATUALIZE O PROGRAMA ANTES DE USAR ESTE BANCO.")
            .arg(TextoVersao(versao), TextoVersao(kVersaoEsquema));
    if (versao < kVersaoEsquema && !antigaServe)
        return QStringLiteral("O BANCO DE DADOS ESTÁ NA VERSÃO %1, MAIS ANTIGA QUE A DESTE PROGRAMA (%2): "
                              "atualize-o com upgrade.")
            .arg(TextoVersao(versao), TextoVersao(kVersaoEsquema));
    return {};
}

int Schema::LerVersaoBanco() { return app::LerVersaoBanco(m_dm.connection()); }

// Created only when missing; the table is committed before its three indexes, and createIndex
// commits each index.
void Schema::CriarTabelaCadautor()
{
    if (m_dm.TabelaExiste(QStringLiteral("CADAUTOR")))
        return;
    db::Connection &c = m_dm.connection();
    c.execute(QString::fromLatin1(ddl::kCadautor[0]));
    c.commit();
    createIndex(QStringLiteral("CADAUTOR01"), QStringLiteral("CADAUTOR (CADAUTOR_CNS)"));
    createIndex(QStringLiteral("CADAUTOR02"), QStringLiteral("CADAUTOR (CADAUTOR_NOME)"));
    createIndex(QStringLiteral("CADAUTOR03"), QStringLiteral("CADAUTOR (CADAUTOR_CPF)"));
}

void Schema::gravarVersao(const QString &versao)
{
    db::Connection &c = m_dm.connection();
    // Writes the version into every S_CTR row.
    db::Statement up(c, QStringLiteral("UPDATE S_CTR SET CTR_TAB=:vCTR_TAB"));
    up.bind(QStringLiteral("vCTR_TAB"), versao).execute();
    // A database whose initial month was never given has no control row yet;
    // keep the version anyway so the steps do not run again at every start.
    if (up.affectedRows() == 0)
        c.execute(QStringLiteral("INSERT INTO S_CTR (CTR_TAB) VALUES (:vCTR_TAB)"),
                  {{QStringLiteral("vCTR_TAB"), versao}});
    c.commit();
}

// Shows nothing while m_bancoNovo is set; otherwise it shows the generic success message.
void Schema::anunciarProprio(const QString &versao)
{
    if (!m_bancoNovo)
        announce(versao, false);
}

// With dialog set, the message names the version; otherwise it is the generic success message.
void Schema::announce(const QString &versao, bool dialog)
{
    if (dialog)
        m_dm.notifier().show({QStringLiteral("Informação"),
                              QStringLiteral("OK. BANCO DE DADOS ATUALIZADO COM SUCESSO - ") + versao,
                              base::Icon::Information, base::Buttons::Ok, false});
    else
        m_dm.notifier().show({QStringLiteral("SUCESSO"), QStringLiteral("BANCO DE DADOS ATUALIZADO COM SUCESSO!"),
                              base::Icon::Information, base::Buttons::Ok, false});
}

// CO_INE is added to both tables with a commit after each; version 0108 adds the S_EQESF column
// again only if it is still missing.
void Schema::AtualizarVersao0102()
{
    db::Connection &c = m_dm.connection();
    c.startTransaction();
    addColumn(QStringLiteral("S_EQESF"), QStringLiteral("CO_INE"), QStringLiteral("VARCHAR(10)"));
    c.commit();
    addColumn(QStringLiteral("S_QOX_AD_ACOES"), QStringLiteral("CO_INE"), QStringLiteral("VARCHAR(10)"));
    c.commit();
    gravarVersao(QStringLiteral("0102"));
    announce(QStringLiteral("0102"), true);
}

namespace {

// What the catalog says of one column.
struct ColumnInfo {
    bool exists = false;
    bool varchar = false;
    int length = -1;    // in characters
    int position = -1;  // 0-based
    bool hasDefault = false;
};

// Returns the defaults (exists false, length and position -1) when the column is absent.
ColumnInfo columnInfo(db::Connection &c, const QString &table, const QString &column)
{
    db::Statement s(c, QStringLiteral("SELECT F.RDB$FIELD_TYPE, F.RDB$CHARACTER_LENGTH, R.RDB$FIELD_POSITION, "
                                      "R.RDB$DEFAULT_SOURCE FROM RDB$RELATION_FIELDS R "
                                      "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE "
                                      "WHERE R.RDB$RELATION_NAME = :vTABELA AND R.RDB$FIELD_NAME = :vCOLUNA"));
    s.bind({{QStringLiteral("vTABELA"), table}, {QStringLiteral("vCOLUNA"), column}}).execute();
    ColumnInfo info;
    if (!s.next())
        return info;
    constexpr int kVarchar = 37;
    info.exists = true;
    info.varchar = s.integer(0) == kVarchar;
    info.length = int(s.integer(1));
    info.position = int(s.integer(2));
    // A default shows as a non-null RDB$DEFAULT_SOURCE; version 0105 uses this to see whether
    // CDN_IT_NOVO still carries its DEFAULT ''.
    info.hasDefault = !s.isNull(3);
    return info;
}

bool constraintExists(db::Connection &c, const QString &name)
{
    db::Statement s(c, QStringLiteral("SELECT 1 FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_NAME = :vNOME"));
    s.bind(QStringLiteral("vNOME"), name).execute();
    return s.next();
}

}  // namespace

void Schema::AtualizarVersao0103()
{
    db::Connection &c = m_dm.connection();
    c.startTransaction();
    // Widened only when shorter than 300, so a rerun does nothing.
    if (columnInfo(c, QStringLiteral("S_ERROS_QOX_AD"), QStringLiteral("DS_DESCRICAO")).length < 300) {
        c.execute(QStringLiteral("ALTER TABLE S_ERROS_QOX_AD ALTER DS_DESCRICAO TYPE VARCHAR(300)"));
        c.commit();
    }
    gravarVersao(QStringLiteral("0103"));
    announce(QStringLiteral("0103"), false);
}

void Schema::AtualizarVersao0104()
{
    db::Connection &c = m_dm.connection();
    c.startTransaction();
    // These four columns are committed together with the version by gravarVersao's commit.
    addColumn(QStringLiteral("S_QOX_AD"), QStringLiteral("CO_CPF_PACIENTE"), QStringLiteral("CHAR(11)"));
    addColumn(QStringLiteral("S_QOX_AD_ACOES"), QStringLiteral("CO_CPF_PACIENTE"), QStringLiteral("CHAR(11)"));
    addColumn(QStringLiteral("S_ERROS_QOX_AD"), QStringLiteral("CO_CPF_PACIENTE"), QStringLiteral("CHAR(11)"));
    addColumn(QStringLiteral("CADCNS"), QStringLiteral("CPF"), QStringLiteral("CHAR(11)"));
    gravarVersao(QStringLiteral("0104"));
    announce(QStringLiteral("0104"), false);
}

void Schema::AtualizarVersao0105()
{
    // S_CDN.CDN_IT grows from CHAR(8) to VARCHAR(10) through a copy column.
    // Each sub-step checks the catalog, so a run cut short resumes where it stopped.
    db::Connection &c = m_dm.connection();
    const QString t = QStringLiteral("S_CDN");
    const QString novo = QStringLiteral("CDN_IT_NOVO"), it = QStringLiteral("CDN_IT");
    c.startTransaction();
    const ColumnInfo current = columnInfo(c, t, it);
    // The work is finished when the copy column is gone and CDN_IT is already VARCHAR(10).
    const bool done = !m_dm.ColunaExiste(t, novo) && current.varchar && current.length == 10;
    if (!done) {
        if (!m_dm.ColunaExiste(t, novo)) {
            // A NOT NULL column can only join a filled table with a default.
            c.execute(QStringLiteral("ALTER TABLE S_CDN ADD CDN_IT_NOVO VARCHAR(10) DEFAULT '' NOT NULL"));
            c.commit();
        }
        // The copy runs only while the old column still exists; a run that stopped after the drop
        // skips it.
        if (m_dm.ColunaExiste(t, it)) {
            // Trimming drops the CHAR(8) padding: '1234    ' becomes '1234'.
            c.execute(QStringLiteral("UPDATE S_CDN SET CDN_IT_NOVO = TRIM(CDN_IT)"));
            c.commit();
            // The primary key on CDN_TB and CDN_IT is dropped before CDN_IT itself.
            if (constraintExists(c, QStringLiteral("S_CDN01"))) {
                c.execute(QStringLiteral("ALTER TABLE S_CDN DROP CONSTRAINT S_CDN01"));
                c.commit();
            }
            c.execute(QStringLiteral("ALTER TABLE S_CDN DROP CDN_IT"));
            c.commit();
        }
        // The temporary DEFAULT '' is removed before the rename, so the final CDN_IT has no
        // default.
        if (columnInfo(c, t, novo).hasDefault) {
            c.execute(QStringLiteral("ALTER TABLE S_CDN ALTER CDN_IT_NOVO DROP DEFAULT"));
            c.commit();
        }
        c.execute(QStringLiteral("ALTER TABLE S_CDN ALTER COLUMN CDN_IT_NOVO TO CDN_IT"));
        c.commit();
    }
    // The key is rebuilt on the renamed column.
    if (!constraintExists(c, QStringLiteral("S_CDN01"))) {
        c.execute(QStringLiteral("ALTER TABLE S_CDN ADD CONSTRAINT S_CDN01 PRIMARY KEY(CDN_TB,CDN_IT)"));
        c.commit();
    }
    // The catalog position is 0-based and ALTER ... POSITION is 1-based: catalog position 1 is the
    // second column, which POSITION 2 sets.
    if (columnInfo(c, t, it).position != 1) {
        c.execute(QStringLiteral("ALTER TABLE S_CDN ALTER CDN_IT POSITION 2"));
        c.commit();
    }
    gravarVersao(QStringLiteral("0105"));
    announce(QStringLiteral("0105"), false);
}

void Schema::AtualizarVersao0106()
{
    db::Connection &c = m_dm.connection();
    c.startTransaction();
    // Widened first because a hash takes 90 characters (see GerarHashSenha).
    if (columnInfo(c, QStringLiteral("SYSUAF"), QStringLiteral("SENHA")).length < 200) {
        c.execute(QStringLiteral("ALTER TABLE SYSUAF ALTER SENHA TYPE VARCHAR(200)"));
        c.commit();
    }
    // Every password converts in the transaction that records the version,
    // so a run cut short leaves either all or none converted.
    struct Pendente {
        QString usuario, senha;
    };
    QList<Pendente> pendentes;
    db::Statement sel(c, QStringLiteral("SELECT USERNAME, SENHA FROM SYSUAF"));
    sel.execute();
    // Rows already hashed are skipped, so a rerun never converts a row twice; the rest are
    // unscrambled from their trimmed value.
    while (sel.next())
        if (!SenhaEmHash(sel.text(1)))
            pendentes.append({sel.text(0), DecifrarSenha(sel.text(1).trimmed())});
    db::Statement up(c, QStringLiteral("UPDATE SYSUAF SET SENHA = :vSENHA WHERE USERNAME = :vUSERNAME"));
    // Each password gets its own new salt.
    for (const Pendente &p : pendentes)
        up.bind({{QStringLiteral("vSENHA"), GerarHashSenha(p.senha)}, {QStringLiteral("vUSERNAME"), p.usuario}})
            .execute();
    gravarVersao(QStringLiteral("0106"));
    anunciarProprio(QStringLiteral("0106"));
}

void Schema::AtualizarVersao0107()
{
    db::Connection &c = m_dm.connection();
    c.startTransaction();
    static const char *const indices[][2] = {
        {"S_QOX_AD03", "S_QOX_AD (CO_CNS_PACIENTE, DT_COMPETENCIA)"},
        {"S_QOX_AD04", "S_QOX_AD (CO_CPF_PACIENTE, DT_COMPETENCIA)"},
        {"S_QOX_AD05", "S_QOX_AD (DT_MOVIMENTO)"},
        {"S_QOX_AD_ACOES02", "S_QOX_AD_ACOES (CO_CNS_PACIENTE, DT_COMPETENCIA)"},
        {"S_QOX_AD_ACOES03", "S_QOX_AD_ACOES (CO_CPF_PACIENTE, DT_COMPETENCIA)"},
        {"S_ERROS_QOX02", "S_ERROS_QOX_AD (CO_CNS_PACIENTE, DT_COMPETENCIA)"},
        {"S_ERROS_QOX03", "S_ERROS_QOX_AD (CO_CPF_PACIENTE, DT_COMPETENCIA)"},
        {"CADCNS03", "CADCNS (CPF)"},
        {"S_PA03", "S_PA (PA_ID)"},
        {"S_PACBO02", "S_PACBO (PACBO_PA, PACBO_CBO)"},
        {"S_EQESF02", "S_EQESF (ESF_TIPO, ESF_QUEX)"},
        {"S_EQESF03", "S_EQESF (ESF_TIPO, ESF_IBGE)"},
    };
    // createIndex skips names that already exist and commits each new index.
    for (const auto &[nome, definicao] : indices)
        createIndex(QString::fromLatin1(nome), QString::fromLatin1(definicao));

    if (!m_dm.IndiceExiste(QStringLiteral("S_CTR_SEQUENCIAL02"))) {
        // Older programs could leave several counters for one establishment
        // and year; keep the highest before the pair becomes unique.
        c.execute(QStringLiteral("DELETE FROM S_CTR_SEQUENCIAL S WHERE EXISTS (SELECT 1 FROM S_CTR_SEQUENCIAL T "
                                 "WHERE T.CO_QUEX = S.CO_QUEX AND T.NO_ANO = S.NO_ANO AND (T.CO_SEQ > S.CO_SEQ "
                                 "OR (T.CO_SEQ = S.CO_SEQ AND T.RDB$DB_KEY > S.RDB$DB_KEY)))"));
        c.commit();
        // After the delete, CO_SEQ values 5, 7 and 7 for one pair leave only the 7 with the higher
        // RDB$DB_KEY, so the unique index can be built.
        c.execute(QStringLiteral("CREATE UNIQUE INDEX S_CTR_SEQUENCIAL02 ON S_CTR_SEQUENCIAL (CO_QUEX, NO_ANO)"));
        c.commit();
    }
    gravarVersao(QStringLiteral("0107"));
    anunciarProprio(QStringLiteral("0107"));
}

void Schema::AtualizarVersao0108()
{
    db::Connection &c = m_dm.connection();
    c.startTransaction();
    const QString t = QStringLiteral("S_ERROS_QOX_AD");
    if (!m_dm.ColunaExiste(t, QStringLiteral("TP_INSTRUMENTO"))) {
        c.execute(QStringLiteral("ALTER TABLE S_ERROS_QOX_AD ADD TP_INSTRUMENTO VARCHAR(3)"));
        c.commit();
    }
    // Stored rows name their instrument at the end of the description.
    c.execute(QStringLiteral("UPDATE S_ERROS_QOX_AD SET TP_INSTRUMENTO = CASE WHEN DS_DESCRICAO LIKE '% - PSI' "
                             "THEN 'PSI' ELSE 'AD' END WHERE TP_INSTRUMENTO IS NULL AND (DS_DESCRICAO LIKE '% - PSI' "
                             "OR DS_DESCRICAO LIKE '% - AD')"));
    // Only NULL rows are touched, so a rerun keeps earlier values; rows ending in neither suffix
    // stay NULL.
    c.commit();
    const db::Value tipo =
        c.scalar(QStringLiteral("SELECT F.RDB$FIELD_TYPE FROM RDB$RELATION_FIELDS R JOIN RDB$FIELDS F "
                                "ON F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE WHERE R.RDB$RELATION_NAME = "
                                "'S_ERROS_QOX_AD' AND R.RDB$FIELD_NAME = 'NU_ATENDIMENTO'"));
    if (std::holds_alternative<qint64>(tipo)
        && std::get<qint64>(tipo) == 14) {  // CHAR(9): shorter than the record's number
        c.execute(QStringLiteral("ALTER TABLE S_ERROS_QOX_AD ALTER COLUMN NU_ATENDIMENTO TYPE VARCHAR(15)"));
        c.commit();
        // Values widened from CHAR keep their padding until trimmed.
        c.execute(QStringLiteral("UPDATE S_ERROS_QOX_AD SET NU_ATENDIMENTO = TRIM(NU_ATENDIMENTO)"));
        c.commit();
    }
    // The team searches go by INE and by establishment.
    addColumn(QStringLiteral("S_EQESF"), QStringLiteral("CO_INE"), QStringLiteral("VARCHAR(10)"));
    // Committed before createIndex builds S_EQESF04 on the column.
    c.commit();
    createIndex(QStringLiteral("S_EQESF04"), QStringLiteral("S_EQESF (CO_INE)"));
    createIndex(QStringLiteral("S_EQESF05"), QStringLiteral("S_EQESF (ESF_QUEX)"));
    db::AtualizarEstatisticas(
        c, {QStringLiteral("S_EQESF"), QStringLiteral("S_QOX_AD"), QStringLiteral("S_QOX_AD_ACOES")});
    gravarVersao(QStringLiteral("0108"));
    anunciarProprio(QStringLiteral("0108"));
}

void Schema::AtualizarVersao0109()
{
    db::Connection &c = m_dm.connection();
    c.startTransaction();
    // The table temFalhasGuardadas looks for; until it exists, no login failure is kept. Its
    // USERNAME width matches kTamanhoUsuario.
    if (!m_dm.TabelaExiste(QStringLiteral("SYSUAF_FALHAS"))) {
        c.execute(QStringLiteral("CREATE TABLE SYSUAF_FALHAS (USERNAME CHAR(15) NOT NULL, NU_FALHAS INTEGER NOT NULL, "
                                 "DT_ULTIMA TIMESTAMP NOT NULL, CONSTRAINT SYSUAF_FALHAS01 PRIMARY KEY (USERNAME))"));
        c.commit();
    }
    gravarVersao(QStringLiteral("0109"));
    anunciarProprio(QStringLiteral("0109"));
}

void Schema::AtualizarVersao0110()
{
    db::Connection &c = m_dm.connection();
    c.startTransaction();
    createIndex(QStringLiteral("S_QOX_AD_LISTA"),
                QStringLiteral("S_QOX_AD (DT_COMPETENCIA, TP_INSTRUMENTO, NM_PACIENTE, NU_ATENDIMENTO, "
                               "CO_QUEX_EXECUTANTE, CO_CNS_PACIENTE, CO_CPF_PACIENTE, DT_INICIO)"));
    db::AtualizarEstatisticas(c, {QStringLiteral("S_QOX_AD")});
    gravarVersao(QStringLiteral("0110"));
    anunciarProprio(QStringLiteral("0110"));
}

void Schema::AtualizarVersao0111()
{
    db::Connection &c = m_dm.connection();
    c.startTransaction();
    // The error report's order: read straight from the index, a month of a
    // million rows needs no sort.
    createIndex(QStringLiteral("S_ERROS_QOX_RELATORIO"),
                QStringLiteral("S_ERROS_QOX_AD (DT_COMPETENCIA, CO_QUEX, CO_CNS_PACIENTE, CO_CPF_PACIENTE, DT_INICIO, "
                               "TP_INSTRUMENTO, NU_ATENDIMENTO, CO_ERRO)"));
    gravarVersao(QStringLiteral("0111"));
    anunciarProprio(QStringLiteral("0111"));
}

void Schema::AtualizarVersao0112()
{
    db::Connection &c = m_dm.connection();
    c.startTransaction();
    // A care record by its identity, whatever documents its patient has: the
    // import's duplicate test finds it in one step, also for the patients
    // that share the zero CNS.
    createIndex(QStringLiteral("S_QOX_AD_CHAVE"),
                QStringLiteral("S_QOX_AD (DT_COMPETENCIA, CO_QUEX_EXECUTANTE, DT_INICIO, TP_INSTRUMENTO, "
                               "CO_CNS_PACIENTE, CO_CPF_PACIENTE)"));
    gravarVersao(QStringLiteral("0112"));
    anunciarProprio(QStringLiteral("0112"));
}

void Schema::AtualizarVersao0113()
{
    db::Connection &c = m_dm.connection();
    c.startTransaction();
    // Runs only when the unique index is missing; once the index is built, this step only records
    // the version.
    if (!m_dm.IndiceExiste(domain::kIndiceAtendimentoUnico)) {
        // The copies are the operator's to choose between: name them all and
        // change nothing, rather than fail half-way through the index.
        db::Statement repetidos(
            c, QStringLiteral(
                   "SELECT MIN(DT_COMPETENCIA), MIN(CO_QUEX_EXECUTANTE), MIN(CO_CNS_PACIENTE), "
                   "MIN(COALESCE(CO_CPF_PACIENTE, '00000000000')), MIN(DT_INICIO), MIN(TP_INSTRUMENTO), COUNT(*), "
                   "LIST(TRIM(NU_ATENDIMENTO), ', '), MIN(NM_PACIENTE) FROM S_QOX_AD GROUP BY %1 HAVING COUNT(*) > 1 "
                   "ORDER BY 1, 2, 5, 3, 4")
                   .arg(domain::kExpressaoAtendimentoUnico));
        repetidos.execute();
        // At most 20 keys are described; the rest are only counted.
        constexpr int kListados = 20;
        QStringList linhas;
        int chaves = 0;
        while (repetidos.next()) {
            // chaves keeps counting past 20 for the closing "E MAIS" line: 23 keys print 20 lines
            // and "E MAIS 3".
            if (++chaves > kListados)
                continue;
            QStringList numeros = repetidos.text(7).split(QStringLiteral(", "));
            // Numeric order, so "10" comes after "9" rather than before it.
            std::sort(numeros.begin(), numeros.end(),
                      [](const QString &a, const QString &b) { return a.toLongLong() < b.toLongLong(); });
            const QString nome = repetidos.text(8).trimmed();
            linhas << QStringLiteral("COMPETÊNCIA %1 QUEX %2 CNS %3 CPF %4 INÍCIO %5 %6%7: %8 CÓPIAS (NÚMEROS %9)")
                          .arg(domain::FormatarCompetencia(repetidos.text(0).trimmed()), repetidos.text(1).trimmed(),
                               repetidos.text(2).trimmed(), repetidos.text(3).trimmed(),
                               domain::DataParaDiaMesAno(repetidos.text(4).trimmed()), repetidos.text(5).trimmed(),
                               nome.isEmpty() ? QString() : QStringLiteral(" ") + nome,
                               QString::number(repetidos.integer(6)), numeros.join(QStringLiteral(", ")));
        }
        // Ends the reading transaction before the dialog or the index.
        c.commit();
        if (chaves > 0) {
            if (chaves > kListados)
                linhas << QStringLiteral("E MAIS %1 ATENDIMENTOS.").arg(chaves - kListados);
            m_dm.notifier().show(
                {QStringLiteral("ATENÇÃO"),
                 QStringLiteral("ATENÇÃO: HÁ %1 ATENDIMENTO(S) GRAVADO(S) MAIS DE UMA VEZ NO BANCO DE DADOS.\n"
                                "O BANCO DE DADOS NÃO FOI ATUALIZADO PARA A VERSÃO 0113, QUE IMPEDE CÓPIAS DE UM "
                                "MESMO ATENDIMENTO; NADA FOI ALTERADO.\nEXCLUA AS CÓPIAS A MAIS (FICA UMA DE CADA) E "
                                "ABRA O PROGRAMA DE NOVO:\n\n")
                         .arg(chaves)
                     + linhas.join(u'\n'),
                 base::Icon::Warning, base::Buttons::Ok, false});
            // Returns without gravarVersao, so the next start finds the version unchanged and runs
            // this step again; AtualizarBancoDeDados still returns true.
            return;
        }
        // Built over the same expression the duplicate query grouped by, so an empty result above
        // means no key repeats.
        c.execute(QStringLiteral("CREATE UNIQUE INDEX %1 ON S_QOX_AD COMPUTED BY (%2)")
                      .arg(domain::kIndiceAtendimentoUnico, domain::kExpressaoAtendimentoUnico));
        c.commit();
    }
    gravarVersao(QStringLiteral("0113"));
    anunciarProprio(QStringLiteral("0113"));
}

bool Schema::AtualizarBancoDeDados()
{
    db::Connection &c = m_dm.connection();
    try {
        // CADAUTOR is created, if missing, whatever the version.
        CriarTabelaCadautor();
        // Read again: a restore may have brought another version since start.
        const int versao = LerVersaoBanco();
        // Each test compares the version read once, so a database at 105 runs 0106 through 0113 in
        // order, and a database at 113 or later runs none.
        if (versao <= 101)
            AtualizarVersao0102();
        if (versao <= 102)
            AtualizarVersao0103();
        if (versao <= 103)
            AtualizarVersao0104();
        if (versao <= 104)
            AtualizarVersao0105();
        if (versao <= 105)
            AtualizarVersao0106();
        if (versao <= 106)
            AtualizarVersao0107();
        if (versao <= 107)
            AtualizarVersao0108();
        if (versao <= 108)
            AtualizarVersao0109();
        if (versao <= 109)
            AtualizarVersao0110();
        if (versao <= 110)
            AtualizarVersao0111();
        if (versao <= 111)
            AtualizarVersao0112();
        if (versao <= 112)
            AtualizarVersao0113();
        return true;
    } catch (const db::DbError &e) {
        // Earlier steps have already recorded their versions; the failing step's uncommitted work
        // is rolled back, ignoring a rollback error, and the next run starts again from that step.
        try {
            c.rollback();
        } catch (const db::DbError &) {
        }
        // The engine's words follow, so the cause can be acted on.
        m_dm.notifier().show(
            {QStringLiteral("ATENÇÃO"),
             QStringLiteral("ATENÇÃO: ERRO AO ATUALIZAR BANCO DE DADOS!\nFAVOR REFAZER O PROCESSO.\n\n") + e.text(),
             base::Icon::Warning, base::Buttons::OkCancel, false});
        return false;
    }
}

}  // namespace app
