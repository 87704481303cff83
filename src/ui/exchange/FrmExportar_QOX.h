#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

class QFileSystemModel;

namespace Ui {
class TFrmExportar_QOX;
}
namespace app {
class DmPrincipal;
struct Session;
}  // namespace app

// Writes the processing month's production file and its delivery protocol
// into the chosen folder: the month is checked first and a backup offered
// before anything is written. The window may export several times while open.
class TFrmExportar_QOX : public QDialog {
    Q_OBJECT

public:
    TFrmExportar_QOX(app::DmPrincipal &dm, const app::Session &session, QWidget *parent = nullptr);
    ~TFrmExportar_QOX() override;

    // Makes the folder current in the tree; the files go there.
    void definirPasta(const QString &pasta);
    QString pastaSelecionada() const { return m_pasta; }

    void ExportarClick();
    // Preview and print of the last protocol written.
    void ProtocoloClick();

    // What the export would otherwise take from the desktop, replaceable for
    // tests: the clock (empty: now), what a Yes to the backup offer opens (the
    // backup window, restore off) and how the written protocol is opened (the
    // desktop's program for text files).
    using Relogio = std::function<QDateTime()>;
    using Backup = std::function<void()>;
    using AbrirProtocolo = std::function<void(const QString &)>;
    void definirRelogio(Relogio relogio) { m_relogio = std::move(relogio); }
    void definirBackup(Backup backup) { m_backup = std::move(backup); }
    void definirAbrirProtocolo(AbrirProtocolo abrir) { m_abrirProtocolo = std::move(abrir); }

protected:
    void closeEvent(QCloseEvent *e) override;
    void reject() override;

private:
    void oferecerBackup();
    void ocupar(bool ocupado);

    app::DmPrincipal &m_dm;
    const app::Session &m_session;
    std::unique_ptr<Ui::TFrmExportar_QOX> ui;
    QFileSystemModel *m_pastas = nullptr;
    QString m_pasta;
    QByteArray m_protocolo;  // the last protocol written, for its preview
    bool m_exportando = false;
    Relogio m_relogio;
    Backup m_backup;
    AbrirProtocolo m_abrirProtocolo;
};
