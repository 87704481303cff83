#pragma once

#include <QDialog>
#include <memory>

class QFileSystemModel;

namespace app {
class DmPrincipal;
}

namespace Ui {
class TFrmCadBancoDados;
}

// Lets the operator point the program at the folder that holds its database,
// or create a new database in a folder. The program's connection is left as
// it was unless OK connects to another folder: then the window has said that
// the program ends, and pastaMudou() is true.
class TFrmCadBancoDados : public QDialog {
    Q_OBJECT

public:
    // Result of exec() when the operator chose to end the program.
    static constexpr int EncerrarPrograma = 2;

    TFrmCadBancoDados(app::DmPrincipal &dm, QWidget *parent = nullptr);
    ~TFrmCadBancoDados() override;

    // Selects a folder in the tree and lists its database file.
    void selecionarPasta(const QString &folder);
    QString pastaSelecionada() const { return m_pasta; }
    // OK connected to a folder other than the one the window opened on.
    bool pastaMudou() const { return m_pastaMudou; }

private:
    void listarArquivos();
    void OK_BitBtnClick();
    void Novo_BitBtnClick();
    void Cancela_BitBtnClick();
    void Ajuda_BitBtnClick();
    // Back on the database the window opened on, when there was one.
    void restaurarConexao();

    app::DmPrincipal &m_dm;
    std::unique_ptr<Ui::TFrmCadBancoDados> ui;
    QFileSystemModel *m_pastas = nullptr;
    QString m_pasta;
    QString m_pastaInicial;  // the configured folder, normalised
    bool m_conectadoInicial = false;
    bool m_pastaMudou = false;
};
