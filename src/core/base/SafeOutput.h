#pragma once

// Every file the program hands out (production file, protocol, listings,
// text, PDF, spreadsheets, backups, settings) is written under a private name
// beside its target, flushed, checked and synced, and only then renamed onto
// the target in one step. A failure on the way (a full disk at any write, at
// the flush, at the sync or the close) leaves no new file and an earlier file
// of the name as it was. A link in the target's place is refused: a program
// run by an administrator must not write through it into another folder.

#include <QByteArrayView>
#include <QFile>
#include <QString>

class QIODevice;

namespace base {

class SaidaSegura {
public:
    // `privado`: owner only (0600: backups, the database). Otherwise the
    // umask decides, and the new file is never more open than an earlier one
    // of the same name.
    explicit SaidaSegura(QString alvo, bool privado = false);
    // Without a commit the aside file goes; a file put in place but not
    // confirmed gives the place back to the earlier one.
    ~SaidaSegura();
    SaidaSegura(const SaidaSegura &) = delete;
    SaidaSegura &operator=(const SaidaSegura &) = delete;

    // Creates the aside file `.NOME.<pid>-<hex>.parcial` open for writing.
    // False with erro() when the target is a link (recusado() then) or no
    // regular file, or the file cannot be created.
    bool abrir();
    // The same, for writers that open the file by its name themselves
    // (nomeParcial()); the file is created empty and closed.
    bool reservar();
    QString nomeParcial() const { return m_parcial; }
    const QString &alvo() const { return m_alvo; }

    // The aside file, buffered; after abrir().
    QIODevice &dispositivo() { return m_arquivo; }
    // Writes all of `dados`; false once any write failed.
    bool gravar(QByteArrayView dados);

    // Finishes and puts the file in place: terminar() then colocar(); an
    // earlier file of the name is replaced in one step.
    bool concluir();

    // In two steps, for a file that goes with a database commit:
    // terminar() flushes, checks, syncs and closes (nothing visible yet);
    // colocar() takes the name, keeping an earlier file under another name;
    // then either confirmar() (the earlier file goes) or desfazer().
    bool terminar();
    bool colocar();
    void confirmar();
    // Back to how things were: the aside file removed, an earlier file put
    // back in place (or the new one removed when there was none).
    void desfazer();

    // Why a step failed, with the system's reason; also a failed write made
    // straight on dispositivo().
    QString erro() const;
    // The target is a link: nothing was written (a refusal, not a failure).
    bool recusado() const { return m_recusado; }
    // Bytes of the finished file (after terminar()).
    qint64 tamanho() const { return m_tamanho; }

private:
    bool criar(bool manterAberto);
    bool falhar(const QString &motivo);
    QString motivoDoArquivo() const;
    bool falharErrno(int erro);
    void fecharDescritor();
    bool colocarNoLugar(bool guardarAnterior);

    QString m_alvo, m_parcial, m_anterior, m_erro;
    QFile m_arquivo;
    int m_fd = -1;
    unsigned m_modo = 0;
    qint64 m_tamanho = 0;
    bool m_privado = false, m_recusado = false, m_terminado = false, m_colocado = false, m_falhou = false;
};

// The reason for errno `erro`, in the system's words where there are some
// ("disco cheio (No space left on device)").
QString MotivoDoSistema(int erro);

// `<pasta>/<prefixo><pid>-<8 hex><sufixo>`, a name no file has yet: the shape
// the start-up cleanup knows, the pid telling it whether the owner still runs.
QString NomeDoProcesso(const QString &pasta, const QString &prefixo, const QString &sufixo);

}  // namespace base
