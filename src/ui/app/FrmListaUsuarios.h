#pragma once

#include <functional>

#include "core/app/Operators.h"

#include <QDialog>
#include <memory>

namespace app {
class DmPrincipal;
}

namespace Ui {
class TFrmListaUsuarios;
}

// The operators and their rights: add, re-key and delete operators, and
// mark in the grid the rights the selected operator gets on "Gravar".
class TFrmListaUsuarios : public QDialog {
    Q_OBJECT

public:
    // Grid columns; the last three are hidden and hold the row's right.
    enum Coluna { ColMarca, ColDescricao, ColModulo, ColRotina, ColFuncao, NumColunas };
    static inline const QString kMarca = QStringLiteral(" > ");

    explicit TFrmListaUsuarios(app::DmPrincipal &dm, QWidget *parent = nullptr);
    ~TFrmListaUsuarios() override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void carregar();
    void carregarOperadores(const QString &selecionar = {});
    void mostrarMarcas();
    void alternarMarca(int linha);
    QString operadorSelecionado() const;
    // Runs an operation that answers a refusal text: shows the refusal or the
    // database error; true when it was done.
    bool executar(const std::function<base::Resultado()> &operacao);

    void GravarClick();
    void AdicionarClick();
    void AlterarSenhaClick();
    void EliminarClick();

    app::DmPrincipal &m_dm;
    std::unique_ptr<Ui::TFrmListaUsuarios> ui;
    QList<app::LinhaAplicacao> m_linhas;
    bool m_carregado = false;
};
