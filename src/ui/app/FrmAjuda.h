#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class TFrmAjuda;
}

// Where the database file lives and how to tell the program.
class TFrmAjuda : public QDialog {
    Q_OBJECT

public:
    explicit TFrmAjuda(QWidget *parent = nullptr);
    ~TFrmAjuda() override;

private:
    std::unique_ptr<Ui::TFrmAjuda> ui;
};
