/*
 * Opens, creates and holds one Firebird attachment and its single on-demand main transaction, and
 * turns the engine's status vectors into DbError. Opening builds a parameter block, then runs the
 * attach or create on a watched worker through ExecutarComLimite, and keeps the attachment only if
 * the caller still waits for it. Statements register themselves with the connection: commit and
 * rollback close their cursors, and abandoning a transaction releases them before the attachment
 * goes. m_serial counts every ended transaction. Work nests on top of this: the outermost one owns
 * the transaction, inner ones use savepoints, and m_workDepth tracks the nesting.
 */
#include "core/db/Connection.h"

#include "core/base/Win1252.h"
#include "core/db/EngineWatch.h"
#include "core/db/FbSupport.h"
#include "core/db/Statement.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <atomic>

#include <firebird/Interface.h>
#include <ibase.h>

#include <cerrno>
#include <cstring>
#include <utility>

using namespace Firebird;

namespace db {
namespace detail {

// A server passes the operating system's error on as its text (the number
// stays behind): the few a caller acts on are known again by their words.
int erroDoTexto(const char *texto)
{
    // A null text answers 0, the same as any text that is not recognized.
    if (!texto)
        return 0;
    // The wording of this process's C library is tried first, and it may follow the locale.
    for (const int numero : {ENOENT, EACCES, EPERM, EROFS, EEXIST, ENOSPC})
        if (std::strcmp(texto, std::strerror(numero)) == 0)
            return numero;
    // The fixed English wording is the fallback, so an English text is still recognized when
    // strerror here answers in another language.
    static const std::pair<int, const char *> ingles[] = {
        {ENOENT, "No such file or directory"}, {EACCES, "Permission denied"}, {EPERM, "Operation not permitted"},
        {EROFS, "Read-only file system"},      {EEXIST, "File exists"},       {ENOSPC, "No space left on device"},
    };
    for (const auto &[numero, frase] : ingles)
        if (std::strcmp(texto, frase) == 0)
            return numero;
    return 0;
}

// Walks the status vector as tag and value pairs and collects every gds code. It keeps only the
// first system error, taken either as a number (isc_arg_unix) or recovered from its text. It
// always throws.
void raise(IStatus *status)
{
    QVector<qint64> codes;
    int erroSistema = 0;
    const intptr_t *v = status->getErrors();
    for (const intptr_t *p = v; p && *p != isc_arg_end;) {
        const intptr_t tag = *p++;
        if (tag == isc_arg_gds)
            codes.append(qint64(*p));
        if (tag == isc_arg_unix && erroSistema == 0)
            erroSistema = int(*p);
        if (tag == isc_arg_interpreted && erroSistema == 0)
            erroSistema = erroDoTexto(reinterpret_cast<const char *>(*p));
        // isc_arg_cstring carries a length and a pointer, two slots after the tag; every other tag
        // carries one.
        if (tag == isc_arg_cstring)
            p += 2;
        else
            ++p;
    }
    // formatStatus cuts the message to the buffer; the bytes are read as WIN1252 and trimmed.
    char buffer[2048];
    Connection::util()->formatStatus(buffer, sizeof buffer, status);
    // isc_sqlcode derives the SQLCODE from the vector; a missing vector gives 0.
    const int sqlCode = v ? int(isc_sqlcode(v)) : 0;
    DbError erro(win1252::decode(QByteArray(buffer)).trimmed(), codes, sqlCode);
    erro.definirErroSistema(erroSistema);
    throw erro;
}

void raise(const FbException &e) { raise(e.getStatus()); }

// Each ScopedStatus takes a fresh status from the master and disposes of it at scope end. Calls
// given &st throw FbException on failure, which is why every engine call below sits in a try.
ScopedStatus::ScopedStatus() : m_status(Connection::master()->getStatus()), m_wrapper(m_status) {}
ScopedStatus::~ScopedStatus() { m_status->dispose(); }

}  // namespace detail

using detail::ScopedStatus;

namespace {

// Answers 1, which refuses, only when the shutdown reason is a signal; any other reason gets 0 and
// goes ahead.
int recusarParadaPorSinal(const int motivo, const int, void *) { return motivo == fb_shutrsn_signal ? 1 : 0; }

}  // namespace

void RecusarParadaDoMotorPorSinal()
{
    Connection::master();  // the client library sets its handlers up as it loads
    ISC_STATUS_ARRAY status = {};
    // With fb_shut_confirmation the callback is asked before a shutdown, and a nonzero answer
    // cancels it.
    fb_shutdown_callback(status, recusarParadaPorSinal, fb_shut_confirmation, nullptr);
}

bool MotorTomaOArquivoParaSi()
{
    // The engine's own way to read its settings fixes its lock folder, so
    // the file is read here; the last ServerMode line counts.
    QFile conf(QDir(QString::fromLocal8Bit(Connection::master()->getConfigManager()->getRootDirectory()))
                   .filePath(QStringLiteral("firebird.conf")));
    // Super is assumed when the file is missing or unreadable, or has no ServerMode line.
    QString modo = QStringLiteral("Super");
    if (conf.open(QIODevice::ReadOnly)) {
        // The pattern is anchored at each line start, so a commented-out "#ServerMode = Classic"
        // does not match.
        static const QRegularExpression linha(QStringLiteral("^\\s*ServerMode\\s*=\\s*([A-Za-z]+)"),
                                              QRegularExpression::MultilineOption);
        for (const QRegularExpressionMatch &m : linha.globalMatch(QString::fromLatin1(conf.readAll())))
            modo = m.captured(1);
    }
    // Only Super and ThreadedDedicated, in any letter case, answer true; "ServerMode = Classic"
    // answers false.
    return modo.compare(QLatin1String("Super"), Qt::CaseInsensitive) == 0
           || modo.compare(QLatin1String("ThreadedDedicated"), Qt::CaseInsensitive) == 0;
}

IMaster *Connection::master()
{
    // Fetched once, on the first call, then shared by every caller.
    static IMaster *m = fb_get_master_interface();
    return m;
}

IUtil *Connection::util() { return master()->getUtilInterface(); }

Connection::Connection() = default;

Connection::~Connection()
{
    detach();
    // Statements that outlive the connection keep a null back-pointer instead of one to a
    // destroyed object.
    for (Statement *s : m_statements)
        s->m_connection = nullptr;
}

// Builds the attach or create parameter block as bytes. The builder is disposed on both paths, and
// an engine error becomes a DbError.
QByteArray Connection::dpb(const ConnectionParams &params, bool creating) const
{
    ScopedStatus st;
    IXpbBuilder *b = util()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
    try {
        b->insertString(&st, isc_dpb_user_name, params.user.toUtf8().constData());
        if (!params.password.isEmpty())
            b->insertString(&st, isc_dpb_password, params.password.toUtf8().constData());
        b->insertString(&st, isc_dpb_lc_ctype, "WIN1252");
        b->insertInt(&st, isc_dpb_sql_dialect, 3);
        // 32 MiB of page cache instead of the engine's 8: a month of care
        // records and their actions stays in memory through a checking run.
        b->insertInt(&st, isc_dpb_num_buffers, 16384);
        // Restricting the providers to the in-process engine is what makes a missing or unopenable
        // file fail at once instead of going to a server.
        if (params.embutido)
            b->insertString(&st, isc_dpb_config, "Providers = Engine12");
        if (creating) {
            // Page size and database charset apply only when a file is created.
            b->insertInt(&st, isc_dpb_page_size, 4096);
            b->insertString(&st, isc_dpb_set_db_charset, "WIN1252");
        }
        QByteArray out(reinterpret_cast<const char *>(b->getBuffer(&st)), int(b->getBufferLength(&st)));
        b->dispose();
        return out;
    } catch (const FbException &e) {
        b->dispose();
        detail::raise(e);
    }
}

void Connection::attach(const ConnectionParams &params, base::Progress *progresso) { open(params, false, progresso); }

void Connection::create(const ConnectionParams &params, base::Progress *progresso) { open(params, true, progresso); }

void Connection::open(const ConnectionParams &params, bool creating, base::Progress *progresso)
{
    // Any previous attachment and its transaction go first. A failed open therefore leaves the
    // connection detached.
    detach();
    m_params = params;
    const QByteArray p = dpb(params, creating);
    // The block and the name are plain byte arrays captured by value, because the worker may
    // outlive this call.
    const QByteArray name = params.database.toLocal8Bit();
    // The engine may block on a lock another process left held: the call
    // runs watched, on a thread that owns its copies, and hands the
    // attachment over only while somebody still waits for it.
    auto feito = std::make_shared<std::atomic<IAttachment *>>(nullptr);
    ExecutarComLimite(
        [p, name, creating, feito](Vigia &v) {
            const auto *buffer = reinterpret_cast<const unsigned char *>(p.constData());
            ScopedStatus st;
            IProvider *provider = master()->getDispatcher();
            IAttachment *a = nullptr;
            try {
                a = creating ? provider->createDatabase(&st, name.constData(), unsigned(p.size()), buffer)
                             : provider->attachDatabase(&st, name.constData(), unsigned(p.size()), buffer);
                // The dispatcher is released on both the success and the failure path.
                provider->release();
            } catch (const FbException &e) {
                provider->release();
                try {
                    detail::raise(e);
                } catch (const DbError &erro) {
                    // The engine's text for it names a lock and an engine instance.
                    if (erro.hasCode(code::alreadyOpened))
                        throw DbError(kBancoEmUso, erro.codes(), erro.sqlCode());
                    throw;
                }
            }
            // entregar answers false once the caller has stopped waiting; the attachment is then
            // never stored, since no one will read it.
            if (v.entregar()) {
                feito->store(a);
                return;
            }
            // Nobody waits any more: a database made late goes, an opening
            // is closed.
            try {
                if (creating)
                    a->dropDatabase(&st);
                else
                    a->detach(&st);
            } catch (const FbException &) {
                // If the drop or detach fails, release still frees the interface.
                a->release();
            }
        },
        progresso, params.embutido);
    // Reached only after a normal return, and that happens only when the worker finished without
    // error after a successful handover.
    m_attachment = feito->load();
}

void Connection::releaseStatements()
{
    // The loop walks a copy, so it stays valid if releasing a statement removes it from
    // m_statements.
    for (Statement *s : std::set<Statement *>(m_statements))
        s->release();
}

// What an attachment holds goes before the attachment itself.
void Connection::abandonarTransacao() noexcept
{
    releaseStatements();
    if (!m_transaction)
        return;
    ScopedStatus st;
    try {
        m_transaction->rollback(&st);
    } catch (const FbException &) {
        // A failed rollback still frees the interface, and the handle is cleared either way.
        m_transaction->release();
    }
    m_transaction = nullptr;
    // m_serial rises whenever a transaction ends (commit, rollback or abandon), so a holder of an
    // older transactionSerial() can tell its transaction is gone.
    ++m_serial;
}

void Connection::detach() noexcept
{
    if (!m_attachment)
        return;
    abandonarTransacao();
    ScopedStatus st;
    try {
        m_attachment->detach(&st);
    } catch (const FbException &) {
        m_attachment->release();
    }
    m_attachment = nullptr;
}

bool Connection::drop() noexcept
{
    // Not attached answers false at once.
    if (!m_attachment)
        return false;
    abandonarTransacao();
    ScopedStatus st;
    try {
        m_attachment->dropDatabase(&st);
        // On success the attachment ends with the file. On failure detach still runs, so the
        // connection always ends unattached.
        m_attachment = nullptr;
        return true;
    } catch (const FbException &) {
        detach();
        return false;
    }
}

bool Connection::ping() noexcept
{
    if (!m_attachment)
        return false;
    ScopedStatus st;
    try {
        m_attachment->ping(&st);
        return true;
    } catch (const FbException &) {
        return false;
    }
}

IAttachment *Connection::attachmentHandle() const
{
    // Any use without an attachment throws instead of handing out null.
    if (!m_attachment)
        throw DbError(QStringLiteral("Sem conexão com o banco de dados."));
    return m_attachment;
}

void Connection::startTransaction()
{
    // Calling it again while a transaction is open does nothing.
    if (m_transaction)
        return;
    IAttachment *att = attachmentHandle();
    ScopedStatus st;
    IXpbBuilder *b = util()->getXpbBuilder(&st, IXpbBuilder::TPB, nullptr, 0);
    try {
        b->insertTag(&st, isc_tpb_write);
        b->insertTag(&st, isc_tpb_read_committed);
        b->insertTag(&st, isc_tpb_rec_version);
        // nowait makes a lock conflict fail at once instead of blocking on another transaction.
        b->insertTag(&st, isc_tpb_nowait);
        m_transaction = att->startTransaction(&st, b->getBufferLength(&st), b->getBuffer(&st));
        b->dispose();
    } catch (const FbException &e) {
        b->dispose();
        detail::raise(e);
    }
}

ITransaction *Connection::transactionHandle()
{
    // The transaction starts lazily here, so the first statement after a commit or rollback opens
    // a new one.
    startTransaction();
    return m_transaction;
}

void Connection::closeCursors()
{
    for (Statement *s : m_statements)
        s->close();
}

void Connection::commit()
{
    if (!m_transaction)
        return;
    // Open cursors belong to the transaction being ended, so they are closed first.
    closeCursors();
    ScopedStatus st;
    try {
        m_transaction->commit(&st);
        m_transaction = nullptr;
        // If commit throws, m_transaction stays set and the transaction can still be rolled back.
        ++m_serial;
    } catch (const FbException &e) {
        detail::raise(e);
    }
}

void Connection::rollback()
{
    if (!m_transaction)
        return;
    closeCursors();
    ScopedStatus st;
    ITransaction *t = m_transaction;
    // Unlike commit, the handle is cleared before the engine call, so even a failed rollback
    // leaves no transaction behind.
    m_transaction = nullptr;
    ++m_serial;
    try {
        t->rollback(&st);
    } catch (const FbException &e) {
        t->release();
        detail::raise(e);
    }
}

void Connection::execute(const QString &sql, std::initializer_list<Param> params)
{
    // A temporary statement is prepared, bound and run, then freed when the scope ends.
    Statement s(*this, sql);
    s.bind(params);
    s.execute();
}

Value Connection::scalar(const QString &sql, std::initializer_list<Param> params)
{
    Statement s(*this, sql);
    s.bind(params);
    s.execute();
    // Only the first column of the first row is read; no row gives monostate.
    if (!s.next())
        return {};
    return s.value(0);
}

Work::Work(Connection &connection) : m_connection(connection)
{
    // At depth 0 this Work owns the transaction; startTransaction does nothing if reads already
    // began one.
    if (connection.m_workDepth == 0) {
        connection.startTransaction();
        m_owns = true;
    } else {
        static quint64 counter = 0;
        // A single static counter gives each savepoint a distinct name for the life of the
        // program: QX_WORK_1, QX_WORK_2 and so on.
        m_savepoint = QStringLiteral("QX_WORK_%1").arg(++counter);
        connection.execute(QStringLiteral("SAVEPOINT ") + m_savepoint);
    }
    ++connection.m_workDepth;
}

// Unless commit or rollback already ran, leaving the scope (by an exception too) undoes the work.
Work::~Work() { rollback(); }

void Work::commit()
{
    if (m_done)
        return;
    if (m_owns)
        m_connection.commit();
    else if (m_connection.inTransaction())
        m_connection.execute(QStringLiteral("RELEASE SAVEPOINT ") + m_savepoint);
    // Marked done only after success: a failed commit leaves the Work open, and the destructor
    // then rolls it back.
    m_done = true;
    --m_connection.m_workDepth;
}

void Work::rollback() noexcept
{
    if (m_done)
        return;
    // Marked done and unnested before the engine call, so a failure cannot make the destructor try
    // again.
    m_done = true;
    --m_connection.m_workDepth;
    try {
        if (m_owns)
            m_connection.rollback();
        else if (m_connection.inTransaction())
            m_connection.execute(QStringLiteral("ROLLBACK TO SAVEPOINT ") + m_savepoint);
    } catch (const DbError &) {
        // The connection is gone or the transaction was ended under us;
        // nothing of ours is left to undo.
    }
}

}  // namespace db
