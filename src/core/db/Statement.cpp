/*
 * Wraps one engine statement. Named `:name` parameters are rewritten to positional `?`, and the
 * statement is prepared lazily in the connection's current transaction, with its text in Win1252.
 * Execution builds an input message from the bound values, laying it out again only when a value's
 * kind or a text's size needs it. It then either opens a cursor or runs a singleton whose row
 * lands directly in the output buffer, and the accessors decode every column from that one buffer.
 * The usual order is construct, bind, execute, then next and the readers. ReusoDeComandos and
 * Comando let repeated calls share one prepared Statement per SQL text while a reuse scope is open
 * on the connection.
 */
#include "core/db/Statement.h"

#include "core/base/Win1252.h"
#include "core/db/FbSupport.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <cmath>
#include <cstring>

using namespace Firebird;

namespace db {
namespace {

constexpr unsigned kCharsetWin1252 = 53;

bool isIdentStart(QChar c) { return c.isLetter() || c == u'_'; }
bool isIdentChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; }

// Puts -scale digits after the point by padding the magnitude with zeros. For v=-5, scale=-2: "5"
// is padded to "005", the point makes "0.05", and the sign gives "-0.05". Scale 0 or above prints
// the bare integer.
QString formatScaled(qint64 v, int scale)
{
    if (scale >= 0)
        return QString::number(v);
    const int digits = -scale;
    QString s = QString::number(v < 0 ? -v : v).rightJustified(digits + 1, u'0');
    s.insert(s.size() - digits, u'.');
    return v < 0 ? QStringLiteral("-") + s : s;
}

// memcpy reads the value without assuming any alignment at the buffer offset. Any type other than
// SHORT or LONG is read as 64 bits.
qint64 rawInteger(const unsigned char *p, unsigned type)
{
    if (type == SQL_SHORT) {
        short v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    if (type == SQL_LONG) {
        ISC_LONG v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    ISC_INT64 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

}  // namespace

// Each placeholder occurrence gets one upper-cased entry in `names`, in order, so a name used
// twice fills two slots. Quoted strings and comments are copied unchanged, so a colon inside them
// is never taken as a parameter. Example: "A = :x AND B = ':y'" becomes "A = ? AND B = ':y'" with
// names ["X"].
ParsedSql parseNamedParameters(const QString &sql)
{
    ParsedSql out;
    out.sql.reserve(sql.size());
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sql[i];
        // An unterminated quote runs j to n, so the rest of the text is copied and the loop ends.
        // A doubled quote closes one run and opens the next, giving the same copy.
        if (c == u'\'' || c == u'"') {
            qsizetype j = i + 1;
            while (j < n && sql[j] != c)
                ++j;
            out.sql += sql.mid(i, j - i + 1);
            i = j;
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            // A line comment with no newline after it runs to the end of the text.
            qsizetype j = sql.indexOf(u'\n', i);
            if (j < 0)
                j = n - 1;
            out.sql += sql.mid(i, j - i + 1);
            i = j;
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            qsizetype j = sql.indexOf(QLatin1String("*/"), i + 2);
            j = j < 0 ? n - 1 : j + 1;
            out.sql += sql.mid(i, j - i + 1);
            i = j;
        } else if (c == u':' && i + 1 < n && isIdentStart(sql[i + 1])) {
            qsizetype j = i + 1;
            while (j < n && isIdentChar(sql[j]))
                ++j;
            out.names.append(sql.mid(i + 1, j - i - 1).toUpper());
            out.sql += u'?';
            // j - 1, so that the loop's ++i lands on the first character after the name.
            i = j - 1;
        } else {
            out.sql += c;
        }
    }
    return out;
}

Statement::Statement(Connection &connection, const QString &sql)
    : m_connection(&connection), m_sql(sql), m_parsed(parseNamedParameters(sql))
{
    // There is one slot per placeholder occurrence, so slot i lines up with the engine's input
    // parameter i, which prepare checks.
    m_slots.resize(m_parsed.names.size());
    connection.registerStatement(this);
}

Statement::~Statement()
{
    release();
    // Unregistering is skipped when there is no connection.
    if (m_connection)
        m_connection->unregisterStatement(this);
}

// Closes the cursor before freeing the statement that owns it. If free fails, the handle is only
// released. Every pointer is nulled, so a second call does nothing and the next execute prepares
// again. m_inDirty forces a fresh input layout once that happens.
void Statement::release() noexcept
{
    close();
    if (m_in) {
        m_in->release();
        m_in = nullptr;
    }
    if (m_declaredIn) {
        m_declaredIn->release();
        m_declaredIn = nullptr;
    }
    if (m_out) {
        m_out->release();
        m_out = nullptr;
    }
    if (m_statement) {
        detail::ScopedStatus st;
        try {
            m_statement->free(&st);
        } catch (const FbException &) {
            m_statement->release();
        }
        m_statement = nullptr;
    }
    m_inDirty = true;
}

// The leading colon is optional and matching ignores case. Every occurrence of the name is set.
// For names ["X","Y","X"], bind("x", 5) fills slots 0 and 2. A name that appears nowhere throws,
// even with valid ones bound before it in the same list.
Statement &Statement::bind(const QString &name, const Value &value)
{
    const QString key = name.startsWith(u':') ? name.mid(1).toUpper() : name.toUpper();
    bool found = false;
    for (qsizetype i = 0; i < m_parsed.names.size(); ++i) {
        if (m_parsed.names[i] != key)
            continue;
        found = true;
        m_slots[i].value = value;
        m_slots[i].bound = true;
    }
    if (!found)
        throw DbError(QStringLiteral("Parâmetro %1 não existe na instrução.").arg(name));
    return *this;
}

Statement &Statement::bind(std::initializer_list<Param> params)
{
    for (const Param &p : params)
        bind(p.name, p.value);
    return *this;
}

// `position` counts placeholder occurrences, not distinct names. An out-of-range position makes
// at() throw std::out_of_range.
Statement &Statement::bindAt(int position, const Value &value)
{
    InSlot &slot = m_slots.at(size_t(position));
    slot.value = value;
    slot.bound = true;
    return *this;
}

Statement &Statement::bind(const QList<Param> &params)
{
    for (const Param &p : params)
        bind(p.name, p.value);
    return *this;
}

// Throws when the engine's input count differs from the placeholders found here. For example, a
// bare '?' written in the SQL is an engine parameter with no slot. Slot kinds come from the
// declared types, and writeInput may change them later.
void Statement::prepare()
{
    if (!m_connection)
        throw DbError(QStringLiteral("Sem conexão com o banco de dados."));
    IAttachment *att = m_connection->attachmentHandle();
    detail::ScopedStatus st;
    try {
        const QByteArray text = win1252::encode(m_parsed.sql);
        m_statement = att->prepare(&st, m_connection->transactionHandle(), unsigned(text.size()), text.constData(), 3,
                                   IStatement::PREPARE_PREFETCH_METADATA);
        m_type = m_statement->getType(&st);
        m_declaredIn = m_statement->getInputMetadata(&st);
        m_out = m_statement->getOutputMetadata(&st);

        const unsigned inCount = m_declaredIn->getCount(&st);
        if (inCount != unsigned(m_slots.size()))
            throw DbError(QStringLiteral("Parâmetros da instrução não conferem: %1").arg(m_sql));
        for (unsigned i = 0; i < inCount; ++i) {
            InSlot &slot = m_slots[i];
            // Clearing the low bit drops the engine's nullable flag, so nullable and NOT NULL
            // columns of one type compare equal.
            const unsigned type = m_declaredIn->getType(&st, i) & ~1u;
            const int scale = m_declaredIn->getScale(&st, i);
            switch (type) {
            case SQL_SHORT:
            case SQL_LONG:
            // Integers with a scale (NUMERIC/DECIMAL) are sent as a double, for example 1.25 into
            // a scale -2 column.
            case SQL_INT64: slot.kind = scale == 0 ? Kind::Int : Kind::Double; break;
            case SQL_FLOAT:
            case SQL_DOUBLE: slot.kind = Kind::Double; break;
            case SQL_TYPE_DATE: slot.kind = Kind::Date; break;
            default: slot.kind = Kind::Text; break;
            }
            const unsigned len = m_declaredIn->getLength(&st, i);
            // Kept at least 1, so a zero-length declared parameter still gets a usable VARYING
            // layout.
            slot.capacity = std::max(len, 1u);
            // Non-zero only for CHAR/VARCHAR parameters. 0 tells limitarTexto to use kTextoMaximo
            // instead.
            slot.declaredText = type == SQL_TEXT || type == SQL_VARYING ? len : 0;
        }

        m_columns.clear();
        m_columnIndex.clear();
        const unsigned outCount = m_out->getCount(&st);
        m_columns.resize(outCount);
        for (unsigned i = 0; i < outCount; ++i) {
            OutColumn &c = m_columns[i];
            c.name = QString::fromUtf8(m_out->getAlias(&st, i));
            c.type = m_out->getType(&st, i) & ~1u;
            c.subType = unsigned(m_out->getSubType(&st, i));
            c.length = m_out->getLength(&st, i);
            c.offset = m_out->getOffset(&st, i);
            c.nullOffset = m_out->getNullOffset(&st, i);
            c.scale = m_out->getScale(&st, i);
            const QString key = c.name.toUpper();
            // When aliases repeat, the first column with that upper-cased name is the one column()
            // finds. The others can be read only by index.
            if (!m_columnIndex.contains(key))
                m_columnIndex.insert(key, int(i));
        }
        // Zero-filled and sized by the engine's message. Every accessor reads at a column's offset
        // inside it.
        m_outBuffer.assign(m_out->getMessageLength(&st), 0);
        m_inDirty = true;
    } catch (const FbException &e) {
        release();
        detail::raise(e);
    } catch (...) {
        release();
        throw;
    }
}

// Builds the input message from the declared one, but with the types writeInput fills: VARYING
// Win1252 text of the slot's capacity, INT64, DOUBLE or DATE. Each type gets +1 so that it carries
// a null flag. The engine converts these to the declared types. Offsets are cached for writeInput.
void Statement::layoutInput()
{
    detail::ScopedStatus st;
    IMetadataBuilder *b = m_declaredIn->getBuilder(&st);
    try {
        for (unsigned i = 0; i < m_slots.size(); ++i) {
            const InSlot &slot = m_slots[i];
            switch (slot.kind) {
            case Kind::Text:
                b->setType(&st, i, SQL_VARYING + 1);
                b->setSubType(&st, i, 0);
                b->setScale(&st, i, 0);
                b->setLength(&st, i, slot.capacity);
                b->setCharSet(&st, i, kCharsetWin1252);
                break;
            case Kind::Int:
                b->setType(&st, i, SQL_INT64 + 1);
                b->setSubType(&st, i, 0);
                b->setScale(&st, i, 0);
                b->setLength(&st, i, sizeof(ISC_INT64));
                break;
            case Kind::Double:
                b->setType(&st, i, SQL_DOUBLE + 1);
                b->setSubType(&st, i, 0);
                b->setScale(&st, i, 0);
                b->setLength(&st, i, sizeof(double));
                break;
            case Kind::Date:
                b->setType(&st, i, SQL_TYPE_DATE + 1);
                b->setSubType(&st, i, 0);
                b->setScale(&st, i, 0);
                b->setLength(&st, i, sizeof(ISC_DATE));
                break;
            }
        }
        if (m_in)
            m_in->release();
        m_in = b->getMetadata(&st);
        b->release();
        m_inOffsets.resize(m_slots.size());
        m_inNullOffsets.resize(m_slots.size());
        for (unsigned i = 0; i < m_slots.size(); ++i) {
            m_inOffsets[i] = m_in->getOffset(&st, i);
            m_inNullOffsets[i] = m_in->getNullOffset(&st, i);
        }
        m_inBuffer.assign(m_in->getMessageLength(&st), 0);
        m_inDirty = false;
    } catch (const FbException &e) {
        // m_inDirty is still true here, so the next execute tries the layout again.
        b->release();
        detail::raise(e);
    }
}

namespace {

// The most a text parameter can carry: the length field of the message is 16 bits.
constexpr qsizetype kTextoMaximo = 32765;

// A text longer than its parameter is refused here rather than sent: past
// 65,535 bytes its 16-bit length would wrap and bind some other, shorter text.
// Trailing blanks past the declared length are dropped, as the engine itself
// drops them when it stores the value.
void limitarTexto(QByteArray &texto, unsigned declarado, const QString &parametro)
{
    // Trailing blanks may be cut down to the limit, but other bytes never. With declared 5, "ab"
    // plus six blanks (8 bytes) is cut to "ab" plus three blanks. "abcdefg" (7 bytes) throws.
    const qsizetype limite = declarado > 0 ? qsizetype(declarado) : kTextoMaximo;
    if (texto.size() <= limite)
        return;
    qsizetype n = texto.size();
    while (n > limite && texto[n - 1] == ' ')
        --n;
    if (n > limite)
        throw DbError(QStringLiteral("Texto de %1 bytes maior que o permitido para %2 (%3 bytes).")
                          .arg(texto.size())
                          .arg(parametro)
                          .arg(limite));
    texto.truncate(n);
}

}  // namespace

// Every slot must have been bound, and binding a null counts. The variant indices are 0 null, 1
// QString, 2 qint64, 3 double and 4 QDate. A null keeps the slot's previous kind, so it alone
// never changes the layout.
void Statement::writeInput()
{
    // Work out the kind and room each value needs; change the message layout
    // only when that differs from the last execution.
    std::vector<QByteArray> texts(m_slots.size());
    for (size_t i = 0; i < m_slots.size(); ++i) {
        InSlot &slot = m_slots[i];
        if (!slot.bound)
            throw DbError(QStringLiteral("Parâmetro %1 sem valor.").arg(m_parsed.names[qsizetype(i)]));
        Kind want = slot.kind;
        switch (slot.value.index()) {
        case 0: break;
        case 1:
            want = Kind::Text;
            texts[i] = win1252::encode(std::get<QString>(slot.value));
            break;
        case 2: want = Kind::Int; break;
        case 3: want = Kind::Double; break;
        case 4: want = Kind::Date; break;
        }
        // The value's own type decides the layout. A QString bound to an INTEGER parameter is sent
        // as text, and the engine converts it.
        if (want != slot.kind) {
            slot.kind = want;
            m_inDirty = true;
        }
        // Only real strings are checked against the declared length.
        if (want == Kind::Text && slot.value.index() == 1)
            limitarTexto(texts[i], slot.declaredText, m_parsed.names[qsizetype(i)]);
        // Capacity only grows. A longer text lays the message out once more, and shorter ones
        // after it reuse that layout.
        if (want == Kind::Text && unsigned(texts[i].size()) > slot.capacity) {
            slot.capacity = unsigned(texts[i].size());
            m_inDirty = true;
        }
    }
    if (m_inDirty)
        layoutInput();

    unsigned char *buf = m_inBuffer.data();
    for (size_t i = 0; i < m_slots.size(); ++i) {
        const InSlot &slot = m_slots[i];
        // -1 marks SQL NULL and 0 a present value, the engine's convention for null indicators.
        auto *nullFlag = reinterpret_cast<short *>(buf + m_inNullOffsets[i]);
        unsigned char *data = buf + m_inOffsets[i];
        if (slot.value.index() == 0) {
            *nullFlag = -1;
            continue;
        }
        *nullFlag = 0;
        switch (slot.kind) {
        case Kind::Text: {
            const QByteArray &t = slot.value.index() == 1 ? texts[i] : QByteArray();
            QByteArray converted;
            const QByteArray *src = &t;
            if (slot.value.index() != 1) {
                // A number or date bound where text is declared: send its text.
                if (slot.value.index() == 2)
                    converted = QByteArray::number(std::get<qint64>(slot.value));
                else if (slot.value.index() == 3)
                    converted = QByteArray::number(std::get<double>(slot.value), 'g', 17);
                else
                    converted = std::get<QDate>(slot.value).toString(Qt::ISODate).toLatin1();
                src = &converted;
            }
            // The 16-bit length prefix comes first, followed by the bytes.
            const auto len = static_cast<unsigned short>(std::min<qsizetype>(src->size(), slot.capacity));
            std::memcpy(data, &len, sizeof len);
            std::memcpy(data + sizeof len, src->constData(), len);
            break;
        }
        case Kind::Int: {
            const ISC_INT64 v = std::get<qint64>(slot.value);
            std::memcpy(data, &v, sizeof v);
            break;
        }
        case Kind::Double: {
            const double v = std::get<double>(slot.value);
            std::memcpy(data, &v, sizeof v);
            break;
        }
        case Kind::Date: {
            const QDate d = std::get<QDate>(slot.value);
            // encodeDate turns the calendar date into the engine's day-number form.
            const ISC_DATE v =
                Connection::util()->encodeDate(unsigned(d.year()), unsigned(d.month()), unsigned(d.day()));
            std::memcpy(data, &v, sizeof v);
            break;
        }
        }
    }
}

// Prepares first if needed. `false` asks for the plain plan rather than the detailed one. A null
// plan gives an empty string.
QString Statement::plan()
{
    if (!m_statement)
        prepare();
    detail::ScopedStatus st;
    try {
        const char *texto = m_statement->getPlan(&st, false);
        return texto ? QString::fromLatin1(texto).trimmed() : QString();
    } catch (const FbException &e) {
        detail::raise(e);
    }
    return {};
}

// Any open cursor is closed first, so calling it again restarts the query. With no placeholders,
// null metadata and a null buffer are passed.
void Statement::execute()
{
    if (!m_connection)
        throw DbError(QStringLiteral("Sem conexão com o banco de dados."));
    close();
    if (!m_statement)
        prepare();
    if (!m_slots.empty())
        writeInput();
    detail::ScopedStatus st;
    try {
        ITransaction *tra = m_connection->transactionHandle();
        IMessageMetadata *in = m_slots.empty() ? nullptr : m_in;
        void *inBuf = m_slots.empty() ? nullptr : m_inBuffer.data();
        if (m_statement->getFlags(&st) & IStatement::FLAG_HAS_CURSOR) {
            m_cursor = m_statement->openCursor(&st, tra, in, inBuf, m_out, 0);
            // The transaction serial is remembered, so next() can tell the transaction this cursor
            // belongs to has ended.
            m_cursorSerial = m_connection->transactionSerial();
        } else {
            // A singleton writes its row straight into m_outBuffer. next() then returns it once,
            // and a statement with no output columns returns no row.
            m_statement->execute(&st, tra, in, inBuf, m_out, m_outBuffer.data());
            m_hasRow = !m_columns.empty();
        }
    } catch (const FbException &e) {
        detail::raise(e);
    }
}

quint64 Statement::affectedRows()
{
    // A statement never prepared reports 0 without touching the engine.
    if (!m_statement)
        return 0;
    detail::ScopedStatus st;
    try {
        return m_statement->getAffectedRecords(&st);
    } catch (const FbException &e) {
        detail::raise(e);
    }
}

bool Statement::isSelect()
{
    if (!m_statement)
        prepare();
    return m_type == isc_info_sql_stmt_select || m_type == isc_info_sql_stmt_select_for_upd;
}

// Without a cursor, it hands out the singleton row at most once. A cursor from an earlier
// transaction is closed without fetching. At the end of data the cursor is closed, so later calls
// return false through the no-cursor path.
bool Statement::next()
{
    if (!m_cursor) {
        const bool row = m_hasRow;
        m_hasRow = false;
        return row;
    }
    if (!m_connection || m_cursorSerial != m_connection->transactionSerial()) {
        close();
        return false;
    }
    detail::ScopedStatus st;
    try {
        if (m_cursor->fetchNext(&st, m_outBuffer.data()) == IStatus::RESULT_OK)
            return true;
    } catch (const FbException &e) {
        close();
        detail::raise(e);
    }
    close();
    return false;
}

// m_hasRow is cleared even without a cursor, so a pending singleton row is dropped. If the
// engine's close fails, the handle is only released.
void Statement::close()
{
    m_hasRow = false;
    if (!m_cursor)
        return;
    detail::ScopedStatus st;
    try {
        m_cursor->close(&st);
    } catch (const FbException &) {
        m_cursor->release();
    }
    m_cursor = nullptr;
}

QString Statement::columnName(int i) const { return m_columns.at(size_t(i)).name; }

int Statement::column(const QString &name) const
{
    // Callers mostly name columns as the engine does: upper case.
    const auto it = m_columnIndex.constFind(name);
    // Absent under either spelling, it gives -1.
    return it != m_columnIndex.cend() ? *it : m_columnIndex.value(name.toUpper(), -1);
}

int Statement::need(const QString &name) const
{
    const int i = column(name);
    if (i < 0)
        throw DbError(QStringLiteral("Coluna %1 não existe no resultado.").arg(name));
    return i;
}

// A bad column index makes at() throw std::out_of_range.
const unsigned char *Statement::field(int col) const { return m_outBuffer.data() + m_columns.at(size_t(col)).offset; }

bool Statement::isNull(int col) const
{
    const OutColumn &c = m_columns.at(size_t(col));
    // A non-zero null indicator means NULL.
    return *reinterpret_cast<const short *>(m_outBuffer.data() + c.nullOffset) != 0;
}

// NULL gives an empty string. CHAR keeps its padding here, and text() trims it. Scaled integers
// use formatScaled, so 12345 at scale -2 gives "123.45". A TIMESTAMP shows only its date. A blob
// is read whole and decoded as Win1252 whatever its subtype. Types not listed give an empty
// string.
QString Statement::rawText(int col) const
{
    if (isNull(col))
        return {};
    const OutColumn &c = m_columns.at(size_t(col));
    const unsigned char *p = field(col);
    switch (c.type) {
    case SQL_TEXT: return win1252::decode(reinterpret_cast<const char *>(p), c.length);
    case SQL_VARYING: {
        unsigned short len;
        std::memcpy(&len, p, sizeof len);
        return win1252::decode(reinterpret_cast<const char *>(p + sizeof len), len);
    }
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: return formatScaled(rawInteger(p, c.type), c.scale);
    case SQL_FLOAT:
    case SQL_DOUBLE: return QString::number(number(col), 'g', 15);
    case SQL_TYPE_DATE:
    case SQL_TIMESTAMP: return date(col).toString(QStringLiteral("yyyy-MM-dd"));
    case SQL_BOOLEAN: return *p ? QStringLiteral("true") : QStringLiteral("false");
    case SQL_BLOB: {
        detail::ScopedStatus st;
        ISC_QUAD id;
        std::memcpy(&id, p, sizeof id);
        QByteArray bytes;
        try {
            IBlob *blob =
                m_connection->attachmentHandle()->openBlob(&st, m_connection->transactionHandle(), &id, 0, nullptr);
            char chunk[8192];
            unsigned got = 0;
            for (;;) {
                // RESULT_SEGMENT means the chunk holds part of a longer segment, so reading goes
                // on. Any other result ends the blob.
                const int r = blob->getSegment(&st, sizeof chunk, chunk, &got);
                if (r == IStatus::RESULT_OK || r == IStatus::RESULT_SEGMENT)
                    bytes.append(chunk, int(got));
                else
                    break;
            }
            blob->close(&st);
        } catch (const FbException &e) {
            detail::raise(e);
        }
        return win1252::decode(bytes);
    }
    default: return {};
    }
}

// The view points into m_outBuffer and holds only until the next fetch or execute. CHAR includes
// its padding. Types other than text, and NULL, give an empty view.
QByteArrayView Statement::bytes(int col) const
{
    if (isNull(col))
        return {};
    const OutColumn &c = m_columns.at(size_t(col));
    const auto *p = reinterpret_cast<const char *>(field(col));
    switch (c.type) {
    case SQL_TEXT: return QByteArrayView(p, c.length);
    case SQL_VARYING: {
        unsigned short len;
        std::memcpy(&len, p, sizeof len);
        return QByteArrayView(p + sizeof len, len);
    }
    default: return {};
    }
}

QString Statement::text(int col) const
{
    QString s = rawText(col);
    // Only CHAR loses its trailing blanks. VARCHAR comes back as stored.
    if (m_columns.at(size_t(col)).type == SQL_TEXT) {
        qsizetype end = s.size();
        while (end > 0 && s[end - 1] == u' ')
            --end;
        s.truncate(end);
    }
    return s;
}

// NULL gives 0. Floats are rounded to the nearest integer, so 2.5 gives 3. Other types parse their
// trimmed text, and text that does not parse gives 0.
qint64 Statement::integer(int col) const
{
    if (isNull(col))
        return 0;
    const OutColumn &c = m_columns.at(size_t(col));
    const unsigned char *p = field(col);
    qint64 v = 0;
    switch (c.type) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: v = rawInteger(p, c.type); break;
    case SQL_FLOAT:
    case SQL_DOUBLE: return qint64(std::llround(number(col)));
    case SQL_BOOLEAN: return *p ? 1 : 0;
    default: return text(col).trimmed().toLongLong();
    }
    // Dropping the scale truncates toward zero: 12345 at scale -2 gives 123, and -12345 gives
    // -123.
    for (int s = c.scale; s < 0; ++s)
        v /= 10;
    return v;
}

// NULL gives 0. Scaled integers are multiplied by 10^scale, so 12345 at scale -2 gives about
// 123.45 in binary floating point. Other types parse their trimmed text.
double Statement::number(int col) const
{
    if (isNull(col))
        return 0;
    const OutColumn &c = m_columns.at(size_t(col));
    const unsigned char *p = field(col);
    switch (c.type) {
    // clang-format off
    case SQL_FLOAT: { float f; std::memcpy(&f, p, sizeof f); return f; }
    case SQL_DOUBLE: { double d; std::memcpy(&d, p, sizeof d); return d; }
    // clang-format on
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: return double(rawInteger(p, c.type)) * std::pow(10.0, c.scale);
    default: return text(col).trimmed().toDouble();
    }
}

QDate Statement::date(int col) const
{
    if (isNull(col))
        return {};
    const OutColumn &c = m_columns.at(size_t(col));
    const unsigned char *p = field(col);
    ISC_DATE d;
    // A TIMESTAMP begins with its date part, so the same four bytes are read and the time is
    // dropped.
    if (c.type == SQL_TYPE_DATE || c.type == SQL_TIMESTAMP)
        std::memcpy(&d, p, sizeof d);
    else
        return QDate::fromString(text(col).trimmed(), QStringLiteral("yyyyMMdd"));
    unsigned y, m, day;
    Connection::util()->decodeDate(d, &y, &m, &day);
    return QDate(int(y), int(m), int(day));
}

// NULL gives the empty variant. Scaled integers become double. Booleans, blobs and timestamps come
// back as text.
Value Statement::value(int col) const
{
    if (isNull(col))
        return {};
    const OutColumn &c = m_columns.at(size_t(col));
    switch (c.type) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        if (c.scale == 0)
            return integer(col);
        return number(col);
    case SQL_FLOAT:
    case SQL_DOUBLE: return number(col);
    case SQL_TYPE_DATE: return date(col);
    default: return text(col);
    }
}

