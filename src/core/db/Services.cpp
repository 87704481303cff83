#include "core/db/Services.h"

#include "core/base/Interrupcao.h"
#include "core/db/EngineWatch.h"
#include "core/db/FbSupport.h"

#include <QFile>
#include <QFileInfo>
#include <firebird/Interface.h>
#include <ibase.h>
#include <vector>

using namespace Firebird;

namespace db {

using detail::ScopedStatus;

ServiceParams ParametrosServico(const ConnectionParams &c)
{
    ServiceParams s;
    s.user = c.user;
    s.password = c.password;
    if (!c.embutido) {
        const qsizetype dois = c.database.indexOf(u':');
        if (dois > 0)
            s.host = c.database.left(dois);
    }
    return s;
}

QString CaminhoNoMotor(const ConnectionParams &c)
{
    if (c.embutido)
        return c.database;
    const qsizetype dois = c.database.indexOf(u':');
    return dois > 0 ? c.database.mid(dois + 1) : c.database;
}

namespace {

constexpr unsigned kResposta = 65535;  // an answer's buffer (the protocol counts it in 16 bits)

unsigned vax(const unsigned char *p, int n)
{
    unsigned v = 0;
    for (int i = 0; i < n; ++i)
        v |= unsigned(p[i]) << (8 * i);
    return v;
}

// One attachment to the services manager, detached with the scope.
class Servico {
public:
    explicit Servico(const ServiceParams &s)
    {
        ScopedStatus st;
        IXpbBuilder *spb = Connection::util()->getXpbBuilder(&st, IXpbBuilder::SPB_ATTACH, nullptr, 0);
        IProvider *provider = Connection::master()->getDispatcher();
        try {
            spb->insertString(&st, isc_spb_user_name, s.user.toUtf8().constData());
            if (!s.password.isEmpty())
                spb->insertString(&st, isc_spb_password, s.password.toUtf8().constData());
            // The engine in this process, never a server that may run here.
            if (s.embutido())
                spb->insertString(&st, isc_spb_config, "Providers = Engine12");
            const QByteArray nome = s.embutido() ? QByteArray("service_mgr") : (s.host + ":service_mgr").toLocal8Bit();
            m_svc =
                provider->attachServiceManager(&st, nome.constData(), spb->getBufferLength(&st), spb->getBuffer(&st));
            spb->dispose();
            provider->release();
        } catch (const FbException &e) {
            spb->dispose();
            provider->release();
            detail::raise(e);
        }
    }
    ~Servico()
    {
        if (!m_svc)
            return;
        ScopedStatus st;
        try {
            m_svc->detach(&st);
        } catch (const FbException &) {
            m_svc->release();
        }
    }
    Servico(const Servico &) = delete;
    Servico &operator=(const Servico &) = delete;

    void iniciar(IXpbBuilder *pedido)
    {
        ScopedStatus st;
        try {
            m_svc->start(&st, pedido->getBufferLength(&st), pedido->getBuffer(&st));
        } catch (const FbException &e) {
            detail::raise(e);
        }
    }

