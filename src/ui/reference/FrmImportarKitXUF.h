#pragma once

#include <QDialog>
#include <memory>

class QFileSystemModel;

namespace app {
class DmPrincipal;
struct Session;
}  // namespace app

namespace Ui {
class TFrmImportarKitXUF;
}

// Loads the monthly national table kit from a folder into the reference
// tables. After an import the folder controls stay disabled; only "Sair" is
// left until the window is shown again.
class TFrmImportarKitXUF : public QDialog {
    Q_OBJECT

public:
    TFrmImportarKitXUF(app::DmPrincipal &dm, const app::Session &session, QWidget *parent = nullptr);
    ~TFrmImportarKitXUF() override;

    // Selects a folder in the tree and lists its kit files.
    void selecionarPasta(const QString &folder);
    QString pastaSelecionada() const { return m_pasta; }
    // The session's processing month when the window was last shown.
    const QString &competencia() const { return m_competencia; }

signals:
    // A kit was loaded; the version text its S_CDN table 55 now holds.
    void kitImportado(const QString &versaoKit);

public slots:
    // The window cannot be closed while a kit is loading.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormActivate();
    void listarArquivos();
    void Importa_BitBtnClick();
    void habilitarPasta(bool habilitado);

    app::DmPrincipal &m_dm;
    const app::Session &m_session;
    std::unique_ptr<Ui::TFrmImportarKitXUF> ui;
    QFileSystemModel *m_pastas = nullptr;
    QString m_pasta;
    QString m_competencia;
    bool m_importando = false;
};