// Only the outermost scope on a connection becomes active. Nested scopes do nothing, so cached
// statements live until the outermost one ends.
ReusoDeComandos::ReusoDeComandos(Connection &connection) : m_connection(connection)
{
    if (!m_connection.m_reuso) {
        m_connection.m_reuso = this;
        m_ativo = true;
    }
}

ReusoDeComandos::~ReusoDeComandos()
{
    // A scope that never became active leaves the connection's pointer alone.
    if (m_ativo)
        m_connection.m_reuso = nullptr;
}

Comando::Comando(Connection &connection, const QString &sql)
{
    if (ReusoDeComandos *r = connection.m_reuso) {
        // operator[] inserts a null entry on first sight of this exact SQL text. Guardado objects
        // are held through unique_ptr in m_guardados, so the pointers stored in the map stay valid
        // as more are added.
        ReusoDeComandos::Guardado *&g = r->m_comandos[sql];
        if (!g) {
            r->m_guardados.push_back(std::make_unique<ReusoDeComandos::Guardado>());
            g = r->m_guardados.back().get();
            g->statement = std::make_unique<Statement>(connection, sql);
        }
        // A call that re-enters itself gets a statement of its own.
        if (!g->emUso) {
            g->emUso = true;
            m_emUso = &g->emUso;
            m_statement = g->statement.get();
            return;
        }
    }
    // Used when no reuse scope is open or the cached statement is busy. It is a private statement
    // destroyed with this Comando.
    m_proprio = std::make_unique<Statement>(connection, sql);
    m_statement = m_proprio.get();
}