    // Reads the running service to its end: its text lines (or, with `dados`,
    // the file it streams out into `saida`), feeding `entrada` when it asks
    // for input. An error the service ends with is thrown; a stop asked for
    // throws base::Interrompido, and detaching then ends a restore (its input
    // ends). Lines, data, requests for input and the growth of the file
    // `crescendo` are the service's signs of life; the engine's "nothing yet"
    // after each second is not.
    QStringList acompanhar(bool dados, QFile *saida, QFile *entrada, Vigia &vigia, const QString &crescendo = {})
    {
        QStringList linhas;
        // A stream out asks for nothing but its data; the rest asks for lines
        // and says when the service wants input.
        const unsigned char itens[] = {static_cast<unsigned char>(dados ? isc_info_svc_to_eof : isc_info_svc_line),
                                       isc_info_svc_stdin};
        const unsigned tamanhoItens = dados ? 1 : 2;
        std::vector<unsigned char> resposta(kResposta);
        std::vector<unsigned char> envio;
        std::vector<char> bloco;
        unsigned pedido = 0;
        int fimEnviado = 0;  // empty answers in a row
        qint64 escritos = 0;
        qint64 tamanho = -1;
        ScopedStatus st;
        for (;;) {
            if (vigia.pararPedido())
                throw base::Interrompido();
            if (!crescendo.isEmpty()) {
                const qint64 agora = QFileInfo(crescendo).size();
                if (agora != tamanho)
                    vigia.vivo();
                tamanho = agora;
            }
            // Wait at most a second per answer.
            envio.assign({isc_info_svc_timeout, 4, 0, 1, 0, 0, 0});
            if (pedido > 0) {
                // Asked again and again after the end was sent: the file is
                // cut and the service wants a next volume, which there is not.
                if (fimEnviado >= 4)
                    throw DbError(QStringLiteral("O ARQUIVO DE BACKUP ESTÁ INCOMPLETO (o serviço pediu um próximo "
                                                 "volume)."));
                const unsigned n = std::min<unsigned>(pedido, kResposta - 16);
                bloco.resize(n);
                qint64 lidos = entrada ? entrada->read(bloco.data(), n) : 0;
                if (lidos < 0)
                    throw DbError(QStringLiteral("Não foi possível ler o arquivo de backup: ")
                                  + entrada->errorString());
                envio.push_back(isc_info_svc_line);
                envio.push_back(static_cast<unsigned char>(lidos & 0xff));
                envio.push_back(static_cast<unsigned char>((lidos >> 8) & 0xff));
                envio.insert(envio.end(), bloco.begin(), bloco.begin() + lidos);
                fimEnviado = lidos == 0 ? fimEnviado + 1 : 0;
                pedido = 0;
            }
            envio.push_back(isc_info_end);
            try {
                m_svc->query(&st, unsigned(envio.size()), envio.data(), tamanhoItens, itens, kResposta,
                             resposta.data());
            } catch (const FbException &e) {
                detail::raise(e);
            }
            bool continuar = false;
            const unsigned char *p = resposta.data();
            const unsigned char *fim = p + resposta.size();
            while (p < fim && *p != isc_info_end) {
                switch (*p++) {
                case isc_info_svc_line: {
                    const unsigned n = vax(p, 2);
                    p += 2;
                    if (n > 0) {
                        const QString linha = QString::fromUtf8(reinterpret_cast<const char *>(p), int(n)).trimmed();
                        linhas << linha;
                        vigia.texto(linha);
                        continuar = true;
                    }
                    p += n;
                    break;
                }
                case isc_info_svc_to_eof: {
                    const unsigned n = vax(p, 2);
                    p += 2;
                    if (n > 0) {
                        if (!saida || saida->write(reinterpret_cast<const char *>(p), n) != qint64(n))
                            throw DbError(QStringLiteral("Não foi possível gravar o arquivo de backup: ")
                                          + (saida ? saida->errorString() : QString()));
                        escritos += n;
                        vigia.posicao(escritos);
                        continuar = true;
                    }
                    p += n;
                    break;
                }
                case isc_info_svc_stdin:
                    pedido = vax(p, 4);
                    p += 4;
                    if (pedido > 0) {
                        vigia.vivo();
                        continuar = true;
                    }
                    break;
                case isc_info_truncated:
                case isc_info_svc_timeout:
                case isc_info_data_not_ready: continuar = true; break;
                default: throw DbError(QStringLiteral("Resposta inesperada do serviço do banco de dados."));
                }
            }
            if (!continuar)
                break;
        }
        return linhas;
    }

private:
    IService *m_svc = nullptr;
};

// A start request with the action, the database and the file.
class Pedido {
public:
    explicit Pedido(unsigned char acao)
    {
        ScopedStatus st;
        m_b = Connection::util()->getXpbBuilder(&st, IXpbBuilder::SPB_START, nullptr, 0);
        m_b->insertTag(&st, acao);
    }
    ~Pedido() { m_b->dispose(); }
    Pedido(const Pedido &) = delete;
    Pedido &operator=(const Pedido &) = delete;
    Pedido &texto(unsigned char tag, const QString &v)
    {
        ScopedStatus st;
        m_b->insertString(&st, tag, v.toUtf8().constData());
        return *this;
    }
    Pedido &inteiro(unsigned char tag, int v)
    {
        ScopedStatus st;
        m_b->insertInt(&st, tag, v);
        return *this;
    }
    Pedido &byte(unsigned char tag, unsigned char v)
    {
        ScopedStatus st;
        m_b->insertBytes(&st, tag, &v, 1);
        return *this;
    }
    Pedido &marca(unsigned char tag)
    {
        ScopedStatus st;
        m_b->insertTag(&st, tag);
        return *this;
    }
    IXpbBuilder *operator*() { return m_b; }

private:
    IXpbBuilder *m_b = nullptr;
};

// Follows a service to its end without stopping it or telling anyone.
class Surdo final : public Vigia {
public:
    void texto(const QString &) override {}
    void posicao(qint64) override {}
    void vivo() override {}
    bool pararPedido() const override { return false; }
    bool entregar() override { return true; }
};

// Runs a service's whole conversation on a watched thread of its own. The
// files it writes are removed by the worker itself should the caller give up
// before it ends.
void vigiado(const ServiceParams &s, base::Progress *progresso, const QStringList &seAbandonado,
             const std::function<void(Vigia &)> &trabalho)
{
    ExecutarComLimite(
        [trabalho, seAbandonado](Vigia &v) {
            auto limpar = [&] {
                if (!v.entregar())
                    for (const QString &f : seAbandonado)
                        QFile::remove(f);
            };
            try {
                trabalho(v);
            } catch (...) {
                limpar();
                throw;
            }
            limpar();
        },
        progresso, s.embutido());
}

}  // namespace

void BackupPorServico(const ServiceParams &s, const QString &banco, const QString &destino, base::Progress *progresso)
{
    vigiado(s, progresso, {destino}, [s, banco, destino](Vigia &v) {
        try {
            Servico svc(s);
            Pedido pedido(isc_action_svc_backup);
            pedido.texto(isc_spb_dbname, banco);
            pedido.inteiro(isc_spb_options, isc_spb_bkp_ignore_limbo | isc_spb_bkp_non_transportable);
            if (s.embutido()) {
                pedido.texto(isc_spb_bkp_file, destino).marca(isc_spb_verbose);
                svc.iniciar(*pedido);
                try {
                    svc.acompanhar(false, nullptr, nullptr, v, destino);
                } catch (const base::Interrompido &) {
                    // The engine writes this file itself and goes on after a
                    // detach: the service is followed to its end (on this
                    // thread, the caller no longer waiting), then its file
                    // removed.
                    Surdo surdo;
                    try {
                        svc.acompanhar(false, nullptr, nullptr, surdo);
                    } catch (const std::exception &) {
                    }
                    QFile::remove(destino);
                    throw;
                }
                return;
            }
            // Through a server the file comes back over the connection (the
            // verbose text would share that stream, so it is left out).
            QFile saida(destino);
            if (!saida.open(QIODevice::WriteOnly | QIODevice::Truncate))
                throw DbError(QStringLiteral("Não foi possível gravar o arquivo ") + destino + QStringLiteral(": ")
                              + saida.errorString());
            pedido.texto(isc_spb_bkp_file, QStringLiteral("stdout"));
            svc.iniciar(*pedido);
            svc.acompanhar(true, &saida, nullptr, v);
            if (!saida.flush())
                throw DbError(QStringLiteral("Não foi possível gravar o arquivo ") + destino + QStringLiteral(": ")
                              + saida.errorString());
        } catch (const FbException &e) {
            detail::raise(e);
        }
    });
}

QStringList RestorePorServico(const ServiceParams &s, const QString &origem, const QString &banco,
                              base::Progress *progresso)
{
    auto linhas = std::make_shared<QStringList>();
    // A database the engine makes here can be watched growing; a server's
    // may be out of reach.
    const QString crescendo = s.embutido() ? banco : QString();
    vigiado(s, progresso, s.embutido() ? QStringList{banco} : QStringList{},
            [s, origem, banco, crescendo, linhas](Vigia &v) {
                try {
                    Servico svc(s);
                    Pedido pedido(isc_action_svc_restore);
                    // The file is read here and fed to the service, for the
                    // embedded engine too: a cut file then ends as an error of
                    // the service instead of a console prompt for the next
                    // volume.
                    QFile entrada(origem);
                    if (!entrada.open(QIODevice::ReadOnly))
                        throw DbError(QStringLiteral("Não foi possível ler o arquivo ") + origem + QStringLiteral(": ")
                                      + entrada.errorString());
                    pedido.texto(isc_spb_bkp_file, QStringLiteral("stdin"));
                    pedido.texto(isc_spb_dbname, banco);
                    pedido.inteiro(isc_spb_res_buffers, 3000).inteiro(isc_spb_res_page_size, 4096);
                    pedido.marca(isc_spb_verbose);
                    pedido.inteiro(isc_spb_options, isc_spb_res_create | isc_spb_res_use_all_space);
                    svc.iniciar(*pedido);
                    *linhas = svc.acompanhar(false, nullptr, &entrada, v, crescendo);
                } catch (const FbException &e) {
                    detail::raise(e);
                }
            });
    return *linhas;
}

namespace {

void propriedades(const ServiceParams &s, const QString &banco, bool desligar)
{
    vigiado(s, nullptr, {}, [s, banco, desligar](Vigia &v) {
        try {
            Servico svc(s);
            Pedido pedido(isc_action_svc_properties);
            pedido.texto(isc_spb_dbname, banco);
            if (desligar)
                pedido.byte(isc_spb_prp_shutdown_mode, isc_spb_prp_sm_full).inteiro(isc_spb_prp_force_shutdown, 0);
            else
                pedido.byte(isc_spb_prp_online_mode, isc_spb_prp_sm_normal);
            svc.iniciar(*pedido);
            svc.acompanhar(false, nullptr, nullptr, v);
        } catch (const FbException &e) {
            detail::raise(e);
        }
    });
}

}  // namespace

void DesligarBanco(const ServiceParams &s, const QString &banco) { propriedades(s, banco, true); }

void ReligarBanco(const ServiceParams &s, const QString &banco) { propriedades(s, banco, false); }

}  // namespace db
