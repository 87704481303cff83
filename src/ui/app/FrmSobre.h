#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class TFrmSobre;
}

// The About window: program name, version and where to get support.
class TFrmSobre : public QDialog {
    Q_OBJECT

public:
    explicit TFrmSobre(QWidget *parent = nullptr);
    ~TFrmSobre() override;

private:
    std::unique_ptr<Ui::TFrmSobre> ui;
};
