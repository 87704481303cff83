#include "core/app/DataModule.h"

#include "core/base/IniFile.h"
#include "core/db/Statement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>

namespace app {

QString homeFolder()
{
    QString home = qEnvironmentVariable("QUIRAL_HOME");
    if (home.isEmpty()) {
        home = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        if (home.isEmpty())
            home = QDir::homePath() + QStringLiteral("/.local/share");
        home += QStringLiteral("/Quiral");
    }
    QDir().mkpath(home);
    return QDir(home).absolutePath();
}

QString NormalizarPasta(const QString &folder)
{
    const QString f = folder.trimmed();
    if (f.endsWith(u'/') || f.endsWith(u'\\'))
        return f;
    const bool windowsStyle = f.contains(u'\\') && !f.contains(u'/');
    return f + (windowsStyle ? u'\\' : u'/');
}

QString DatabaseSettings::connectionString() const
{
    return server.isEmpty() ? filePath() : server + u':' + filePath();
}

db::ConnectionParams DatabaseSettings::params() const
{
    db::ConnectionParams p;
    p.database = connectionString();
    // The embedded engine opens the file itself and asks for no password.
    if (!server.isEmpty())
        p.password = password;
    p.embutido = server.isEmpty();
    return p;
}

DatabaseSettings DatabaseSettings::read(const QString &home)
{
    base::IniFile ini(home + QStringLiteral("/Quiral.INI"));
    DatabaseSettings s;
    s.home = home;
    s.folderConfigured = ini.contains(QStringLiteral("IB"), QStringLiteral("BANCO"))
                         && !ini.value(QStringLiteral("IB"), QStringLiteral("BANCO")).isEmpty();
    s.folder = NormalizarPasta(s.folderConfigured ? ini.value(QStringLiteral("IB"), QStringLiteral("BANCO")) : home);
    s.server = ini.value(QStringLiteral("IB"), QStringLiteral("SERVIDOR")).trimmed();
    s.password = qEnvironmentVariable("QUIRAL_DB_PASSWORD");
    if (ini.contains(QStringLiteral("IB"), QStringLiteral("SENHA_SERVIDOR"))) {
        // A password in the file: nobody but its owner may read it, whoever wrote the file.
        QFile::setPermissions(ini.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    if (s.password.isEmpty())
        s.password = ini.value(QStringLiteral("IB"), QStringLiteral("SENHA_SERVIDOR"));
    if (s.password.isEmpty())
        s.password = kDefaultServerPassword;
    return s;
}

QString RecusaCriacaoNoServidor(const DatabaseSettings &s)
{
    if (s.server.isEmpty() || s.folderConfigured)
        return {};
    return QStringLiteral("COM UM SERVIDOR FIREBIRD (SERVIDOR=%1 NO Quiral.INI), BANCO DEVE INFORMAR A PASTA DO "
                          "SERVIDOR ONDE FICA O BANCO DE DADOS, UMA PASTA EM QUE A CONTA %2 DO SERVIDOR POSSA "
                          "ESCREVER.")
        .arg(s.server, kContaServidor);
}

DmPrincipal::DmPrincipal(QString home, base::Notifier &notifier) : m_home(std::move(home)), m_notifier(notifier)
{
    // The embedded engine's lock files live in a folder of this installation
    // (the same for each of its processes), so that a program that ended
    // badly elsewhere on the machine, holding a lock in the machine's shared
    // folder, cannot stall this one. That is safe only while the engine takes
    // the database file for itself: another engine, whatever its lock folder,
    // is then refused the file. An engine set to share files (Classic,
    // SuperClassic) keeps the machine's folder, where the engines sharing a
    // file meet, unless this operator cannot write there. Set before the
    // engine first loads.
    if (qEnvironmentVariableIsEmpty("FIREBIRD_LOCK")) {
        const QFileInfo compartilhada(QStringLiteral("/tmp/firebird"));
        if (db::MotorTomaOArquivoParaSi() || (compartilhada.exists() && !compartilhada.isWritable())) {
            const QString propria = m_home + QStringLiteral("/.firebird");
            QDir().mkpath(propria);
            qputenv("FIREBIRD_LOCK", propria.toLocal8Bit());
        }
    }
}

QString DmPrincipal::quiralIni() const { return m_home + QStringLiteral("/Quiral.INI"); }
QString DmPrincipal::qoxIni() const { return m_home + QStringLiteral("/QOX.INI"); }

void DmPrincipal::DefinirCaminhoBanco(const QString &folder, const QString &arquivo)
{
    m_connection.detach();
    DatabaseSettings s = settings();
    s.folder = NormalizarPasta(folder);
    s.arquivo = arquivo;
    m_params = s.params();
}

bool DmPrincipal::ConectarBanco()
{
    m_lastError.clear();
    m_bancoAusente = false;
    if (m_connection.isConnected() && !m_connection.ping())
        m_connection.detach();
    if (m_connection.isConnected())
        return true;
    try {
        m_connection.attach(m_params);
        return true;
    } catch (const db::DbError &e) {
        m_lastError = e.text();
        m_bancoAusente = e.erroSistema() == ENOENT;
        return false;
    } catch (const base::Interrompido &) {
        m_lastError = base::Interrompido::texto();
        return false;
    }
}

bool DmPrincipal::PodeCriarBanco() const
{
    const DatabaseSettings s = settings();
    if (s.server.isEmpty())
        return !s.folderConfigured && !QFileInfo::exists(s.filePath());
    return s.folderConfigured && m_bancoAusente;
}

bool DmPrincipal::DesconectarBanco()
{
    m_connection.detach();
    return true;
}

void DmPrincipal::CriarArquivoBanco(const QString &folder, const QString &arquivo, base::Progress *progresso)
{
    DefinirCaminhoBanco(folder, arquivo);
    const DatabaseSettings s = settings();
    if (s.server.isEmpty()) {
        QDir().mkpath(NormalizarPasta(folder));
        m_connection.create(m_params, progresso);
        // Every patient is in it: owner only, whatever the umask. A server's
        // file belongs to the server's account and is its business.
        QFile::setPermissions(m_params.database, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return;
    }
    // The server makes the file with its own account, in a folder of its
    // machine: nothing here can make the folder or hand it over.
    try {
        m_connection.create(m_params, progresso);
    } catch (const db::DbError &e) {
        const QString pasta = NormalizarPasta(folder);
        QString texto;
        switch (e.erroSistema()) {
        case ENOENT:
            texto = QStringLiteral("A PASTA %1 NÃO EXISTE NO SERVIDOR %2.\nCRIE-A NO SERVIDOR, DÊ À CONTA %3 O DIREITO "
                                   "DE ESCREVER NELA E TENTE DE NOVO.")
                        .arg(pasta, s.server, kContaServidor);
            break;
        case EACCES:
        case EPERM:
        case EROFS:
            texto = QStringLiteral("O SERVIDOR %1 NÃO PODE ESCREVER NA PASTA %2.\nA PASTA PRECISA PERTENCER À CONTA "
                                   "%3 DO SERVIDOR (OU PERMITIR QUE ELA ESCREVA NELA) PARA QUE O BANCO DE DADOS SEJA "
                                   "CRIADO ALI.")
                        .arg(s.server, pasta, kContaServidor);
            break;
        case EEXIST:
            texto = QStringLiteral("JÁ EXISTE UM ARQUIVO %1 NA PASTA %2 DO SERVIDOR %3; ELE NÃO SERÁ SUBSTITUÍDO.")
                        .arg(arquivo, pasta, s.server);
            break;
        default: throw;
        }
        db::DbError traduzido(texto + u'\n' + e.text(), e.codes(), e.sqlCode());
        traduzido.definirErroSistema(e.erroSistema());
        throw traduzido;
    }
}

void DmPrincipal::GravarPastaBanco(const QString &folder)
{
    base::IniFile ini(quiralIni());
    ini.setValue(QStringLiteral("IB"), QStringLiteral("BANCO"), NormalizarPasta(folder));
    ini.save(ini.contains(QStringLiteral("IB"), QStringLiteral("SENHA_SERVIDOR")));
}

bool DmPrincipal::TabelaExiste(const QString &table)
{
    try {
        db::Statement s(m_connection, QStringLiteral("select RDB$Relation_Name\n"
                                                     "from   rdb$Relation_Fields\n"
                                                     "Where  RDB$Relation_Name = :vTABELA"));
        s.bind(QStringLiteral("vTABELA"), table.toUpper()).execute();
        return s.next();
    } catch (const db::DbError &e) {
        base::MsgErro(m_notifier,
                      QStringLiteral("Erro ao verificar se a tabela ") + table + QStringLiteral(" existe ") + e.text());
        return false;
    }
}

bool DmPrincipal::ColunaExiste(const QString &table, const QString &column)
{
    db::Statement s(m_connection, QStringLiteral("select RDB$FIELD_Name\n"
                                                 "from   rdb$Relation_Fields\n"
                                                 "Where  RDB$Relation_Name = :vTABELA\n"
                                                 "AND    RDB$FIELD_Name    = :vCOLUNA"));
    s.bind({{QStringLiteral("vTABELA"), table.toUpper()}, {QStringLiteral("vCOLUNA"), column.toUpper()}}).execute();
    return s.next();
}

bool DmPrincipal::IndiceExiste(const QString &index)
{
    db::Statement s(m_connection,
                    QStringLiteral("SELECT rel.rdb$relation_name, ind.rdb$index_name\n"
                                   "FROM rdb$relations rel\n"
                                   "  JOIN rdb$indices ind ON rel.rdb$relation_name = ind.rdb$relation_name\n"
                                   "WHERE rel.rdb$view_blr IS NULL\n"
                                   "  AND (rel.rdb$system_flag IS NULL OR rel.rdb$system_flag = 0)\n"
                                   "  AND ind.rdb$index_name = :vINDICE"));
    s.bind(QStringLiteral("vINDICE"), index.toUpper()).execute();
    return s.next();
}

}  // namespace app