Comando::~Comando()
{
    // A cached statement has its cursor closed and is marked free for the next Comando with the
    // same text.
    if (m_emUso) {
        m_statement->close();
        *m_emUso = false;
    }
}

// Collects the index names of the given tables from the catalog, upper-casing each table name to
// match it. It then recomputes each index's statistics and commits. Any DbError rolls back and is
// swallowed, so the caller never sees a failure.
void AtualizarEstatisticas(Connection &connection, const QStringList &tabelas)
{
    try {
        QStringList indices;
        {
            // The inner block destroys this statement, and with it its cursor, before the SET
            // statements and the commit run.
            Statement s(connection,
                        QStringLiteral("SELECT RDB$INDEX_NAME FROM RDB$INDICES WHERE RDB$RELATION_NAME = :vTABELA"));
            for (const QString &t : tabelas) {
                s.bind(QStringLiteral("vTABELA"), t.toUpper()).execute();
                while (s.next())
                    indices << s.text(0).trimmed();
            }
        }
        for (const QString &i : indices)
            connection.execute(QStringLiteral("SET STATISTICS INDEX \"%1\"").arg(i));
        connection.commit();
    } catch (const DbError &) {
        // A rollback that fails as well is ignored.
        try {
            connection.rollback();
        } catch (const DbError &) {
        }
    }
}

}  // namespace db
